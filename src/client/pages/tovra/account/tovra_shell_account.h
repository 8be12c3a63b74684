#pragma once
// The shell's account: the one fetch with its fallbacks (subscription,
// runtime profile, stored snapshot), the snapshot kept between runs, and the
// daily check-in's stored day (its values are the home page's).
//
// It calls the runtime profile (whose usage completes an account), which it
// is given when made; the parts above it (account actions, session, TUN,
// check-in) call it. A shown account's e-mail it tells with a signal.
#include "gateway/gateway_records.h"
#include "pages/tovra/account/shell_part_context.h"

#include <QObject>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <qcoro/qcorotask.h>

#include <optional>

namespace tovra::pages::account {

class ShellCheckInData;
class TovraShellRuntimeProfile;

class TovraShellAccount : public QObject {
    Q_OBJECT
    QML_ANONYMOUS

    Q_PROPERTY(QVariant account READ account NOTIFY accountChanged)
    Q_PROPERTY(bool homeAccountLoading READ homeAccountLoading NOTIFY homeAccountLoadingChanged)
    Q_PROPERTY(bool accountLoading READ accountLoading NOTIFY accountLoadingChanged)

public:
    TovraShellAccount(ShellPartContext& context, TovraShellRuntimeProfile& runtimeProfile,
                      ShellCheckInData& checkInData);

    // The one account fetch: the account completed from the subscription,
    // then the subscription alone, then the usage of a fresh runtime
    // profile, then the stored snapshot with a plan; an expired session is
    // refreshed once. Fails only when all of them fail. Every account it
    // fetched is stored as the snapshot.
    QCoro::Task<GatewayAccount> fetchAccount(GatewaySession session);
    QCoro::Task<GatewayAccount> fetchAccountOnce(GatewaySession session);
    QCoro::Task<GatewayAccount> completeAccountWithSubscriptionSnapshot(GatewaySession session, GatewayAccount account);
    // The usage of the current runtime profile, else of the cached one
    // (which then becomes current), over `base`.
    QCoro::Task<std::optional<GatewayAccount>> runtimeAccountSnapshot(std::optional<GatewayAccount> base);
    std::optional<GatewayAccount> loadCachedAccountSnapshot();
    // Throws when the preferences cannot be written.
    void saveCachedAccountSnapshot(const GatewayAccount& account);

    // Whether the user checked in today (the stored check-in date).
    bool isCheckInDoneToday(const GatewaySession& session, const std::optional<QString>& email);
    // The account's check-in is stored for today (and shown as done).
    void markCheckInDoneToday(const GatewaySession& session, const std::optional<QString>& email);

    QVariant account() const;
    // Signed in, and no account known yet: the home page shows it loading.
    bool homeAccountLoading() const { return homeAccountLoading_; }
    bool accountLoading() const { return accountLoading_; }

    // The account shown (none when signed out or not known yet).
    const std::optional<GatewayAccount>& current() const { return account_; }
    // Shows a fetched account, and tells its e-mail when it has one (the
    // session shows it). Only while the view is mounted, as every shown
    // value.
    void showAccount(const GatewayAccount& account);
    void setCurrent(std::optional<GatewayAccount> account);
    void setAccountLoading(bool loading);
    // The session shown changed: whether the home page waits for an account.
    void recheckHomeAccountLoading();

Q_SIGNALS:
    void accountChanged();
    // A shown account's e-mail, for the session above this part.
    void emailKnown(std::optional<QString> email);
    void homeAccountLoadingChanged();
    void accountLoadingChanged();

private:
    // The subscription's account over the snapshot when it holds a plan,
    // stored as the snapshot.
    GatewayAccount storeSubscriptionAccount(const GatewaySubscription& subscription);

    ShellPartContext& context_;
    TovraShellRuntimeProfile& runtimeProfile_;
    ShellCheckInData& checkInData_;
    std::optional<GatewayAccount> account_;
    bool accountLoading_ = false;
    bool homeAccountLoading_ = false;
};

} // namespace tovra::pages::account
