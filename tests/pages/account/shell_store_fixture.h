#pragma once
// A signed-in shell state on the stand-in gateway with the stand-in store
// behind it (orders, payments, check-in, invite codes, commission), message
// dialogs recorded, and the timers of the order flow (background watch,
// payment dialog) run fifty times faster.
#include "shell_state_fixture.h"

#include "fake_store.h"
#include "pages/tovra/checkout/order_flow.h"
#include "pages/tovra/account/shell_account_actions.h"
#include "pages/tovra/account/shell_check_in.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>

namespace tovra::test {

// A one-shot timer that waits a fiftieth of what it is asked to.
class QuickTimer final : public OneShotTimer {
public:
    QuickTimer() { timer_.setSingleShot(true); }
    void start(std::chrono::milliseconds delay, std::function<void()> onTimeout) override
    {
        QObject::disconnect(&timer_, nullptr, nullptr, nullptr);
        QObject::connect(&timer_, &QTimer::timeout, std::move(onTimeout));
        timer_.start(std::max<std::chrono::milliseconds>(delay / 50, std::chrono::milliseconds(1)));
    }
    void stop() override { timer_.stop(); }

private:
    QTimer timer_;
};

class ShellStoreFixture : public ShellStateFixture {
protected:
    void SetUp() override
    {
        ShellStateFixture::SetUp();
        store.serveOn(gateway(0));
        store.setPlans({{u"7"_s, u"Pro"_s, 100, {{u"month_price"_s, 1500}, {u"reset_price"_s, 500}}},
                        {u"8"_s, u"Free"_s, 100, {{u"month_price"_s, 0}}}});
        store.setCoupons({{u"SAVE"_s, u"九折"_s, 2, 10}});
        gateway(0).setData("/client/store/plans",
                           R"({"plans":[{"id":7,"name":"Pro","transferEnable":100,"monthPrice":1500,"resetPrice":500},)"
                           R"({"id":8,"name":"Free","transferEnable":100,"monthPrice":0}]})");
        answerMethods(true);
        gateway(0).setData("/client/auth/refresh", sessionAnswer("A-new", nowSeconds + 7200, "R-2"));
        presentDialogs(dialogs);
        // The view makes the purchase flow for its state; so does this.
        (new shell::OrderFlow)->setShellState(state.get());
        flow()->setTimers([] { return std::make_unique<QuickTimer>(); });
        flow()->setBrowserAvailable(false);
    }

    shell::OrderFlow* flow() const { return dynamic_cast<shell::OrderFlow*>(state->orderActions()); }
    shell::ShellAccountActions* actions() const { return state->accountActions(); }

    // Signed in with an active plan.
    void signIn(const QByteArray& accountExtra = {})
    {
        gateway(0).setData("/client/account", R"({"email":"acc@b.c","transferEnable":100,"planId":7,"planName":"Pro")"
                                                  + accountExtra + "}");
        storeSession(3600);
        startAndBoot();
        ASSERT_TRUE(state->session()->signedIn());
        ASSERT_TRUE(waitUntil([this] { return state->fields().account.has_value(); }));
        // Let the start-up's own requests settle.
        waitUntil([] { return false; }, std::chrono::milliseconds(100));
        toasts.shown.clear();
    }

    void answerMethods(bool any)
    {
        gateway(0).setData("/client/store/payment-methods",
                           any ? R"({"methods":[{"id":"1","name":"支付宝","payment":"alipay"}]})"
                               : R"({"methods":[]})");
    }

    // The JSON body of the last request to the path.
    QJsonObject lastBody(const QByteArray& path)
    {
        const auto& log = gateway(0).requests();
        for (auto it = log.rbegin(); it != log.rend(); ++it)
            if (it->path() == path)
                return QJsonDocument::fromJson(it->body).object();
        return {};
    }

    QStringList titles() const
    {
        QStringList out;
        for (const auto& d : dialogs.shown)
            out.append(d.title);
        return out;
    }

    fake::FakeStore store;
    FakeDialogPresenter dialogs;
};

} // namespace tovra::test
