// The account page's actions on the stand-in store: invite codes generated
// and merged, commission moved after the amount is checked, orders
// cancelled only once confirmed and continued in the pending-order dialog,
// the list loads with their flags, and a password change that signs out
// however its message closes.
#include "shell_store_fixture.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace tovra;
using namespace tovra::pages::account;
using namespace tovra::pages::checkout;
using namespace tovra::test;
using namespace Qt::StringLiterals;
using tovra::fake::FakeAnswer;

namespace {

class AccountActionsTest : public ShellStoreFixture {
protected:
    // An order of the user's, left unpaid.
    GatewayOrder unpaidOrder()
    {
        // Needs signIn() first, because the current session is dereferenced. The order goes
        // through the client to the store, so it has a real trade number there to cancel or pay.
        return runTask(client->createOrder(*state->session()->current(), QString(), u"month_price"_s, u"7"_s));
    }
};

TEST_F(AccountActionsTest, AGeneratedCodeJoinsTheAccountsCodesInOrder)
{
    // The argument is a piece of JSON added to the account's other fields, hence the leading
    // comma. The store is given the same two codes, so both sides agree before the first one is
    // generated.
    signIn(R"(,"inviteCodes":["A","B"],"commissionBalance":100)");
    store.setInviteCodes({u"A"_s, u"B"_s});
    // The second case builds on the first. "C" is new, so it is appended and becomes the current
    // code. "A" is already known, so the list keeps its order without a duplicate, "C" stays
    // current, and the message speaks of a refresh instead.
    struct Case {
        QString next;
        QStringList codes;
        QString current;
        QString toast;
    } cases[] = {
        {u"C"_s, {u"A"_s, u"B"_s, u"C"_s}, u"C"_s, u"邀请码已生成"_s},
        {u"A"_s, {u"A"_s, u"B"_s, u"C"_s}, u"C"_s, u"邀请码已刷新"_s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.next.toStdString());
        store.queueInviteCodes({c.next});
        toasts.shown.clear();
        runTask(actions()->generateInviteCode());
        ASSERT_TRUE(state->accountState()->current());
        EXPECT_EQ(state->accountState()->current()->inviteCodes, c.codes);
        EXPECT_EQ(state->accountState()->current()->inviteCode, c.current);
        EXPECT_EQ(toasts.shown, QStringList{c.toast});
        EXPECT_FALSE(state->accountLists()->inviteBusy());
    }
}

TEST_F(AccountActionsTest, AFailedFetchAfterGeneratingStillShowsTheNewCode)
{
    signIn(R"(,"inviteCodes":["A"])");
    // Both answers are refused only after signing in, so the account is known but cannot be
    // fetched again once the code has been generated.
    gateway(0).setOperationAnswer("/client/account", refusal(400, "BUSINESS_ERROR"));
    gateway(0).setOperationAnswer("/client/subscription", refusal(400, "BUSINESS_ERROR"));
    store.queueInviteCodes({u"N"_s});
    // Changed after signing in, so 4200 is not a figure remembered from then. With the account and
    // the subscription both refused, the balance has to reach the state by way of the generation
    // itself.
    store.setCommission(4200);
    runTask(actions()->generateInviteCode());
    EXPECT_EQ(state->accountState()->current()->inviteCodes, (QStringList{u"A"_s, u"N"_s}));
    EXPECT_EQ(state->accountState()->current()->commissionBalance, 4200);
    EXPECT_EQ(toasts.shown, QStringList{u"邀请码已生成"_s});
}

TEST_F(AccountActionsTest, ATransferAmountMustBeAFiniteNumberAboveZero)
{
    signIn();
    store.setCommission(50);
    // Some of these parse as numbers and still must be refused: "inf" is not finite, "0" and "-1"
    // are not above zero, and "1e999" is too large for a double. All of them get the same message.
    for (const char* typed : {"NaN", "Infinity", "inf", "0", "-1", "abc", "", "1e999"}) {
        SCOPED_TRACE(typed);
        toasts.shown.clear();
        EXPECT_FALSE(state->accountActions()->requestTransfer(QString::fromUtf8(typed)));
        EXPECT_EQ(toasts.shown, QStringList{u"划转金额必须大于 0"_s});
    }
    // The value need not be text: an empty QVariant and a NaN passed as a number are turned down
    // in the same way.
    EXPECT_FALSE(state->accountActions()->requestTransfer(QVariant()));
    EXPECT_FALSE(state->accountActions()->requestTransfer(std::numeric_limits<double>::quiet_NaN()));
    // Leaves 50 ms for a request that should not have been sent to reach the gateway; counting at
    // once could miss it.
    waitUntil([] { return false; }, std::chrono::milliseconds(50));
    EXPECT_EQ(gateway(0).count("/client/invite/transfer"), 0);

    toasts.shown.clear();
    const int accounts = gateway(0).count("/client/account");
    toasts.kinds.clear();
    // Spaces around the number are accepted, and 12 is what reaches the service. The return value
    // tells only that the amount was accepted; the outcome comes later as a toast.
    EXPECT_TRUE(state->accountActions()->requestTransfer(u" 12 "_s));
    ASSERT_TRUE(waitUntil([&] { return !toasts.shown.isEmpty(); }));
    EXPECT_EQ(toasts.shown, QStringList{u"已划转到余额"_s});
    EXPECT_EQ(toasts.kinds, QList<platform::MessageKind>{platform::MessageKind::success});
    EXPECT_EQ(lastBody("/client/invite/transfer").value(u"amount"_s).toInt(), 12);
    // The account was fetched again before the message.
    EXPECT_GT(gateway(0).count("/client/account"), accounts);
    EXPECT_EQ(store.commission(), 38);
    EXPECT_FALSE(state->accountLists()->transferBusy());

    // The service refuses more than there is: a refusal, though its words
    // would read as a success.
    toasts.shown.clear();
    toasts.kinds.clear();
    // By now 38 is left of the 50, so 100 is more than the service will move. The amount itself is
    // valid, so the refusal comes from the service and not from the check on typed text.
    runTask(actions()->transferCommission(100));
    EXPECT_EQ(toasts.shown, QStringList{u"可用佣金不足"_s});
    EXPECT_EQ(toasts.kinds, QList<platform::MessageKind>{platform::MessageKind::failure});
}

// A transfer or an invite code asked for again while the first one runs
// does nothing: one request reaches the service, one message is shown, and
// the commission moves once.
TEST_F(AccountActionsTest, ASecondTransferOrInviteWhileOneRunsDoesNothing)
{
    signIn(R"(,"inviteCodes":["A"])");
    store.setInviteCodes({u"A"_s});
    store.setCommission(50);
    ShellAccountLists* lists = state->accountLists();
    ShellAccountActions* actions = state->accountActions();
    // Both actions go through the same steps, so each row carries its busy signal and getter as
    // member pointers, along with its path and message.
    const struct {
        const char* name;
        void (ShellAccountLists::*busyChanged)();
        bool (ShellAccountLists::*busy)() const;
        // For the transfer, requestTransfer() returns true on the second press too. It answers for
        // the amount, not for whether a new transfer was begun.
        std::function<void()> press;
        QByteArray path;
        QString said;
    } cases[] = {
        {"transfer", &ShellAccountLists::transferBusyChanged, &ShellAccountLists::transferBusy,
         [&] { EXPECT_TRUE(actions->requestTransfer(u"12"_s)); }, "/client/invite/transfer", u"已划转到余额"_s},
        {"invite code", &ShellAccountLists::inviteBusyChanged, &ShellAccountLists::inviteBusy,
         [&] { actions->startGenerateInviteCode(); }, "/client/invite/code", u"邀请码已生成"_s},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        toasts.shown.clear();
        const int before = gateway(0).count(c.path);
        // Pressed again as soon as the first one runs.
        int pressedWhileBusy = 0;
        // Ties the connection to this round of the loop. It is declared after the counter and so
        // destroyed before it, which drops the connection before the captured counter goes out of
        // scope.
        QObject pressing;
        QObject::connect(lists, c.busyChanged, &pressing, [&] {
            // The signal comes both when busy starts and when it ends, and only a start counts.
            // The first start presses again; a second start would not press but would raise the
            // counter to 2, failing the check for 1 below.
            if ((lists->*c.busy)() && pressedWhileBusy++ == 0)
                c.press();
        });
        c.press();
        ASSERT_TRUE(waitUntil([&] { return !toasts.shown.isEmpty() && !(lists->*c.busy)(); }));
        // Lets all remaining work of the state finish, so a second request or message from the
        // extra press would be there to be counted.
        ASSERT_TRUE(runTask(state->settled(hangGuard)));
        EXPECT_EQ(pressedWhileBusy, 1);
        EXPECT_EQ(gateway(0).count(c.path), before + 1);
        EXPECT_EQ(toasts.shown, QStringList{c.said});
    }
    // 50 less 12 once. Had the second press gone through, 26 would be left.
    EXPECT_EQ(store.commission(), 38);
}

TEST_F(AccountActionsTest, AnOrderIsCancelledOnlyOnceConfirmed)
{
    signIn();
    const GatewayOrder order = unpaidOrder();
    // The order of the cases matters, as all three use the same order. The first two leave it at
    // status "0", so it can still be cancelled in the last, which moves it to "2".
    struct Case {
        const char* name;
        std::optional<QVariant> answer;
        QString status;
    } cases[] = {
        {"dismissed", std::nullopt, u"0"_s},
        {"返回", QVariant(false), u"0"_s},
        {"取消订单", QVariant(true), u"2"_s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dialogs.shown.clear();
        dialogs.answer = c.answer;
        runTask(actions()->cancelOrder(order));
        ASSERT_EQ(dialogs.shown.size(), 1);
        EXPECT_EQ(dialogs.shown[0].title, u"取消订单"_s);
        EXPECT_EQ(dialogs.shown[0].body, u"确认取消订单 "_s + *order.tradeNo + u" 吗？"_s);
        // "返回" plain, "取消订单" the red filled button.
        ASSERT_EQ(dialogs.shown[0].buttons.size(), 2);
        EXPECT_EQ(dialogs.shown[0].buttons[0].style, platform::DialogButton::Style::text);
        EXPECT_EQ(dialogs.shown[0].buttons[1].style, platform::DialogButton::Style::danger);
        // Read from the store rather than from the client's list, so it shows what really happened
        // to the order.
        EXPECT_EQ(store.order(*order.tradeNo)->status, c.status);
    }
    // Counted over all three rounds: the two that were not confirmed sent nothing. The toasts are
    // not cleared in the loop either, so the one message belongs to the confirmed round.
    EXPECT_EQ(gateway(0).count("/client/store/order/cancel"), 1);
    EXPECT_EQ(toasts.shown, QStringList{u"订单已取消"_s});

    // Without a trade number nothing is asked or sent.
    dialogs.shown.clear();
    runTask(actions()->cancelOrder(GatewayOrder{}));
    runTask(actions()->continuePendingOrder(GatewayOrder{}));
    EXPECT_TRUE(dialogs.shown.isEmpty());
}

TEST_F(AccountActionsTest, ContinuingAnOrderPaysItWithTheChosenMethod)
{
    signIn();
    store.setPaymentAddressAt(fake::PaymentAddressAt::nowhere);
    const GatewayOrder order = unpaidOrder();
    runTask(actions()->loadOrders(false));
    ASSERT_EQ(state->orderList().size(), 1);

    // A reference and not a copy, so dialogs opened later appear in it. The entries are QPointers,
    // which turn null by themselves when a model is destroyed.
    const QList<QPointer<PendingOrderDialogModel>>& shown = pendings;
    // The service settles it at checkout.
    store.setCheckoutType(-1);
    state->accountActions()->startContinuePendingOrder(QVariantMap{{u"tradeNo"_s, *order.tradeNo}});
    ASSERT_TRUE(waitUntil([&] { return shown.size() == 1; }));
    shown.last()->start();
    // Paying has to wait until the dialog has finished loading. The test picks no method, so the
    // "1" found in the checkout request is the one the model had selected by itself.
    ASSERT_TRUE(waitUntil([&] { return !shown.last()->loading(); }));
    shown.last()->pay();
    ASSERT_TRUE(waitUntil([&] { return !dialogs.shown.isEmpty(); }));
    EXPECT_EQ(titles(), QStringList{u"支付成功"_s});
    EXPECT_EQ(lastBody("/client/store/order/checkout").value(u"method"_s).toString(), u"1"_s);
    EXPECT_EQ(store.order(*order.tradeNo)->status, u"3"_s);
}

TEST_F(AccountActionsTest, ListLoadsAreSingleAndLoudOnlyWhenAsked)
{
    signIn();
    gateway(0).setOperationAnswer("/client/account/traffic-log",
                                  FakeAnswer::with(200, R"({"ok":true,"data":{"records":[{"upload":1}]}})").after(200));
    // The answer takes 200 ms, so the second call falls while the first is still loading. The two
    // waits that follow see the flag go on and then off again.
    state->accountActions()->startLoadTrafficRecords(false);
    state->accountActions()->startLoadTrafficRecords(false);
    ASSERT_TRUE(waitUntil([&] { return state->accountLists()->trafficLoading(); }));
    ASSERT_TRUE(waitUntil([&] { return !state->accountLists()->trafficLoading(); }));
    EXPECT_EQ(state->accountLists()->trafficList().size(), 1);
    const int sent = gateway(0).count("/client/account/traffic-log");

    gateway(0).setOperationAnswer("/client/account/traffic-log", refusal(502, "UPSTREAM_ERROR", "Bad Gateway"));
    toasts.shown.clear();
    // True keeps a failure quiet but does not skip the request: both this call and the loud one
    // reach the gateway, which makes the count rise by two.
    runTask(actions()->loadTrafficRecords(true));
    EXPECT_TRUE(toasts.shown.isEmpty());
    runTask(actions()->loadTrafficRecords(false));
    EXPECT_EQ(toasts.shown.size(), 1);
    // The list keeps what it had.
    EXPECT_EQ(state->accountLists()->trafficList().size(), 1);
    EXPECT_EQ(gateway(0).count("/client/account/traffic-log"), sent + 2);
}

TEST_F(AccountActionsTest, AChangedPasswordSignsOutWhicheverButtonClosesTheMessage)
{
    signIn();
    // The stand-in keeps each change: the next one starts from it.
    QString current = u"old-pass"_s;
    int changes = 0;
    for (const std::optional<QVariant>& answer :
         {std::optional<QVariant>(true), std::optional<QVariant>(false), std::optional<QVariant>()}) {
        SCOPED_TRACE(answer ? answer->toString().toStdString() : "dismissed");
        // Each change ends signed out, so the second and third rounds must store and restore a
        // session before they can change the password again.
        if (!state->session()->signedIn()) {
            storeSession(3600);
            runTask(state->session()->restoreSession());
        }
        ASSERT_TRUE(state->session()->signedIn());
        dialogs.shown.clear();
        dialogs.answer = answer;
        // Gives new-pass1, new-pass2 and new-pass3. Each becomes `current` for the next round, as
        // the old password sent has to match the one set last.
        const QString next = u"new-pass%1"_s.arg(++changes);
        runTask(state->session()->changePassword(current, next));
        current = next;
        EXPECT_EQ(titles(), QStringList{u"修改成功"_s});
        EXPECT_FALSE(state->session()->signedIn());
    }
}

} // namespace
