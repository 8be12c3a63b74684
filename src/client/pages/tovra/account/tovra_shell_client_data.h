#pragma once
// The shell's start-up data and core-failure notices: the client settings
// (cached, then the gateway's), the registration settings, and the dialog of
// a failed core start.
//
// The bottom of the shell's parts: it calls none of them. What the parts
// above want to hear is a signal: the registration settings loaded (the
// session shows them), a core failure seen (the announcements may follow).
#include "gateway/gateway_client_config.h"
#include "gateway/gateway_records.h"
#include "pages/tovra/account/shell_part_context.h"

#include <QObject>
#include <QString>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <qcoro/qcorotask.h>

namespace tovra::pages::account {

class TovraShellClientData : public QObject {
    Q_OBJECT
    QML_ANONYMOUS

    Q_PROPERTY(QVariantMap clientConfig READ clientConfig NOTIFY clientConfigChanged)

public:
    explicit TovraShellClientData(ShellPartContext& context);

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
    const GatewayClientConfig& config() const { return config_; }

Q_SIGNALS:
    void clientConfigChanged();
    // The registration settings as loaded, for the session above this part.
    void authConfigLoaded(GatewayAuthConfig config);
    // The core-failure dialog was confirmed while the view is up: what it
    // held back may show now.
    void coreFailureSeen();

private:
    // A core start failed: the notice, after the next frame.
    void handleWindowsCoreStartFailure();
    QCoro::Task<void> preloadClientConfigs();

    void setConfig(GatewayClientConfig config);

    ShellPartContext& context_;
    GatewayClientConfig config_;
    bool coreFailureShowing_ = false;
    QMetaObject::Connection coreFailureListener_;
};

} // namespace tovra::pages::account
