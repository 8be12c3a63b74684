#pragma once
// The shell's start-up data and core-failure notices: the client settings
// (cached, then the gateway's), the registration settings, the full refresh
// of the refresh buttons, the data the current page or a fresh sign-in
// needs, and the dialog of a failed core start.
#include "gateway/gateway_client_config.h"
#include "gateway/gateway_records.h"

#include <QObject>
#include <QString>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <qcoro/qcorotask.h>

namespace tovra::pages::account {

class TovraShellState;

class TovraShellClientData : public QObject {
    Q_OBJECT
    QML_ANONYMOUS

    Q_PROPERTY(QVariantMap clientConfig READ clientConfig NOTIFY clientConfigChanged)
    Q_PROPERTY(bool clientDataRefreshing READ clientDataRefreshing NOTIFY clientDataRefreshingChanged)

public:
    explicit TovraShellClientData(TovraShellState& shell);

    // Start-up: the cached client settings, then the live ones; the
    // registration settings; the core-failure listener, and a failure from
    // before the shell existed. None is awaited.
    void preloadStartupClientConfig();
    void refreshAuthConfig();
    void listenForCoreFailures();
    // Tear-down: no more core-failure notices.
    void stopListening();

    // The cached client settings, taken (also for the error texts) while the
    // view is mounted; loadClientConfig does the same with the gateway's.
    QCoro::Task<void> restoreCachedClientConfig();
    // The client settings (forced past the caches with forceRefresh).
    QCoro::Task<void> loadClientConfig(bool forceRefresh = false);
    // The registration settings loaded and told (authConfigLoaded; the
    // session shows them); a failure keeps the shown ones, silently.
    QCoro::Task<void> refreshAuthConfigNow();
    // The refresh button of the store, account and settings pages: the
    // client and registration settings, and when signed in the account, its
    // lists, the notices and the runtime profile. Unless silent, it says how
    // it went. One at a time.
    Q_INVOKABLE void refreshClientData(bool silent = false);
    QCoro::Task<void> runClientDataRefresh(bool silent);
    // The current page's data (and the announcement pop-up with checkPopup).
    void warmCurrentPageData(bool checkPopup);
    // After a sign-in: the gateways, the lists and (a little later) the
    // notices with the announcement check.
    void warmSecondaryDataAfterLogin();

    // The pending core-start failure in a dialog that must be confirmed;
    // afterwards the failure counts as seen.
    QCoro::Task<void> showWindowsCoreFailure();
    bool coreFailureShowing() const { return coreFailureShowing_; }
    // A core-start failure waits to be shown (a text that is not blank).
    static bool coreFailurePending();
    // A failure from before the shell existed, or one the announcement
    // check found waiting: its dialog.
    void maybeShowWindowsCoreFailure();

    QVariantMap clientConfig() const;
    bool clientDataRefreshing() const { return refreshing_; }
    const GatewayClientConfig& config() const { return config_; }

Q_SIGNALS:
    void clientConfigChanged();
    // The registration settings as loaded, for the session above this part.
    void authConfigLoaded(GatewayAuthConfig config);
    void clientDataRefreshingChanged();

private:
    // A core start failed: the notice, after the next frame.
    void handleWindowsCoreStartFailure();
    QCoro::Task<void> preloadClientConfigs();
    QCoro::Task<void> warmSecondaryDataAfterLoginAsync();

    void setConfig(GatewayClientConfig config);
    void setRefreshing(bool refreshing);

    TovraShellState& shell_;
    GatewayClientConfig config_;
    bool refreshing_ = false;
    bool coreFailureShowing_ = false;
    QMetaObject::Connection coreFailureListener_;
};

} // namespace tovra::pages::account
