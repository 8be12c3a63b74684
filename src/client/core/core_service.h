#pragma once

#include "core/ipc_core_transport.h"
#include "core/wake_list.h"
// moc cannot read the enumeration macros; it does not need these.
#ifndef Q_MOC_RUN
#include "enum/enum.h"
#include "helper/helper_client.h"
#include "models/action_result.h"
#endif

#include <QObject>
#include <QPointer>
#include <QProcess>
#include <QTimer>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>
#include <deque>
#include <map>
#include <memory>
#include <optional>

namespace tovra {

// Time limits of the core link (tests shorten them).
struct CoreServiceLimits {
    std::chrono::milliseconds gate{std::chrono::seconds(10)};        // a connected core before a request
    std::chrono::milliseconds reply{std::chrono::seconds(180)};      // a reply, when the request names none
    std::chrono::milliseconds connect{std::chrono::seconds(30)};     // a started core to connect
    std::chrono::milliseconds shutdownWait{std::chrono::seconds(5)}; // shutdown with wait
    // A configuration held back while a started core is initialised: the
    // connect, its 300 ms and "initClash" under its own 15 s.
    std::chrono::milliseconds initHold{std::chrono::seconds(50)};
};

// How a request's data goes on the wire: as it stands, or as a string that
// holds its JSON text (the set-up's parameters with the configuration).
enum class CoreDataForm { asIs, asText };

// What completes a request's data on the worker that writes its message out:
// a long text (a configuration of megabytes) turned into the JSON string it
// goes as, which took the UI thread a long moment. The message keeps its
// place among the requests all the same.
using CoreDataFill = std::function<void(Json& data)>;

// The client's one link to the proxy core: owns the pipe transport, matches
// requests with replies under their time limits, tells replies from events,
// starts the core (through the helper service when it answers, else as its
// own child) and shuts it down.
class CoreService : public QObject {
    Q_OBJECT
public:
    using Limits = CoreServiceLimits;
    // The helper service's state for the failure diagnostics, none when
    // there is no service control.
    using ServiceCheck = std::function<QCoro::Task<std::optional<WindowsHelperServiceStatus>>()>;

    CoreService(QString pipeName, HelperClient& helper, Limits limits = {}, QuorLib& lib = quorLib(),
                QObject* parent = nullptr);
    ~CoreService() override;

    IPCCoreTransport& transport() { return transport_; }
    // Held by whoever starts a core and then initialises it: while any hold
    // lives, a configuration ("setupConfig", "updateConfig") waits at the
    // gate, even when the pipe is connected. A core that has not run
    // "initClash" yet cannot take one, and a configuration issued meanwhile
    // (the shell restoring its cached profile as the run starts) would
    // otherwise overtake the init on the pipe. Dropping the last copy
    // releases the waiters.
    std::shared_ptr<void> holdConfiguration();
    bool isCompleted() const { return transport_.isConnected(); }
    void setServiceCheck(ServiceCheck check) { serviceCheck_ = std::move(check); }

    // The gate every request passes: waits for a connected core, then invokes.
    QCoro::Task<std::optional<ActionResult>> invokeGated(ActionMethod method, Json data,
                                                         std::optional<std::chrono::milliseconds> limit,
                                                         CoreDataForm form = CoreDataForm::asIs,
                                                         CoreDataFill fill = {});
    QCoro::Task<std::optional<ActionResult>> invoke(ActionMethod method, Json data,
                                                    std::optional<std::chrono::milliseconds> limit,
                                                    CoreDataForm form = CoreDataForm::asIs, CoreDataFill fill = {});
    // Starts the core: "" on success, else the failure text for the user.
    QCoro::Task<QString> preload();
    QCoro::Task<bool> shutdown(bool wait);
    // Shuts the core down and closes the pipe server, at the end of the run;
    // a second call only waits for the first to end.
    QCoro::Task<bool> destroy();

    // Taken by value and moved on: a reply may hold a tree of megabytes.
    void handleResult(ActionResult result);
    const QString& coreErrorOutput() const { return coreErrorOutput_; }
    qsizetype pendingCount() const { return qsizetype(pending_.size()); }
    // How often the core's link has dropped in this run: a request that
    // ended without a reply while it grew ended because the core went, not
    // because its limit ran out.
    quint64 disconnections() const { return disconnections_; }
    // Resolves when the server listens, or could not start (tests and
    // start-up).
    QCoro::Task<void> ready();

    static QString makeRequestId(ActionMethod method);
    static QString buildCoreStartErrorMessageHead(const QString& errorText);
    // The user's text when the pipe server could not start (no core can
    // connect then), with the bridge's reason.
    static QString buildPipeServerFailureMessage(const QString& failure);
    static QString tail(const QString& text);
    static QString appendDiagnosticLine(const QString& tail, const QString& line);

private:
    using Clock = std::chrono::steady_clock;
    struct Pending {
        std::optional<ActionResult> value;
        bool completed = false;
        Clock::time_point deadline;
        WakeList waiters;
    };

    QCoro::Task<void> initServer();
    void onData(const QByteArray& payload);
    void complete(const std::shared_ptr<Pending>& pending, std::optional<ActionResult> value);
    void clearCompleter();
    void armExpiry(Clock::time_point deadline);
    void expireRequests();
    void handleInvokeCrashEvent();
    void onDisconnected();
    void post(ActionMethod method, Json data, CoreDataForm form, CoreDataFill fill, const QString& id,
              const std::shared_ptr<Pending>& pending);
    void flushOutbox();
    QCoro::Task<QString> start();
    QCoro::Task<QString> waitForCoreConnection(bool byHelper);
    QCoro::Task<QString> buildCoreStartErrorMessage(QString errorText);
    QCoro::Task<QString> buildCoreConnectionTimeoutMessage(bool byHelper);
    QCoro::Task<QString> windowsDiagnosticDetails();
    void killOwnCore();

    // Whether the method carries a configuration the core must be
    // initialised for.
    static bool isConfiguration(ActionMethod method);
    QCoro::Task<bool> waitConfigurationReleased(ActionMethod method);

    QString pipeName_;
    bool destroyed_ = false;
    // The end of the run is done: the core ended and the pipe server closed.
    bool destroyDone_ = false;
    WakeList destroyWaiters_;
    int configurationHolds_ = 0;
    WakeList configurationWaiters_;
    HelperClient& helper_;
    Limits limits_;
    IPCCoreTransport transport_;
    ServiceCheck serviceCheck_;
    // Open requests: an entry leaves when its reply comes, its limit runs out
    // or the core goes.
    std::map<QString, std::shared_ptr<Pending>> pending_;
    quint64 disconnections_ = 0;
    // Messages on their way out, in the order they were issued: a large one
    // is written out on a worker (a configuration of megabytes took the UI
    // thread a long moment), and nothing behind it overtakes it. Sent while a
    // core is connected.
    struct Outgoing {
        QByteArray bytes;
        bool ready = false;
    };
    std::deque<std::shared_ptr<Outgoing>> outbox_;
    bool sendingOnWorker_ = false;
    // One timer for all open requests, armed for the earliest limit: a timer
    // per request would cost a timer registration per round trip.
    QTimer expiry_;
    Clock::time_point expiryAt_;
    bool shutdownDone_ = false;
    WakeList shutdownWaiters_;
    WakeList readyWaiters_;
    bool serverReady_ = false;
    QString serverFailure_; // why the pipe server did not start
    QPointer<QProcess> coreProcess_;
    QString coreErrorOutput_;
};

// The process-wide service on the run's pipe name.
CoreService& coreService();

} // namespace tovra
