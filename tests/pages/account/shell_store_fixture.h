#pragma once
// A signed-in shell state on the stand-in gateway with the stand-in store
// behind it (orders, payments, check-in, invite codes, commission), message
// dialogs recorded, the flow's screens (checkout page, pending-order and
// payment dialogs) opened in a host that closes each once its model has
// finished, as the view's dialogs do, and the timers of the order flow
// (background watch, payment dialog) run fifty times faster.
#include "shell_state_fixture.h"

#include "fake_store.h"
#include "pages/common/fake_dialog_host.h"
#include "pages/tovra/checkout/order_flow.h"
#include "pages/tovra/account/shell_account_actions.h"
#include "pages/tovra/account/shell_check_in.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>

using namespace tovra::pages::brand;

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
        (new pages::checkout::OrderFlow)->setShellState(state.get());
        flow()->setTimers([] { return std::make_unique<QuickTimer>(); });
        flow()->setBrowserAvailable(false);
        state->setDialogs(&screens);
        screens.answer = [this](const FakeDialogHost::Shown& d) -> std::optional<std::optional<QVariant>> {
            showScreen(screens.shown.size() - 1, d);
            return std::nullopt;
        };
    }

    // Keeps the screen's model and closes the screen once the model has
    // finished, with the answer the view's dialog gives.
    void showScreen(qsizetype index, const FakeDialogHost::Shown& d)
    {
        QObject* model = d.properties.value(u"model"_s, d.properties.value(u"payment"_s)).value<QObject*>();
        if (auto* page = qobject_cast<pages::checkout::CheckoutPageModel*>(model)) {
            pages.append(page);
            QObject::connect(page, &pages::checkout::CheckoutPageModel::finished, &screens,
                             [this, index] { screens.finish(index, QVariant(true)); });
        } else if (auto* pending = qobject_cast<pages::checkout::PendingOrderDialogModel*>(model)) {
            pendings.append(pending);
            QObject::connect(pending, &pages::checkout::PendingOrderDialogModel::finished, &screens,
                             [this, index, pending] { screens.finish(index, pending->resultValue()); });
        } else if (auto* payment = qobject_cast<pages::checkout::PaymentWebDialogState*>(model)) {
            payments.append(payment);
            QObject::connect(payment, &pages::checkout::PaymentWebDialogState::finished, &screens,
                             [this, index](bool paid) { screens.finish(index, QVariant(paid)); });
            // Dismissed from outside: as if its close button had been pressed.
            QObject::connect(payment, &pages::checkout::PaymentWebDialogState::dismissed, &screens,
                             [this, index] { screens.finish(index, QVariant(false)); });
        }
    }

    pages::checkout::OrderFlow* flow() const
    {
        return dynamic_cast<pages::checkout::OrderFlow*>(state->orderActions());
    }
    pages::account::ShellAccountActions* actions() const { return state->accountActions(); }

    // Signed in with an active plan.
    void signIn(const QByteArray& accountExtra = {})
    {
        gateway(0).setData("/client/account", R"({"email":"acc@b.c","transferEnable":100,"planId":7,"planName":"Pro")"
                                                  + accountExtra + "}");
        storeSession(3600);
        startAndBoot();
        ASSERT_TRUE(state->session()->signedIn());
        ASSERT_TRUE(waitUntil([this] { return state->accountState()->current().has_value(); }));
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
    FakeDialogHost screens;
    QList<QPointer<pages::checkout::CheckoutPageModel>> pages;
    QList<QPointer<pages::checkout::PaymentWebDialogState>> payments;
    QList<QPointer<pages::checkout::PendingOrderDialogModel>> pendings;
};

} // namespace tovra::test
