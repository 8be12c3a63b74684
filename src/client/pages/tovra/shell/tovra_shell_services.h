#pragma once
// What the shell's state reaches outside the shell: the gateway client, the
// session store, and the steps of a sign-out that belong to the core link and
// the application state (the runtime configuration in memory and its cache,
// the proxy, the current profile). The run makes one for its cells and hands
// it to the QML engine; a test makes one with stand-ins:
//
//   TovraShellServices services = TovraShellServices::forRun(cells, gatewayClient(), sessions);
//   provideSingleton(engine, services);
//   // QML: TovraShellState { services: TovraShellServices }
#include "views/qml_singleton.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <qcoro/qcorotask.h>

#include <functional>

namespace tovra {
class GatewayClient;
class StateContainer;
} // namespace tovra

namespace tovra::shell {

class TovraSessionStore;

class TovraShellServices : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    // `gateway` and `sessions` must outlive this object. The hooks start
    // empty (a sign-out then skips them); forRun fills them.
    TovraShellServices(GatewayClient& gateway, TovraSessionStore& sessions, QObject* parent = nullptr);

    // The hooks on the run's cells and the process-wide runtime
    // configuration; `cells` must outlive this object.
    static void connectToRun(TovraShellServices& services, StateContainer& cells);

    static TovraShellServices* create(QQmlEngine* engine, QJSEngine*)
    {
        return providedSingleton<TovraShellServices>(engine);
    }

    GatewayClient& gateway() const { return gateway_; }
    TovraSessionStore& sessions() const { return sessions_; }

    // The local time in milliseconds since the epoch (the resume sync's
    // spacing).
    std::function<qint64()> nowMs;
    // Sign-out, in this order: the runtime configuration in memory, its
    // cache file, the proxy stopped, no current profile.
    std::function<void()> clearRuntimeConfig;
    std::function<void()> clearRuntimeCache;
    std::function<QCoro::Task<void>()> stopProxy;
    std::function<void()> clearCurrentProfileId;
    // Old runtime-profile files overwritten with the placeholder at start-up.
    std::function<void()> scrubLegacyProfileFiles;

private:
    GatewayClient& gateway_;
    TovraSessionStore& sessions_;
};

} // namespace tovra::shell
