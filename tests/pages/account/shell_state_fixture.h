#pragma once
// A shell state on the stand-in gateway, with the sign-out's outside steps
// recorded in order and transient messages caught.
#include "pages/tovra/account/tovra_shell_services.h"
#include "pages/tovra/account/tovra_shell_state.h"
#include "pages/tovra/account_page/account_page_data.h"
#include "pages/tovra/home/check_in_data.h"
#include "pages/tovra/store/store_data.h"

#include "l10n/app_localizations.h"
#include "providers/global_state.h"
#include "shell_gateway_fixture.h"
#include "support/fake_desktop.h"
#include "support/run_task.h"
#include "support/wait_until.h"

#include <QSignalSpy>
#include <QStringList>

namespace tovra::test {

class ShellStateFixture : public ShellGatewayFixture {
protected:
    void SetUp() override
    {
        ShellGatewayFixture::SetUp();
        services = std::make_unique<shell::TovraShellServices>(*client, *sessions);
        services->nowMs = [this] { return nowMs; };
        services->clearRuntimeConfig = [this] { outside.append(u"clearRuntimeConfig"_s); };
        services->clearRuntimeCache = [this] { outside.append(u"clearRuntimeCache"_s); };
        services->stopProxy = [this] { return recordStop(); };
        services->clearCurrentProfileId = [this] { outside.append(u"clearCurrentProfileId"_s); };
        services->scrubLegacyProfileFiles = [this] { outside.append(u"scrub"_s); };
        // A runtime profile updated now, its configuration in memory: the
        // periodic refresh finds nothing to renew.
        services->currentProfile = [this] { return current; };
        services->hasRuntimeConfig = [](const std::optional<Profile>&) { return true; };
        current = Profile::normal(u"tovra"_s);
        current->lastUpdateDate = QDateTime::fromMSecsSinceEpoch(nowMs);
        globalState().setStatusQueue(&toasts);
        state = std::make_unique<shell::TovraShellState>();
        state->setServices(services.get());
        addPageData(*state);
        QObject::connect(state.get(), &shell::TovraShellState::stepStarted,
                         [this](const QString& step) { steps.append(step); });
    }
    void TearDown() override
    {
        // The state's detached work ends against the live gateway.
        settle(state.get());
        state.reset();
        globalState().setStatusQueue(nullptr);
        globalState().setDialogPresenter(nullptr);
    }

    // The view makes the pages' data for its state; so does this.
    static void addPageData(shell::TovraShellState& shell)
    {
        (new pages::StoreData)->setShellState(&shell);
        (new pages::AccountPageData)->setShellState(&shell);
        (new pages::CheckInData)->setShellState(&shell);
    }

    // The state's view is gone, and the work it started has ended (or has
    // run for as long as a stuck gateway answer may hold it).
    static void settle(shell::TovraShellState* shell)
    {
        if (!shell)
            return;
        shell->dispose();
        runTask(shell->settled(std::chrono::seconds(5)));
    }

    // Message dialogs go to `presenter` from now on, their buttons in English.
    void presentDialogs(platform::DialogPresenter& presenter)
    {
        AppLocalizations::load(Locale{u"en"_s, {}, QString()});
        globalState().setDialogPresenter(&presenter);
    }

    QCoro::Task<void> recordStop()
    {
        outside.append(u"stopProxy"_s);
        co_return;
    }

    // Starts the shell and waits for the boot view to end.
    void startAndBoot()
    {
        state->initState();
        ASSERT_TRUE(waitUntil([this] { return !state->fields().booting; }));
    }

    // A stored session whose expiry lies `offset` seconds from now.
    void storeSession(qint64 offset, const QString& refresh = u"R-1"_s)
    {
        GatewaySession s{u"A-stored"_s, nowSeconds + offset, u"u-1"_s, std::nullopt, std::nullopt};
        if (!refresh.isEmpty())
            s.refreshToken = refresh;
        ASSERT_TRUE(sessions->saveSession(s, u"stored@b.c"_s));
    }

    // A refusal of the gateway with its error code and message.
    static fake::FakeAnswer refusal(int status, const QByteArray& code, const QByteArray& message = "no")
    {
        return fake::FakeAnswer::with(status, R"({"ok":false,"error":{"code":")" + code + R"(","message":")" + message
                                                  + R"("}})");
    }

    void answerAccount(const QByteArray& email = "acc@b.c")
    {
        gateway(0).setData("/client/account", R"({"email":")" + email + R"(","transferEnable":100})");
    }

    qint64 nowMs = 1'750'000'000'000;
    std::optional<Profile> current;
    FakeStatusQueue toasts;
    QStringList outside;
    QStringList steps;
    std::unique_ptr<shell::TovraShellServices> services;
    std::unique_ptr<shell::TovraShellState> state;
};

} // namespace tovra::test
