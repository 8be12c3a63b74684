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
#include <QStringDecoder>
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
};

// How a request's data goes on the wire: as it stands, or as a string that
// holds its JSON text (the set-up's parameters with the configuration).
enum class CoreDataForm { asIs, asText };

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
    bool isCompleted() const { return transport_.isConnected(); }
    void setServiceCheck(ServiceCheck check) { serviceCheck_ = std::move(check); }

    // The gate every request passes: waits for a connected core, then invokes.
    QCoro::Task<std::optional<ActionResult>> invokeGated(ActionMethod method, Json data,
                                                         std::optional<std::chrono::milliseconds> limit,
                                                         CoreDataForm form = CoreDataForm::asIs);
    QCoro::Task<std::optional<ActionResult>> invoke(ActionMethod method, Json data,
                                                    std::optional<std::chrono::milliseconds> limit,
                                                    CoreDataForm form = CoreDataForm::asIs);
    // Starts the core: "" on success, else the failure text for the user.
    QCoro::Task<QString> preload();
    QCoro::Task<bool> shutdown(bool wait);
    // Shuts the core down and closes the pipe server, at the end of the run;
    // a second call does nothing.
    QCoro::Task<bool> destroy();

    // Taken by value and moved on: a reply may hold a tree of megabytes.
    void handleResult(ActionResult result);
    const QString& coreErrorOutput() const { return coreErrorOutput_; }
    qsizetype pendingCount() const { return qsizetype(pending_.size()); }
    // Resolves when the server listens (tests and start-up).
    QCoro::Task<void> ready();

    static QString makeRequestId(ActionMethod method);
    static QString buildCoreStartErrorMessageHead(const QString& errorText);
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
    // One message as UTF-8 without white space around it, and its length
    // in UTF-16 characters.
    void handleMessage(QByteArray utf8, qsizetype characters);
    void complete(const std::shared_ptr<Pending>& pending, std::optional<ActionResult> value);
    void clearCompleter();
    void armExpiry(Clock::time_point deadline);
    void expireRequests();
    void handleInvokeCrashEvent();
    void onDisconnected();
    void post(ActionMethod method, Json data, CoreDataForm form, const QString& id,
              const std::shared_ptr<Pending>& pending);
    void flushOutbox();
    QCoro::Task<QString> start();
    QCoro::Task<QString> waitForCoreConnection(bool byHelper);
    QCoro::Task<QString> buildCoreStartErrorMessage(QString errorText);
    QCoro::Task<QString> buildCoreConnectionTimeoutMessage(bool byHelper);
    QCoro::Task<QString> windowsDiagnosticDetails();
    void killOwnCore();

    QString pipeName_;
    bool destroyed_ = false;
    HelperClient& helper_;
    Limits limits_;
    IPCCoreTransport transport_;
    ServiceCheck serviceCheck_;
    // Open requests: an entry leaves when its reply comes, its limit runs out
    // or the core goes.
    std::map<QString, std::shared_ptr<Pending>> pending_;
    // Messages on their way out, in the order they were issued: a large one
    // is written out on a worker (a configuration of megabytes took the UI
    // thread a long moment), and nothing behind it overtakes it. Sent while a
    // core is connected.
    struct Outgoing {
        QByteArray bytes;
        bool ready = false;
    };
    std::deque<std::shared_ptr<Outgoing>> outbox_;
    // One timer for all open requests, armed for the earliest limit: a timer
    // per request would cost a timer registration per round trip.
    QTimer expiry_;
    Clock::time_point expiryAt_;
    bool shutdownDone_ = false;
    WakeList shutdownWaiters_;
    WakeList readyWaiters_;
    bool serverReady_ = false;
    QPointer<QProcess> coreProcess_;
    QString coreErrorOutput_;
    QStringDecoder dataDecoder_{QStringDecoder::Utf8};
    // The last frame the decoder read ended in a byte outside ASCII: it may
    // hold the first bytes of a sequence the next frame ends.
    bool decoderMayHoldBytes_ = false;
};

// The process-wide service on the run's pipe name.
CoreService& coreService();

} // namespace tovra
