#pragma once
// What the account and settings pages ask of the shell: the account and its
// lists reloaded (traffic records, orders, invite records), an order
// cancelled after a confirmation or continued in the pending-order dialog,
// an invite code generated, commission moved to the balance. The start-up,
// sign-in, check-in and order flows call the loaders and the account refresh
// directly. Each operation reports to the user itself; the loading and busy
// flags of the shell keep each one single.
//
// It calls the account and the runtime profile, which it is given when made;
// the session and the check-in above call it.
#include "gateway/gateway_records.h"
#include "pages/tovra/account/shell_part_context.h"

#include <QObject>
#include <QStringList>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <qcoro/qcorotask.h>

#include <optional>

namespace tovra::pages::account {

class ShellAccountLists;
class TovraShellAccount;
class TovraShellRuntimeProfile;

// The account's invite codes: its list, then its current code, trimmed,
// blanks and repeats dropped, in the order of first appearance.
QStringList accountInviteCodes(const std::optional<GatewayAccount>& account);
// The account after generating a code: the codes of all three in order (the
// last one current), the invitation and commission figures of the fetched
// account, else the generated one, else the previous one, over the fetched
// account (else the previous, else the generated one).
GatewayAccount mergeInviteAccountSnapshots(const std::optional<GatewayAccount>& previous,
                                           const GatewayAccount& generated,
                                           const std::optional<GatewayAccount>& fetched);
// A transfer amount as typed or given: a finite number above 0, else none.
std::optional<double> commissionTransferAmount(const QVariant& typed);

inline const QString invalidTransferAmountText = QStringLiteral("划转金额必须大于 0");

class ShellAccountActions : public QObject {
    Q_OBJECT
    QML_ANONYMOUS
public:
    ShellAccountActions(ShellPartContext& context, TovraShellAccount& account, TovraShellRuntimeProfile& runtimeProfile,
                        ShellAccountLists& lists);

    // Started on the next turn of the event loop, so the request that asked
    // (a page switch, a button) ends first. The list refreshes are silent
    // (no failure shown) when asked so.
    void startRefreshAccount();
    Q_INVOKABLE void startLoadOrders(bool silent);
    Q_INVOKABLE void startLoadTrafficRecords(bool silent);
    void startLoadInviteRecords();
    // The account page's three lists (invite records, orders, traffic),
    // silently: what a sign-in, a refresh or a fresh account needs.
    void startLoadAccountRecords();
    // An order of the account page's list (a map with its trade number).
    Q_INVOKABLE void startCancelOrder(const QVariant& order);
    Q_INVOKABLE void startContinuePendingOrder(const QVariant& order);
    Q_INVOKABLE void startGenerateInviteCode();
    // The amount as typed (text) or as a number. False (and the text as a
    // toast) for an amount that is not a finite number above 0; nothing is
    // sent then.
    Q_INVOKABLE bool requestTransfer(const QVariant& amount);

    QCoro::Task<void> refreshAccount();
    QCoro::Task<void> loadOrders(bool silent);
    QCoro::Task<void> loadTrafficRecords(bool silent);
    QCoro::Task<void> loadInviteRecords();
    QCoro::Task<void> transferCommission(double amount);
    QCoro::Task<void> generateInviteCode();
    QCoro::Task<void> cancelOrder(GatewayOrder order);
    QCoro::Task<void> continuePendingOrder(GatewayOrder order);

private:
    void later(std::function<QCoro::Task<void>()> work, const QString& title);

    ShellPartContext& context_;
    TovraShellAccount& account_;
    TovraShellRuntimeProfile& runtimeProfile_;
    ShellAccountLists& lists_;
};

} // namespace tovra::pages::account
