#pragma once
// A shell state on the stand-in gateway, with the sign-out's outside steps
// recorded in order and transient messages caught.
#include "pages/tovra/account/tovra_shell_services.h"
#include "pages/tovra/account/tovra_shell_state.h"
#include "pages/tovra/account/shell_page_list.h"
#include "pages/tovra/account_page/account_shell_page.h"
#include "pages/tovra/auth/auth_dialog_opener.h"
#include "pages/tovra/settings/page/settings_shell_page.h"
#include "pages/tovra/store/store_shell_page.h"
#include "pages/tovra/support/support_chat_opener.h"

#include "l10n/app_localizations.h"
#include "providers/global_state.h"
#include "shell_gateway_fixture.h"
#include "support/fake_desktop.h"
#include "support/run_task.h"
#include "support/wait_until.h"
#include "views/qml_singleton.h"

#include <QQmlEngine>
#include <QSignalSpy>
#include <QStringList>

#include <qcoro/qcorotimer.h>

namespace tovra::test {

// The state's view is gone, and the work it started has ended: what still
// ran would outlive the stand-ins and the road it talks to. Work that never
// ends fails the case.
inline void settleShell(pages::account::TovraShellState* shell)
{
    if (!shell)
        return;
    shell->dispose();
    EXPECT_TRUE(runTask(shell->settled(hangGuard))) << "the shell's work did not end";
}

class ShellStateFixture : public ShellGatewayFixture {
protected:
    void SetUp() override
    {
        ShellGatewayFixture::SetUp();
        // The run's frame, as the run hands it: its transient messages reach
        // `toasts`, its dialogs the presenter a case sets.
        services = std::make_unique<pages::account::TovraShellServices>(*client, *sessions, frame::runFrame());
        services->setFrameHooks(std::make_unique<Frame>(*this));
        // A runtime profile updated now, its configuration in memory: the
        // periodic refresh finds nothing to renew.
        services->setRuntimeProfiles(std::make_unique<RuntimeProfiles>(*this));
        services->setProfiles(std::make_unique<Profiles>(*this));
        provideSingleton(pageEngine, *services);
        current = Profile::normal(u"tovra"_s);
        current->lastUpdateDate = QDateTime::fromMSecsSinceEpoch(nowMs);
        globalState().setStatusQueue(&toasts);
        makeState();
        QObject::connect(state.get(), &pages::account::TovraShellState::stepStarted,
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

    // `backend`, made by the test, works in the state's context, as one the
    // view's engine makes does.
    void adopt(QObject& backend) { QQmlEngine::setContextForObject(&backend, pageEngine.rootContext()); }

    // A new state on the same services, with the shell's pages the view
    // hands it: the shell of a next run of the client.
    void makeState()
    {
        state = std::make_unique<pages::account::TovraShellState>();
        state->setServices(services.get());
        addPages(*state);
        addDialogOpeners(*state);
    }

    // The view hands its state the shell's pages, in the sidebar's order;
    // so does this (what each loads; nothing here is shown).
    static void addPages(pages::account::TovraShellState& shell)
    {
        auto* list = new pages::account::ShellPageList(&shell);
        list->add(new pages::account::ShellPage);
        list->add(new pages::store::StoreShellPage);
        list->add(new pages::account_page::AccountShellPage);
        list->add(new pages::settings::SettingsShellPage);
        shell.setPages(list);
    }

    // The view makes the openers of the dialogs the state's flows show for
    // the areas that own them; so does this.
    static void addDialogOpeners(pages::account::TovraShellState& shell)
    {
        (new pages::auth::AuthDialogOpener)->setShellState(&shell);
        (new pages::support::SupportChatOpener)->setShellState(&shell);
    }

    static void settle(pages::account::TovraShellState* shell) { settleShell(shell); }

    // Message dialogs go to `presenter` from now on, their buttons in English.
    void presentDialogs(platform::DialogPresenter& presenter)
    {
        AppLocalizations::load(Locale{u"en"_s, {}, QString()});
        globalState().setDialogPresenter(&presenter);
    }

    // The clock stands at nowMs; the rest as without a window, unless a
    // case sets the locale or shows the update prompt.
    struct Frame : pages::account::FrameHooks {
        explicit Frame(ShellStateFixture& f) : f(f) {}
        qint64 nowMs() const override { return f.nowMs; }
        pages::brand::TextContext textContext() const override { return f.textContext; }
        bool updatePromptShown() const override { return f.promptShown; }
        ShellStateFixture& f;
    };
    // The runtime configuration: in memory while runtimeConfigPresent, the
    // cache holding `cached`, nothing downloaded is kept, its removals
    // recorded in `outside`.
    struct RuntimeProfiles : pages::account::RuntimeProfileStore {
        explicit RuntimeProfiles(ShellStateFixture& f) : f(f) {}
        QCoro::Task<Profile> saveRuntimeProfile(QByteArray, Profile, std::optional<SubscriptionInfo>) override
        {
            throw std::runtime_error("no runtime configuration holder");
        }
        QCoro::Task<std::optional<Profile>> restoreRuntimeProfile(Profile) override { co_return f.cached; }
        bool hasRuntimeConfig(const std::optional<Profile>&) const override { return f.runtimeConfigPresent; }
        void clearRuntimeConfig() override { f.outside.append(u"clearRuntimeConfig"_s); }
        void clearRuntimeCache() override { f.outside.append(u"clearRuntimeCache"_s); }
        void scrubLegacyProfileFiles() override { f.outside.append(u"scrub"_s); }
        ShellStateFixture& f;
    };
    // The profile list: `current`, the profiles made current in madeCurrent,
    // applying recorded in applyLog when a case asks, the sign-out's steps
    // in `outside`.
    struct Profiles : pages::account::ProfileControl {
        explicit Profiles(ShellStateFixture& f) : f(f) {}
        std::optional<Profile> currentProfile() const override { return f.current; }
        void makeProfileCurrent(const Profile& p) override { f.madeCurrent.append(p.id); }
        QCoro::Task<void> applyProfile() override
        {
            if (f.applyLog)
                f.applyLog->append(u"apply"_s);
            co_return;
        }
        void forgetProfileGroups(std::optional<qint64>) override {}
        void clearCurrentProfileId() override { f.outside.append(u"clearCurrentProfileId"_s); }
        void changeMode(Mode) override {}
        QCoro::Task<void> updateConfigNow() override { co_return; }
        QCoro::Task<void> startProxy() override
        {
            f.outside.append(u"startProxy"_s);
            co_return;
        }
        QCoro::Task<void> stopProxy() override
        {
            f.outside.append(u"stopProxy"_s);
            // A stop held by the case: a core still applying a configuration.
            while (f.stopHeld) {
                auto waiting = QCoro::sleepFor(std::chrono::milliseconds(10));
                co_await waiting;
            }
        }
        ShellStateFixture& f;
    };

    // Starts the shell and waits for the boot view to end.
    void startAndBoot()
    {
        state->initState();
        ASSERT_TRUE(waitUntil([this] { return !state->booting(); }));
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
    std::optional<Profile> cached;
    bool runtimeConfigPresent = true;
    // The proxy's stop does not end while this holds.
    bool stopHeld = false;
    QList<qint64> madeCurrent;
    QStringList* applyLog = nullptr;
    pages::brand::TextContext textContext;
    bool promptShown = false;
    FakeStatusQueue toasts;
    QStringList outside;
    QStringList steps;
    std::unique_ptr<pages::account::TovraShellServices> services;
    // The engine the services are provided to, for backends the test makes.
    QQmlEngine pageEngine;
    std::unique_ptr<pages::account::TovraShellState> state;
};

} // namespace tovra::test
