/*
 * Runs the account page's loads and actions against the gateway and puts the answers into the
 * shared account and lists. The start methods and requestTransfer return at once and queue a
 * coroutine on the event loop; the coroutine checks that it has a session and what else it needs,
 * then waits for the answer. The object or the view may go away during a wait, so a QPointer to
 * the object and the view's state are tested again before a result is used. Loading and busy flags
 * keep a second run of the same work out and have to be lowered after a failure as well as a
 * success. A finished transfer or cancellation refreshes the account, and that refresh queues the
 * list loads again.
 */
#include "pages/tovra/account/shell_account_actions.h"

#include "pages/tovra/account/order_actions.h"
#include "pages/tovra/account/plan_helpers.h"
#include "pages/tovra/account/shell_account_lists.h"
#include "pages/tovra/account/tovra_shell_account.h"
#include "pages/tovra/account/tovra_shell_runtime_profile.h"

#include "gateway/gateway_client.h"
#include "views/frame_services.h"

#include <QPointer>
#include <QSet>
#include <QTimer>

#include <cmath>

using namespace Qt::StringLiterals;

namespace tovra::pages::account {

QStringList accountInviteCodes(const std::optional<GatewayAccount>& account)
{
    if (!account)
        return {};
    QList<QString> codes = account->inviteCodes;
    // The single code is trimmed, left out when blank, and placed after the codes of the list.
    if (account->inviteCode && !account->inviteCode->trimmed().isEmpty())
        codes.append(account->inviteCode->trimmed());
    return gateway::mergeInviteCodes(codes, {});
}

// Combines the account before a code was generated, the gateway's answer to the generation and the
// account fetched afterwards. Codes of all three are kept, while the other invite fields each come
// from one snapshot.
GatewayAccount mergeInviteAccountSnapshots(const std::optional<GatewayAccount>& previous,
                                           const GatewayAccount& generated,
                                           const std::optional<GatewayAccount>& fetched)
{
    // Merged in the order previous, generated, fetched. Since nothing is dropped for being absent
    // from the fetched account, a new code survives a fetch that does not list it yet.
    const QStringList codes = gateway::mergeInviteCodes(
        gateway::mergeInviteCodes(accountInviteCodes(previous), accountInviteCodes(generated)),
        accountInviteCodes(fetched));
    // The first of fetched, generated, previous that has the field.
    auto first = [&](auto field) {
        using Value = std::remove_cvref_t<decltype(generated.*field)>;
        if (fetched && (*fetched).*field)
            return Value((*fetched).*field);
        if (generated.*field)
            return Value(generated.*field);
        return previous ? Value((*previous).*field) : Value();
    };
    GatewayAccount::Changes changes;
    // The last merged code becomes the single invite code. The snapshots' own fields are consulted
    // only when the merge gave no code at all.
    changes.inviteCode = !codes.isEmpty()                 ? std::optional<QString>(codes.last())
                         : generated.inviteCode           ? generated.inviteCode
                         : fetched && fetched->inviteCode ? fetched->inviteCode
                         : previous                       ? previous->inviteCode
                                                          : std::nullopt;
    changes.inviteCodes = codes;
    changes.inviteUrl = first(&GatewayAccount::inviteUrl);
    changes.inviteUserCount = first(&GatewayAccount::inviteUserCount);
    changes.commissionBalance = first(&GatewayAccount::commissionBalance);
    changes.commissionPending = first(&GatewayAccount::commissionPending);
    changes.commissionTotal = first(&GatewayAccount::commissionTotal);
    changes.commissionRate = first(&GatewayAccount::commissionRate);
    // Fields not set above come from the fetched account, else from the one before; the generated
    // answer is the base only when there is neither.
    const GatewayAccount& base = fetched ? *fetched : previous ? *previous : generated;
    return base.copyWith(changes);
}

std::optional<double> commissionTransferAmount(const QVariant& typed)
{
    double amount = 0;
    // Text is parsed by hand so that blanks around it are allowed: " 12.5 " gives 12.5, while
    // "abc" gives none. Other types go through the conversion below.
    if (typed.typeId() == QMetaType::QString) {
        bool ok = false;
        amount = typed.toString().trimmed().toDouble(&ok);
        if (!ok)
            return std::nullopt;
    } else if (typed.canConvert<double>() && typed.isValid() && !typed.isNull()) {
        amount = typed.toDouble();
    } else {
        return std::nullopt;
    }
    if (!std::isfinite(amount) || amount <= 0)
        return std::nullopt;
    return amount;
}

// The context is the QObject parent and deletes this object along with itself. The lists are held
// by reference and have to live as long as this object does.
ShellAccountActions::ShellAccountActions(ShellPartContext& context, TovraShellAccount& account,
                                         TovraShellRuntimeProfile& runtimeProfile, ShellAccountLists& lists)
    : QObject(&context), context_(context), account_(account), runtimeProfile_(runtimeProfile), lists_(lists)
{}

void ShellAccountActions::later(std::function<QCoro::Task<void>()> work, const QString& title)
{
    // The zero timer runs the work on a later pass of the event loop, so the caller returns first;
    // with `this` as the timer's context, nothing runs once the object is destroyed. The work
    // passed in must return a member coroutine and not be a coroutine lambda itself: the closure
    // goes away after the timer's call, and a coroutine lambda would still reach its captures
    // through it.
    QTimer::singleShot(0, this, [this, work = std::move(work), title] { context_.startDetached(work(), title); });
}

void ShellAccountActions::startRefreshAccount()
{
    context_.step(u"refreshAccount"_s);
    later([this] { return refreshAccount(); }, u"refreshAccount"_s);
}

void ShellAccountActions::startLoadOrders(bool silent)
{
    context_.requested(u"loadOrders"_s, {silent});
    context_.step(u"loadOrders"_s);
    later([this, silent] { return loadOrders(silent); }, u"loadOrders"_s);
}

void ShellAccountActions::startLoadTrafficRecords(bool silent)
{
    context_.requested(u"loadTrafficRecords"_s, {silent});
    context_.step(u"loadTrafficRecords"_s);
    later([this, silent] { return loadTrafficRecords(silent); }, u"loadTrafficRecords"_s);
}

void ShellAccountActions::startLoadInviteRecords()
{
    context_.step(u"loadInviteRecords"_s);
    later([this] { return loadInviteRecords(); }, u"loadInviteRecords"_s);
}

void ShellAccountActions::startLoadAccountRecords()
{
    // Each call queues a load of its own, so none waits for another. Orders and traffic are asked
    // for silently and the invite load reports no failures, so a failed load here shows no
    // message.
    startLoadInviteRecords();
    startLoadOrders(true);
    startLoadTrafficRecords(true);
}

void ShellAccountActions::startCancelOrder(const QVariant& shown)
{
    // Looked up now and not when the work runs, so a list replaced in between cannot change which
    // order is cancelled; the closure keeps its own copy.
    const GatewayOrder order = orderFromShown(shown, lists_.orderList());
    context_.requested(u"cancelOrder"_s, {order.tradeNo.value_or(QString())});
    later([this, order] { return cancelOrder(order); }, u"cancelOrder"_s);
}

void ShellAccountActions::startContinuePendingOrder(const QVariant& shown)
{
    const GatewayOrder order = orderFromShown(shown, lists_.orderList());
    // An order without a trade number is still reported, with an empty text, before
    // continuePendingOrder drops it.
    context_.requested(u"continuePendingOrder"_s, {order.tradeNo.value_or(QString())});
    later([this, order] { return continuePendingOrder(order); }, u"continuePendingOrder"_s);
}

void ShellAccountActions::startGenerateInviteCode()
{
    context_.requested(u"generateInviteCode"_s);
    later([this] { return generateInviteCode(); }, u"generateInviteCode"_s);
}

// True means only that the amount is usable and the transfer was queued. Its outcome comes later
// as a message, and transferCommission can still end without sending, for instance while another
// transfer runs.
bool ShellAccountActions::requestTransfer(const QVariant& typed)
{
    context_.requested(u"transferCommission"_s, {typed});
    const std::optional<double> amount = commissionTransferAmount(typed);
    if (!amount) {
        context_.frame().showNotifier(invalidTransferAmountText, platform::MessageKind::failure);
        return false;
    }
    later([this, value = *amount] { return transferCommission(value); }, u"transferCommission"_s);
    return true;
}

QCoro::Task<void> ShellAccountActions::refreshAccount()
{
    const std::optional<GatewaySession> session = context_.session();
    // A call made while a refresh is running returns at once; it does not wait for the running
    // one.
    if (!session || account_.accountLoading() || !context_.mounted())
        co_return;
    QPointer self{this};
    account_.setAccountLoading(true);
    try {
        auto fetching = account_.fetchAccount(*session);
        const GatewayAccount account = co_await fetching;
        if (!self)
            co_return;
        // Without a mounted view the fetched account is dropped, but the loading flag is still
        // lowered at the end.
        if (context_.mounted()) {
            account_.showAccount(account);
            // The runtime profile is cleared before the list loads are queued. If the clearing
            // throws, the catch below takes it and no loads are queued.
            if (!hasActivePlan(account)) {
                auto clearing = runtimeProfile_.clearRuntimeProfileForNoPlan();
                co_await clearing;
                if (!self)
                    co_return;
            }
            // Queued and not awaited: whoever awaits refreshAccount goes on before these lists
            // have arrived.
            startLoadInviteRecords();
            startLoadOrders(true);
            startLoadTrafficRecords(true);
        }
    } catch (...) {
        // Not reported: the fetch has tried its own fallbacks and a refresh.
    }
    if (!self)
        co_return;
    // Kept outside the try so that a failure gets here too. A flag left up would turn away later
    // refreshes at the check above.
    account_.setAccountLoading(false);
}

namespace {
// The list loads of the account page share one shape: one at a time, the
// list replaced on success, a failure shown only when not silent.
template <class T, class Load>
QCoro::Task<void> loadList(QPointer<QObject> self, ShellPartContext& context, ShellAccountLists& allLists, bool silent,
                           bool (ShellAccountLists::*loading)() const, void (ShellAccountLists::*setLoading)(bool),
                           void (ShellAccountLists::*setList)(QList<T>), Load load)
{
    // The flag is tested and raised with no wait in between, so two loads of the same list cannot
    // both pass. The second one ends without an error and without waiting for the first.
    const std::optional<GatewaySession> session = context.session();
    ShellAccountLists* lists = context.shown(allLists);
    if (!session || !lists || (lists->*loading)() || !context.services())
        co_return;
    (lists->*setLoading)(true);
    try {
        auto fetching = load(context.services()->gateway(), *session);
        QList<T> items = co_await fetching;
        // Tested before the context is touched: the actions object is the context's child, so once
        // it is gone the context may be gone as well.
        if (!self)
            co_return;
        // Asked again instead of reusing `lists`, since the answer from before the wait may no
        // longer hold. A failed load never gets here, so the old list stays.
        if (ShellAccountLists* shown = context.shown(allLists))
            (shown->*setList)(std::move(items));
    } catch (...) {
        if (self && !silent)
            context.showFailure(std::current_exception());
    }
    if (!self)
        co_return;
    // Reached after success and failure alike, so the next load can pass the check at the top.
    if (ShellAccountLists* shown = context.shown(allLists))
        (shown->*setLoading)(false);
}
} // namespace

QCoro::Task<void> ShellAccountActions::loadOrders(bool silent)
{
    // The member pointers tie the shared load to the order list and its own flag, so orders and
    // traffic can load at the same time. `this` becomes a QPointer held by the coroutine, which
    // turns null if this object is destroyed.
    auto loading =
        loadList<GatewayOrder>(this, context_, lists_, silent, &ShellAccountLists::ordersLoading,
                               &ShellAccountLists::setOrdersLoading, &ShellAccountLists::setOrderList,
                               [](GatewayClient& gateway, GatewaySession s) { return gateway.orders(std::move(s)); });
    co_await loading;
}

QCoro::Task<void> ShellAccountActions::loadTrafficRecords(bool silent)
{
    auto loading = loadList<GatewayTrafficRecord>(
        this, context_, lists_, silent, &ShellAccountLists::trafficLoading, &ShellAccountLists::setTrafficLoading,
        &ShellAccountLists::setTrafficList,
        [](GatewayClient& gateway, GatewaySession s) { return gateway.trafficLog(std::move(s)); });
    co_await loading;
}

QCoro::Task<void> ShellAccountActions::loadInviteRecords()
{
    // Unlike loadList this has no loading flag and no silent switch: calls may overlap, and
    // failures are not shown.
    const std::optional<GatewaySession> session = context_.session();
    if (!session || !context_.services())
        co_return;
    QPointer self{this};
    try {
        auto loading = context_.services()->gateway().inviteRecords(*session);
        QList<GatewayInviteRecord> records = co_await loading;
        if (!self)
            co_return;
        if (ShellAccountLists* lists = context_.shown(lists_))
            lists->setInviteList(std::move(records));
    } catch (...) {
        // The list keeps what it had.
    }
}

QCoro::Task<void> ShellAccountActions::transferCommission(double amount)
{
    const std::optional<GatewaySession> session = context_.session();
    ShellAccountLists* lists = context_.shown(lists_);
    if (!session || !lists || lists->transferBusy() || !context_.services())
        co_return;
    QPointer self{this};
    // Stays up through the refresh below as well, so a second transfer cannot start before the
    // first has finished with the account.
    lists->setTransferBusy(true);
    try {
        auto sending = context_.services()->gateway().transferCommission(*session, amount);
        const QString message = co_await sending;
        if (!self)
            co_return;
        // The balance the user sees is the new one before the message.
        auto refreshing = refreshAccount();
        // refreshAccount catches what its fetch throws, so a failed refresh does not send a
        // completed transfer into the catch below, and the gateway's message is still shown.
        co_await refreshing;
        if (!self)
            co_return;
        if (context_.mounted())
            context_.frame().showNotifier(message, platform::MessageKind::success);
    } catch (...) {
        if (self)
            context_.showFailure(std::current_exception());
    }
    if (!self)
        co_return;
    if (ShellAccountLists* shown = context_.shown(lists_))
        shown->setTransferBusy(false);
}

QCoro::Task<void> ShellAccountActions::generateInviteCode()
{
    const std::optional<GatewaySession> session = context_.session();
    ShellAccountLists* lists = context_.shown(lists_);
    if (!session || !lists || lists->inviteBusy() || !context_.services())
        co_return;
    // Taken before the request, because a refresh during the waits may replace the current account
    // and the comparison below needs the codes from before.
    const std::optional<GatewayAccount> previous = account_.current();
    const QStringList before = accountInviteCodes(previous);
    QPointer self{this};
    lists->setInviteBusy(true);
    try {
        auto generating = context_.services()->gateway().generateInviteCode(*session);
        const GatewayAccount generated = co_await generating;
        if (!self)
            co_return;
        std::optional<GatewayAccount> fetched;
        // A try of its own: the code already exists at the gateway, so a failed fetch must not be
        // reported as a failed generation. `fetched` then stays empty and the merge uses the other
        // two accounts.
        try {
            auto fetching = account_.fetchAccount(*session);
            fetched = co_await fetching;
        } catch (...) {
            // The generated code is still shown.
        }
        if (!self)
            co_return;
        if (context_.mounted()) {
            const GatewayAccount merged = mergeInviteAccountSnapshots(previous, generated, fetched);
            const QStringList after = accountInviteCodes(merged);
            // Chooses the message by comparing codes: with A before and A, B after, B is new and
            // the text says generated; with A both times it says refreshed.
            const bool appeared =
                std::any_of(after.cbegin(), after.cend(), [&](const QString& code) { return !before.contains(code); });
            // Shown before the invite records are asked for, so the new code does not wait for
            // that load.
            account_.showAccount(merged);
            startLoadInviteRecords();
            context_.frame().showNotifier(appeared ? u"邀请码已生成"_s : u"邀请码已刷新"_s);
        }
    } catch (...) {
        if (self)
            context_.showFailure(std::current_exception());
    }
    if (!self)
        co_return;
    if (ShellAccountLists* shown = context_.shown(lists_))
        shown->setInviteBusy(false);
}

// The order is taken by value, since the coroutine goes on after the caller's copy is gone.
QCoro::Task<void> ShellAccountActions::cancelOrder(GatewayOrder order)
{
    const std::optional<GatewaySession> session = context_.session();
    if (!session || !order.tradeNo || order.tradeNo->isEmpty() || !context_.services())
        co_return;
    const QString tradeNo = *order.tradeNo;
    QPointer self{this};
    std::optional<QVariant> answer;
    try {
        platform::DialogRequest request;
        request.title = u"取消订单"_s;
        request.body = u"确认取消订单 "_s + tradeNo + u" 吗？"_s;
        // The second field of a button is the value the dialog answers with, so only the danger
        // button gives true.
        request.buttons = {{u"返回"_s, false, platform::DialogButton::Style::text},
                           {u"取消订单"_s, true, platform::DialogButton::Style::danger}};
        auto asking = context_.frame().showCommonDialog(std::move(request));
        answer = co_await asking;
    } catch (...) {
        // No window to ask in: nothing is cancelled.
    }
    // No answer, the back button and a dialog that could not be opened all end here, before
    // anything is sent to the gateway.
    if (!self || !answer || !answer->toBool())
        co_return;
    try {
        auto cancelling = context_.services()->gateway().cancelOrder(*session, tradeNo);
        const QString message = co_await cancelling;
        if (!self)
            co_return;
        // Silent, so a failed reload does not hide that the order was cancelled; the gateway's
        // message follows once the reload and the refresh are over.
        auto reloading = loadOrders(true);
        co_await reloading;
        if (!self)
            co_return;
        auto refreshing = refreshAccount();
        co_await refreshing;
        if (self && context_.mounted())
            context_.frame().showNotifier(message, platform::MessageKind::success);
    } catch (...) {
        if (self)
            context_.showFailure(std::current_exception());
    }
}

QCoro::Task<void> ShellAccountActions::continuePendingOrder(GatewayOrder order)
{
    const std::optional<GatewaySession> session = context_.session();
    // Needs the order actions and not the gateway services, because the dialog does the work from
    // here on.
    if (!session || !order.tradeNo || order.tradeNo->isEmpty() || !context_.orderActions())
        co_return;
    QPointer self{this};
    try {
        auto opening = context_.orderActions()->openPendingOrderDialog(*session, order);
        // Waits for the dialog's task so that a failure in it reaches the catch below. Neither the
        // lists nor the account are reloaded here afterwards.
        co_await opening;
    } catch (...) {
        if (self)
            context_.showFailure(std::current_exception());
    }
}

} // namespace tovra::pages::account
