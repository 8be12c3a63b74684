/*
 * Runs the core link around three pieces of shared state: a map of open requests by id, an outbox
 * that fixes sending order, and a set of wake lists on which coroutines sleep. A request passes
 * the gate, enters the map, is encoded into its outbox slot and is sent once a core is connected.
 * An incoming message is decoded and then matched by id, where an empty id marks an event. A
 * reply, an expired limit or a dropped link completes the entry and wakes its caller, without a
 * value in the last two cases. Starting a core needs the pipe server settled first, then tries the
 * helper service and falls back to a child process. Coroutines can outlive the service, so they
 * hold a QPointer to it across their waits.
 */
#include "core/core_service.h"

#include "common/app_path.h"
#include "common/core_log.h"
#include "common/utils.h"
#include "core/core_event_manager.h"
#include "core/core_json.h"
#include "helper/windows.h"
#include "models/action.h"

#include <QDateTime>
#include <QFutureWatcher>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTimer>

#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcoroprocess.h>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace tovra {

namespace {

// Both limits count QString characters and keep the end of a text, where the latest output stands.
constexpr qsizetype errorOutputLimit = 1200;
constexpr qsizetype tailLimit = 500;
// Argument texts from this size on are written out on a worker.
constexpr std::size_t backgroundEncodeThreshold = 256 * 1024;

// A long text, alone or as a member: escaping it is what takes the time.
bool holdsLongText(const Json& data)
{
    // The size is that of the UTF-8 bytes, and the limit itself counts as long: 262144 bytes is
    // long, 262143 is not.
    const auto isLong = [](const Json& value) {
        return value.is_string() && value.get_ref<const std::string&>().size() >= backgroundEncodeThreshold;
    };
    if (isLong(data))
        return true;
    // Iterating a JSON object yields its member values. Strings nested deeper than one level are
    // not looked at, which keeps this test cheap on the UI thread.
    return data.is_object() && std::any_of(data.begin(), data.end(), isLong);
}

// Works on its arguments alone, which lets post call it on the UI thread or on a worker. With
// asText the data is dumped twice, first by itself and then as a string inside the action, so
// {"a":1} goes out as "{\"a\":1}".
QByteArray encodeAction(ActionMethod method, Json data, CoreDataForm form, const QString& id)
{
    if (form == CoreDataForm::asText)
        data = data.dump();
    return QByteArray::fromStdString(toJson(Action{method, std::move(data), id}).dump());
}

} // namespace

// transport_ is built from the member pipeName_, not from the moved-from parameter, so pipeName_
// must stay declared before transport_ in the class.
CoreService::CoreService(QString pipeName, HelperClient& helper, Limits limits, QuorLib& lib, QObject* parent)
    : QObject(parent), pipeName_(std::move(pipeName)), helper_(helper), limits_(limits), transport_(pipeName_, lib)
{
    expiry_.setSingleShot(true);
    // A coarse timer may be off by 5 percent, which on a 180 s limit is 9 s.
    expiry_.setTimerType(Qt::PreciseTimer);
    connect(&expiry_, &QTimer::timeout, this, &CoreService::expireRequests);
    // Messages issued before a core connects stay in the outbox, and this signal is what sends
    // them.
    connect(&transport_, &IPCCoreTransport::connectedChanged, this, &CoreService::flushOutbox);
    initServer();
}

CoreService::~CoreService()
{
    // Requests still open then end without a value. invoke touches just its own entry after its
    // wait, not the service, so it can finish even when the service is gone.
    killOwnCore();
    clearCompleter();
}

QCoro::Task<void> CoreService::initServer()
{
    // Turns null when the service is deleted during a co_await, so a member may be touched after a
    // suspension only once this has been tested again.
    QPointer self{this};
    try {
        auto pendingInit = transport_.init();
        co_await pendingInit;
    } catch (const std::exception& e) {
        // Logged by the transport; kept, so that a start says why at once
        // instead of waiting for a core that cannot connect.
        if (self) {
            // A non-empty text is what marks the failure: ready and start both test it, and both
            // are woken here just as on success.
            serverFailure_ = QString::fromUtf8(e.what());
            readyWaiters_.wakeAll();
        }
        co_return;
    }
    if (!self)
        co_return;
    transport_.onDisconnected = [this] { onDisconnected(); };
    serverReady_ = true;
    readyWaiters_.wakeAll();
    transport_.dataStream().listen([this](const QByteArray& payload) { onData(payload); });
}

// Tests the state before it sleeps and again after each wake, so a call made after the server has
// settled returns at once.
QCoro::Task<void> CoreService::ready()
{
    QPointer self{this};
    while (self && !serverReady_ && serverFailure_.isEmpty()) {
        auto pendingWait = readyWaiters_.wait(std::chrono::milliseconds(-1));
        co_await std::move(pendingWait);
    }
}

// The lambda takes its values as parameters, not captures: parameters are copied into the
// coroutine frame, while captures would die with the temporary lambda at the first suspension.
// Each payload has its own coroutine, so a long one may be handled after a short one that arrived
// later.
void CoreService::onData(const QByteArray& payload)
{
    // Kept in bytes: a reply of megabytes turned into a string and back took
    // the UI thread a long moment. A long one is checked and read on a worker.
    [](QPointer<CoreService> self, QByteArray utf8) -> QCoro::Task<void> {
        try {
            auto decoding = decodeCoreMessage(std::move(utf8));
            ActionResult result = co_await std::move(decoding);
            if (self)
                self->handleResult(std::move(result));
        } catch (const std::exception& e) {
            coreLog(u"Failed to parse transport data: "_s + QString::fromUtf8(e.what()), LogLevel::error);
        }
    }(this, payload);
}

// A result without an id, or with an id that is neither empty nor open, is dropped silently. The
// latter is the fate of a reply that comes after its request has expired.
void CoreService::handleResult(ActionResult result)
{
    std::shared_ptr<Pending> pending;
    if (result.id) {
        if (auto it = pending_.find(*result.id); it != pending_.end())
            pending = it->second;
    }
    if (result.id && result.id->isEmpty()) {
        // Taking the data out of the result is allowed only when no entry waits for it, since
        // complete would otherwise hand on an emptied result. An error stays within this event.
        try {
            // Nobody else reads an event's data: it moves on, not copied.
            coreEventManager().sendEvent(pending ? fromJson<CoreEvent>(result.data)
                                                 : fromJsonTakingData<CoreEvent>(result.data));
        } catch (const std::exception& e) {
            coreLog(u"Failed to parse transport data: "_s + QString::fromUtf8(e.what()), LogLevel::error);
        }
    }
    if (pending && !pending->completed) {
        // The id is read here, before the result that holds it is moved away.
        pending_.erase(*result.id);
        complete(pending, std::move(result));
    }
}

// The first outcome wins and later ones are ignored. The value and the flag are set before the
// wake, so a resumed caller finds both. Removing the entry from pending_ is left to the callers.
void CoreService::complete(const std::shared_ptr<Pending>& pending, std::optional<ActionResult> value)
{
    if (pending->completed)
        return;
    pending->completed = true;
    pending->value = std::move(value);
    pending->waiters.wakeAll();
}

void CoreService::clearCompleter()
{
    // The map is emptied before anyone is woken, so a request issued by a woken caller lands in
    // the new map and is neither ended here nor able to disturb the loop.
    auto open = std::exchange(pending_, {});
    for (auto& [id, pending] : open)
        complete(pending, std::nullopt);
}

// Moves the timer only to an earlier time. With 180 s armed, a request limited to 5 s restarts it
// at 5 s, and expireRequests then arms it for the rest. A reply does not stop the timer; it may
// fire and find nothing due.
void CoreService::armExpiry(Clock::time_point deadline)
{
    if (expiry_.isActive() && expiryAt_ <= deadline)
        return;
    expiryAt_ = deadline;
    // Rounded up so that the timer does not aim before the deadline: 1.2 ms left becomes 2 ms.
    expiry_.start(std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()));
}

void CoreService::expireRequests()
{
    const auto now = Clock::now();
    std::optional<Clock::time_point> next;
    // Expired entries are gathered first and completed after the loop, because a woken caller may
    // change pending_ while it is being walked.
    std::vector<std::shared_ptr<Pending>> expired;
    for (auto it = pending_.begin(); it != pending_.end();) {
        if (it->second->deadline <= now) {
            expired.push_back(std::move(it->second));
            it = pending_.erase(it);
            continue;
        }
        // The maximum stands in for "none yet", so the first remaining entry sets the value and
        // later ones can only lower it.
        next = std::min(next.value_or(Clock::time_point::max()), it->second->deadline);
        ++it;
    }
    for (auto& pending : expired)
        complete(pending, std::nullopt);
    if (next)
        armExpiry(*next);
}

void CoreService::handleInvokeCrashEvent()
{
    coreEventManager().sendEvent(CoreEvent{CoreEventType::crash, Json("core done")});
}

void CoreService::onDisconnected()
{
    // Counted before the requests are ended, so that a caller woken by clearCompleter already sees
    // the higher number and can tell a lost core from an expired limit.
    ++disconnections_;
    clearCompleter();
    handleInvokeCrashEvent();
    // Releases a shutdown that waits for the link to drop. shutdown sets the flag back to false at
    // its start.
    if (!shutdownDone_) {
        shutdownDone_ = true;
        shutdownWaiters_.wakeAll();
    }
}

// The handle owns a null pointer, yet its deleter still runs when the last copy goes. It therefore
// tests false as a bool although it holds. With two separate holds the count is 2, and the waiters
// wake only when it reaches 0. The QPointer lets a handle outlive the service.
std::shared_ptr<void> CoreService::holdConfiguration()
{
    ++configurationHolds_;
    return std::shared_ptr<void>(nullptr, [self = QPointer<CoreService>(this)](void*) {
        if (self && --self->configurationHolds_ == 0)
            self->configurationWaiters_.wakeAll();
    });
}

bool CoreService::isConfiguration(ActionMethod method)
{
    return method == ActionMethod::setupConfig || method == ActionMethod::updateConfig;
}

QCoro::Task<bool> CoreService::waitConfigurationReleased(ActionMethod method)
{
    QPointer self{this};
    // Fixed once for the whole wait: when a hold ends after 20 s and a new one is taken before the
    // waiter resumes, 30 s of the default 50 s remain.
    const auto until = Clock::now() + limits_.initHold;
    while (self && configurationHolds_ > 0) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(until - Clock::now());
        if (left <= std::chrono::milliseconds(0)) {
            coreLog(u"Invoke pre "_s + enumQText(method) + u" timeout "_s
                        + u"the core's initialisation did not end within %1 ms"_s.arg(limits_.initHold.count()),
                    LogLevel::error);
            co_return false;
        }
        auto waiting = configurationWaiters_.wait(left);
        co_await std::move(waiting);
    }
    // False when the service is gone, just as on a timeout; invokeGated gives up in both cases.
    co_return bool(self);
}

// The reply limit starts only in invoke, after the gate. With the defaults a configuration may
// thus take about 10 + 50 + 180 = 240 s in all before it ends without a value.
QCoro::Task<std::optional<ActionResult>> CoreService::invokeGated(ActionMethod method, Json data,
                                                                  std::optional<std::chrono::milliseconds> limit,
                                                                  CoreDataForm form, CoreDataFill fill)
{
    QPointer self{this};
    auto pendingWaitConnected = transport_.waitConnected(limits_.gate);
    const bool connected = co_await pendingWaitConnected;
    if (!self)
        co_return std::nullopt;
    if (!connected) {
        coreLog(u"Invoke pre "_s + enumQText(method) + u" timeout "_s
                    + u"no core connected within %1 ms"_s.arg(limits_.gate.count()),
                LogLevel::error);
        co_return std::nullopt;
    }
    if (isConfiguration(method) && configurationHolds_ > 0) {
        auto releasing = waitConfigurationReleased(method);
        const bool released = co_await std::move(releasing);
        if (!self || !released)
            co_return std::nullopt;
    }
    auto pendingInvoke = invoke(method, std::move(data), limit, form, std::move(fill));
    co_return co_await pendingInvoke;
}

// Does not wait for a connection: without a core the message stays in the outbox while its limit
// already runs. An empty result means that no reply came, whatever the reason.
QCoro::Task<std::optional<ActionResult>> CoreService::invoke(ActionMethod method, Json data,
                                                             std::optional<std::chrono::milliseconds> limit,
                                                             CoreDataForm form, CoreDataFill fill)
{
    const QString id = makeRequestId(method);
    auto pending = std::make_shared<Pending>();
    pending->deadline = Clock::now() + limit.value_or(limits_.reply);
    // Entered before post, so that the entry exists by the time a reply, or a failure to encode,
    // looks for it.
    pending_[id] = pending;
    armExpiry(pending->deadline);
    post(method, std::move(data), form, std::move(fill), id, pending);

    // Ended by the reply, the limit (expireRequests) or a disconnection; a
    // reply after the limit finds no entry and reaches nobody.
    if (!pending->completed) {
        auto pendingWait = pending->waiters.wait(std::chrono::milliseconds(-1));
        co_await std::move(pendingWait);
    }
    // Nobody else reads a completed entry.
    co_return std::move(pending->value);
}

// The outbox slot is taken before any encoding starts, which is what keeps the order of issue. A
// fill always goes to the worker, however short the data, since its cost is not known here.
void CoreService::post(ActionMethod method, Json data, CoreDataForm form, CoreDataFill fill, const QString& id,
                       const std::shared_ptr<Pending>& pending)
{
    auto message = std::make_shared<Outgoing>();
    outbox_.push_back(message);
    if (!fill && !holdsLongText(data)) {
        message->bytes = encodeAction(method, std::move(data), form, id);
        message->ready = true;
        flushOutbox();
        return;
    }
    // Plain callbacks rather than a coroutine: the worker's lambda owns its
    // action outright.
    auto* watcher = new QFutureWatcher<QByteArray>(this);
    // Connected before setFuture, so that a future that ends quickly is not missed. The watcher is
    // a child of the service, and the service is the context of the connection, so this does not
    // run after the service is deleted.
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, message, pending, method, id] {
        message->bytes = watcher->result();
        message->ready = true;
        watcher->deleteLater();
        if (message->bytes.isEmpty()) {
            coreLog(u"Invoke "_s + enumQText(method) + u" could not be written out"_s, LogLevel::error);
            // The request may have expired meanwhile; the erase then finds nothing and complete
            // returns early. The empty message stays queued and ready, and flushOutbox skips it,
            // so it does not block those behind it.
            pending_.erase(id);
            complete(pending, std::nullopt);
        }
        flushOutbox();
    });
    // The lambda captures no service state, as it runs on another thread. An exception becomes an
    // empty array, which cannot be mistaken for an encoded action, because that is never empty.
    watcher->setFuture(QtConcurrent::run([method, data = std::move(data), form, fill = std::move(fill), id]() mutable {
        try {
            if (fill)
                fill(data);
            return encodeAction(method, std::move(data), form, id);
        } catch (const std::exception&) {
            return QByteArray();
        }
    }));
}

// Looks only at the front. If a long message A is still being encoded and a short B behind it is
// ready, nothing goes out; once A is ready, both are sent in order. It is called again whenever
// one of its conditions may have changed: a message became ready, the connection changed, or a
// worker finished sending.
void CoreService::flushOutbox()
{
    while (!sendingOnWorker_ && !outbox_.empty() && outbox_.front()->ready && transport_.isConnected()) {
        const std::shared_ptr<Outgoing> message = outbox_.front();
        outbox_.pop_front();
        if (message->bytes.isEmpty())
            continue;
        if (std::size_t(message->bytes.size()) < backgroundEncodeThreshold) {
            transport_.send(message->bytes);
            continue;
        }
        // A long one goes out from a worker; what follows waits for it.
        sendingOnWorker_ = true;
        auto* watcher = new QFutureWatcher<QString>(this);
        // An empty string means success. A failure is only logged here: the request keeps its
        // entry until a reply, its limit or a disconnection ends it.
        connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher] {
            const QString failure = watcher->result();
            watcher->deleteLater();
            if (!failure.isEmpty())
                coreLog(u"IPC error: "_s + failure, LogLevel::error);
            sendingOnWorker_ = false;
            flushOutbox();
        });
        watcher->setFuture(transport_.sendOnWorker(message->bytes));
    }
}

// Gives the method's text, '#', the microseconds since the epoch and eight letters from a to z.
// The letters keep apart two requests made in the same microsecond. The '#' alone ensures that an
// id is never empty, which would mark the reply as an event.
QString CoreService::makeRequestId(ActionMethod method)
{
    const auto micros =
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::system_clock::now().time_since_epoch())
            .count();
    QString letters(8, u'a');
    for (auto& c : letters)
        c = QChar(u'a' + QRandomGenerator::global()->bounded(26));
    return enumQText(method) + u'#' + QString::number(micros) + letters;
}

QCoro::Task<QString> CoreService::preload() { return start(); }

// An empty result also covers the service being deleted on the way, so it does not by itself prove
// that a core runs.
QCoro::Task<QString> CoreService::start()
{
    QPointer self{this};
    // coreProcess_ is set only for a core started as a child process; one launched by the helper
    // does not lead to this shutdown.
    if (coreProcess_) {
        auto pendingShutdown = shutdown(false);
        co_await pendingShutdown;
    }
    if (!self)
        co_return QString();
    if (!serverReady_ && serverFailure_.isEmpty()) {
        // Bounded by the connect limit. If the server has not settled by then, the start goes on,
        // since only a known failure stops it.
        auto settling = readyWaiters_.wait(limits_.connect);
        co_await std::move(settling);
        if (!self)
            co_return QString();
    }
    if (!serverFailure_.isEmpty()) {
        coreLog(u"Core not started: its pipe server could not start: "_s + serverFailure_, LogLevel::error);
        co_return buildPipeServerFailureMessage(serverFailure_);
    }

    const QString corePath = appPath().corePath();
    if (!QFileInfo::exists(corePath)) {
        handleInvokeCrashEvent();
        co_return u"核心文件不存在，可能被安全软件隔离，或安装包解压不完整。\n\n缺失文件："_s + corePath
            + u"\n\n请重新安装/解压客户端；如果安全软件有拦截记录，请恢复并允许 tovraCore.exe。"_s;
    }

    auto pinging = helper_.pingHelper();
    const bool helperAnswers = co_await pinging;
    if (helperAnswers) {
        if (!self)
            co_return QString();
        auto starting = helper_.startCoreByHelper(pipeName_);
        const bool helperStarted = co_await starting;
        if (!self)
            co_return QString();
        if (helperStarted) {
            auto pendingWaitForCoreConnection = waitForCoreConnection(true);
            const QString failure = co_await pendingWaitForCoreConnection;
            if (!self || failure.isEmpty())
                co_return QString();
            // The helper's core is stopped before a child is started, so that two cores do not
            // compete for the same pipe name. The connection wait starts afresh for the child, so
            // with the default limits both attempts may take 30 s each.
            auto pendingStopCoreByHelper = helper_.stopCoreByHelper();
            co_await pendingStopCoreByHelper;
            if (!self)
                co_return QString();
            coreLog(u"Helper launched core but IPC did not connect: "_s + failure, LogLevel::warning);
        }
    }
    if (!self)
        co_return QString();

    // Cleared here so that the diagnostics quote this process and not an earlier one.
    coreErrorOutput_.clear();
    auto* process = new QProcess(this);
    process->setProgram(corePath);
    process->setArguments({pipeName_});
    // QProcess would otherwise hold all unread standard output in memory for as long as the core
    // runs.
    process->setStandardOutputFile(QProcess::nullDevice());
    connect(process, &QProcess::readyReadStandardError, this, [this, process] {
        const QString chunk = QString::fromUtf8(process->readAllStandardError());
        if (chunk.isEmpty())
            return;
        coreErrorOutput_ = appendDiagnosticLine(coreErrorOutput_, chunk);
        coreLog(chunk, LogLevel::warning);
    });
    // Deleting the process also nulls coreProcess_, as that is a QPointer.
    connect(process, &QProcess::finished, process, &QObject::deleteLater);
    coreProcess_ = process;
    process->start();
    auto watched = qCoro(process);
    auto waitingForStart = watched.waitForStarted();
    const bool started = co_await waitingForStart;
    if (!self)
        co_return QString();
    // QProcess does not emit finished when a start fails, so the deletion connected above would
    // not happen and is asked for here. The error text is read first.
    if (!started) {
        const QString error = process->errorString();
        coreProcess_ = nullptr;
        process->deleteLater();
        coreLog(u"Failed to start core process: "_s + error, LogLevel::error);
        handleInvokeCrashEvent();
        auto pendingBuildCoreStartErrorMessage = buildCoreStartErrorMessage(error);
        co_return co_await pendingBuildCoreStartErrorMessage;
    }
    // A child that misses the limit is not killed here; it stays in coreProcess_, and the next
    // start shuts it down.
    auto waitingAsOwnChild = waitForCoreConnection(false);
    co_return co_await waitingAsOwnChild;
}

QCoro::Task<QString> CoreService::waitForCoreConnection(bool byHelper)
{
    QPointer self{this};
    auto pendingWaitConnected = transport_.waitConnected(limits_.connect);
    const bool connected = co_await pendingWaitConnected;
    if (!self)
        co_return QString();
    if (connected)
        co_return QString();
    // Sent before the diagnostics are gathered, so listeners do not wait for the helper's answers.
    handleInvokeCrashEvent();
    auto pendingBuildCoreConnectionTimeoutMessage = buildCoreConnectionTimeoutMessage(byHelper);
    co_return co_await pendingBuildCoreConnectionTimeoutMessage;
}

namespace {

// The setting that chose the bridge's socket folder in this process, by the
// bridge's own order: TOVRA_IPC_DIR when set, else XDG_RUNTIME_DIR. Only
// that one shortens the path; advising the other changes nothing.
QString socketFolderSetting()
{
    // With neither variable set the answer is TOVRA_IPC_DIR too, as setting it takes precedence.
    if (!qEnvironmentVariableIsEmpty("TOVRA_IPC_DIR") || qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR"))
        return u"TOVRA_IPC_DIR"_s;
    return u"XDG_RUNTIME_DIR"_s;
}

} // namespace

QString CoreService::buildPipeServerFailureMessage(const QString& failure)
{
    // The bridge's words for a socket path longer than the system's socket
    // address takes (a deep runtime folder).
    if (failure.startsWith(u"socket path too long"_s))
        return u"核心通信通道无法建立：本地套接字路径超出系统上限（107 字节），核心无法连接。\n\n错误信息："_s + failure
               + u"\n\n请将 %1 设为较短的目录后重新启动客户端。"_s.arg(socketFolderSetting());
    return u"核心通信通道无法建立，核心无法连接。\n\n错误信息："_s + failure;
}

// Matches without regard to case, and the first match wins: a text that speaks of both a denial
// and a missing file is reported as a denial.
QString CoreService::buildCoreStartErrorMessageHead(const QString& errorText)
{
    const QString lower = errorText.toLower();
    if (lower.contains(u"access is denied"_s) || lower.contains(u"= 5"_s))
        return u"系统拒绝启动核心，常见原因是权限不足或安全软件阻止。"_s;
    if (lower.contains(u"cannot find"_s) || lower.contains(u"not found"_s))
        return u"系统找不到核心文件，常见原因是文件被隔离或安装不完整。"_s;
    return u"核心进程启动失败。"_s;
}

QCoro::Task<QString> CoreService::buildCoreStartErrorMessage(QString errorText)
{
    auto diagnosing = windowsDiagnosticDetails();
    const QString details = co_await diagnosing;
    co_return buildCoreStartErrorMessageHead(errorText) + u"\n\n错误信息："_s + errorText + details;
}

QCoro::Task<QString> CoreService::buildCoreConnectionTimeoutMessage(bool byHelper)
{
    auto diagnosing = windowsDiagnosticDetails();
    const QString details = co_await diagnosing;
    // The 30 is part of the text and matches the default connect limit; it does not follow
    // limits_, so the two must be changed together.
    co_return (byHelper ? u"后台服务"_s : u"客户端"_s) + u" 已尝试启动核心，但 "_s + QString::number(30)
        + u" 秒内没有建立本地连接。\n\n常见原因：Windows Defender、火绒、360、电脑管家等安全软件拦截 tovraCore.exe，或本机 127.0.0.1/IPC 通信被阻断。\n\n请尝试：\n1. 在安全软件中允许 tovra.exe、tovraCore.exe、tovraHelperService.exe。\n2. 如果使用 TUN，请重新点击连接并同意管理员授权。\n3. 重新安装到普通本地目录后再启动。"_s
        + details;
}

// The result begins with a blank line, so callers append it directly to their message.
QCoro::Task<QString> CoreService::windowsDiagnosticDetails()
{
    QPointer self{this};
    QStringList lines;
    const QString helperPath = appPath().helperPath();
    if (QFileInfo::exists(helperPath)) {
        std::optional<WindowsHelperServiceStatus> status;
        // Without a service check, or when the check yields no state, the line reads "unknown".
        if (serviceCheck_) {
            auto checking = serviceCheck_();
            status = co_await checking;
        }
        lines.append(u"helper 服务状态："_s + (status ? enumQText(*status) : u"unknown"_s));
        auto pendingGetHelperLogs = helper_.getHelperLogs();
        const QString logs = co_await pendingGetHelperLogs;
        if (!logs.isEmpty())
            lines.append(u"helper 日志："_s + tail(logs));
    } else {
        lines.append(u"helper 服务文件不存在："_s + helperPath);
    }
    if (!self)
        co_return QString();
    const QString output = coreErrorOutput_.trimmed();
    if (!output.isEmpty())
        lines.append(u"核心日志："_s + tail(output));
    if (lines.isEmpty())
        co_return QString();
    for (auto& line : lines)
        line.prepend(u"- "_s);
    co_return u"\n\n诊断信息：\n"_s + lines.join(u'\n');
}

// A text of 800 characters loses its first 300.
QString CoreService::tail(const QString& text) { return text.size() > tailLimit ? text.right(tailLimit) : text; }

QString CoreService::appendDiagnosticLine(const QString& tail, const QString& line)
{
    // Trimming removes the newline that joining to an empty tail would leave in front. With 1190
    // characters kept and 50 new ones, the joined text has 1241, and the oldest 41 are dropped.
    const QString joined = (tail + u'\n' + line).trimmed();
    return joined.size() > errorOutputLimit ? joined.right(errorOutputLimit) : joined;
}

void CoreService::killOwnCore()
{
    if (auto* process = coreProcess_.data()) {
        coreProcess_ = nullptr;
        process->kill();
        // Without a parent the process outlives the service. As its child it would be destroyed
        // along with it, and the QProcess destructor blocks until a running process has ended.
        process->setParent(nullptr);
        connect(process, &QProcess::finished, process, &QObject::deleteLater);
    }
}

// The helper is asked to stop its core each time, even if the core is a child process. Without
// wait the result is true once the stop has been carried out; with wait it is true only if the
// link was seen to drop within the limit.
QCoro::Task<bool> CoreService::shutdown(bool wait)
{
    QPointer self{this};
    // Reset before the first suspension, so that a drop during the helper's stop still counts and
    // the wait below is skipped.
    shutdownDone_ = false;
    auto pendingStopCoreByHelper = helper_.stopCoreByHelper();
    co_await pendingStopCoreByHelper;
    if (!self)
        co_return false;
    transport_.disconnected();
    killOwnCore();
    clearCompleter();
    if (!wait)
        co_return true;
    // Bounded: with no core connected no disconnection would ever come.
    if (!shutdownDone_) {
        auto pendingWait = shutdownWaiters_.wait(limits_.shutdownWait);
        co_await std::move(pendingWait);
    }
    co_return self&& shutdownDone_;
}

QCoro::Task<bool> CoreService::destroy()
{
    // The end of the run: the exit path and the view's disposal (the last
    // window's close) both ask, and whichever comes second must not report
    // the end before the first has ended the core and closed the server, or
    // the process ends with both still open.
    if (destroyed_) {
        if (!destroyDone_) {
            auto pendingWait = destroyWaiters_.wait(std::chrono::milliseconds(-1));
            co_await std::move(pendingWait);
        }
        co_return true;
    }
    // Set before the first co_await, so that a second call arriving during the shutdown takes the
    // waiting branch above instead of shutting down again.
    destroyed_ = true;
    QPointer self{this};
    auto pendingShutdown = shutdown(false);
    co_await pendingShutdown;
    if (!self)
        co_return true;
    auto pendingClose = transport_.close();
    co_await pendingClose;
    if (!self)
        co_return true;
    destroyDone_ = true;
    destroyWaiters_.wakeAll();
    co_return true;
}

CoreService& coreService()
{
    // Created on first use and not deleted here, so the end of the process does not run its
    // destructor; destroy is what ends the core in an orderly way.
    static auto* service = [] {
        auto* created = new CoreService(windowsPipeName(), helperClient());
        created->setServiceCheck([]() -> QCoro::Task<std::optional<WindowsHelperServiceStatus>> {
            auto checking = windows().checkService();
            co_return co_await checking;
        });
        return created;
    }();
    return *service;
}

} // namespace tovra
