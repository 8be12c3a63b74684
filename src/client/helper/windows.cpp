/*
 * Decides what state the helper service is in and changes it through "sc" commands, run either
 * directly or in an elevated "cmd.exe". Nearly every operation goes through checkService, which
 * asks the helper first and the service manager only when the helper stays silent. Installing and
 * reinstalling build one command line, launch it elevated, let it settle and then poll, because
 * the launch code says nothing about the commands' outcome. A plain start or stop runs "sc"
 * without elevation and polls as well. No state is stored between calls, so each decision rests on
 * a fresh check.
 */
#include "helper/windows.h"

#include "common/app_path.h"
#include "common/core_log.h"
#include "platform/process/system_process.h"

#include <QDir>

#include <qcoro/qcorotimer.h>

using namespace Qt::StringLiterals;

namespace tovra {

namespace {

using Status = WindowsHelperServiceStatus;

const QString service = QString::fromLatin1(Windows::serviceName);

// "binPath= " and the service executable's full path in double quotes.
QString servicePathPiece(const QString& helperPath)
{
    // The quotes keep a path with spaces in one piece, and "sc" needs the space after "binPath=".
    // For example, C:/My Apps/h.exe becomes binPath= "C:\My Apps\h.exe".
    return u"binPath= \""_s + QDir::toNativeSeparators(helperPath) + u'"';
}

QStringList createPieces(const QString& helperPath)
{
    // "&&" lets the start run only if the create succeeded.
    return {u"sc"_s, u"create"_s, service, servicePathPiece(helperPath), u"start= auto"_s, u"&&"_s,
            u"sc"_s, u"start"_s,  service};
}

// An "sc" verb on the service. (A list built inside a co_await expression
// trips the compiler's coroutine support, so it is built here.)
QStringList scArguments(const char16_t* verb) { return {QString::fromUtf16(verb), service}; }

// The states in which a plain "sc start" is tried; the others are returned to the caller as they
// are.
bool startable(Status state) { return state == Status::installedStopped || state == Status::presence; }

} // namespace

WindowsHelperServiceSnapshot WindowsHelperServiceSnapshot::fromStatus(const Json& status)
{
    WindowsHelperServiceSnapshot snapshot;
    if (status.is_object()) {
        const auto it = status.find("tokenMatched");
        // The kind is tested before the conversion, so a missing key, a number or the text "true"
        // leaves the flag false.
        snapshot.tokenMatched = it != status.end() && it->is_boolean() && it->get<bool>();
    }
    return snapshot;
}

Windows::Windows(HelperClient& helper, Limits limits) : helper_(helper), limits_(limits) {}

QCoro::Task<std::optional<WindowsHelperServiceSnapshot>> Windows::getHelperServiceSnapshot()
{
    auto pendingGetHelperStatus = helper_.getHelperStatus();
    const auto status = co_await pendingGetHelperStatus;
    if (!status)
        co_return std::nullopt;
    co_return WindowsHelperServiceSnapshot::fromStatus(*status);
}

// Goes from the strongest evidence to the weakest. A status answer settles it alone: running if
// the token matched, else apiMismatch. Without one, a ping answer is enough for running, and only
// then is "sc query" asked. A query that gives no result or a non-zero exit code counts as none.
QCoro::Task<Status> Windows::checkService()
{
    auto reading = getHelperServiceSnapshot();
    if (const auto snapshot = co_await reading)
        co_return snapshot->matchesCurrentCore(helper_.token()) ? Status::running : Status::apiMismatch;
    auto pinging = helper_.pingHelper();
    if (co_await pinging)
        co_return Status::running;
    auto pendingRun = platform::SystemProcess::run(u"sc"_s, scArguments(u"query"), limits_.query);
    const auto query = co_await pendingRun;
    if (!query || query->exitCode != 0)
        co_return Status::none;
    co_return statusFromQuery(query->standardOutput, query->standardError);
}

Status Windows::statusFromQuery(const QString& output, const QString& error)
{
    // Upper case makes the search independent of letter case, and both streams are searched as one
    // text.
    const QString text = (output + u'\n' + error).toUpper();
    // checkService gets here only after status and ping both failed, so a service the manager
    // calls running is one that does not answer, hence repairRequired.
    if (text.contains(u"RUNNING"_s))
        return Status::repairRequired;
    if (text.contains(u"STOPPED"_s) || text.contains(u"STOP_PENDING"_s) || text.contains(u"PAUSED"_s))
        return Status::installedStopped;
    // Whatever else the manager reports still proves the service exists; START_PENDING, for
    // instance, matches none of the words above and ends here.
    return Status::presence;
}

// The argument text is taken by value, so the coroutine owns a copy that the log line can still
// read after the wait.
QCoro::Task<bool> Windows::runas(QString arguments)
{
    auto pendingRunas = platform::SystemProcess::runas(u"cmd.exe"_s, arguments);
    const int code = co_await pendingRunas;
    coreLog(u"windows runas: cmd.exe "_s + arguments + u" resultCode:"_s + QString::number(code), LogLevel::warning);
    // Codes up to 32 mean the launch failed, the same threshold ShellExecute uses. True says
    // nothing about how the commands inside went.
    co_return code > 32;
}

QString Windows::registerArguments(Status state, const QString& helperPath)
{
    QStringList pieces{u"/c"_s};
    // Any state but none means a service may be registered, and a create would fail on its name,
    // so the process is ended and the service deleted first. The single "&" runs the next command
    // even if the one before failed, for example when no process was there to kill.
    if (state != Status::none)
        pieces << u"taskkill"_s << u"/F"_s << u"/IM"_s << u"tovraHelperService.exe"_s << u"&"_s << u"sc"_s
               << u"delete"_s << service << u"&"_s;
    pieces << createPieces(helperPath);
    return pieces.join(u' ');
}

// Takes no state: stop and delete are always issued, and joined by "&" they may fail on a missing
// service without keeping the create from running.
QString Windows::reinstallArguments(const QString& helperPath)
{
    QStringList pieces{u"/c"_s, u"taskkill"_s, u"/F"_s,   u"/IM"_s, u"tovraHelperService.exe"_s,
                       u"&"_s,  u"sc"_s,       u"stop"_s, service,  u"&"_s,
                       u"sc"_s, u"delete"_s,   service,   u"&"_s};
    pieces << createPieces(helperPath);
    return pieces.join(u' ');
}

QCoro::Task<Status> Windows::pollUntilRunning(int times, std::chrono::milliseconds interval)
{
    Status state = Status::none;
    for (int i = 0; i < times; ++i) {
        auto pendingCheckService = checkService();
        state = co_await pendingCheckService;
        // Leaves before the wait on the last round, so 15 polls have at most 14 pauses. With
        // `times` at zero nothing is checked and none is returned.
        if (state == Status::running || i + 1 == times)
            break;
        auto pendingSleepFor = QCoro::sleepFor(interval);
        co_await pendingSleepFor;
    }
    co_return state;
}

QCoro::Task<bool> Windows::registerService()
{
    auto pendingCheckService = checkService();
    const Status state = co_await pendingCheckService;
    // A running service is left alone, so no elevation prompt appears.
    if (state == Status::running)
        co_return true;
    auto pendingRunas = runas(registerArguments(state, appPath().helperPath()));
    const bool launched = co_await pendingRunas;
    // The launch returns before the commands are done; this wait gives them time before the first
    // check.
    auto pendingSleepFor = QCoro::sleepFor(limits_.settle);
    co_await pendingSleepFor;
    auto pendingPollUntilRunning = pollUntilRunning(limits_.installPolls, limits_.installPoll);
    const Status last = co_await pendingPollUntilRunning;
    co_return launched&& last == Status::running;
}

// Unlike registerService, it does not check first, so a running service is replaced too. The polls
// follow a failed launch as well, so the result carries a current state either way, but ok needs
// both the launch and running.
QCoro::Task<WindowsHelperServiceActionResult> Windows::reinstallServiceElevated()
{
    auto pendingRunas = runas(reinstallArguments(appPath().helperPath()));
    const bool launched = co_await pendingRunas;
    auto pendingSleepFor = QCoro::sleepFor(limits_.settle);
    co_await pendingSleepFor;
    auto pendingPollUntilRunning = pollUntilRunning(limits_.installPolls, limits_.installPoll);
    const Status last = co_await pendingPollUntilRunning;
    co_return WindowsHelperServiceActionResult{launched && last == Status::running, last};
}

QCoro::Task<WindowsHelperServiceActionResult> Windows::repairServiceElevated()
{
    auto pendingRegisterService = registerService();
    const bool ok = co_await pendingRegisterService;
    // registerService gives only a bool, so the state for the result is read again.
    auto pendingCheckService = checkService();
    const Status state = co_await pendingCheckService;
    co_return WindowsHelperServiceActionResult{ok, state};
}

// Never elevates: states that a plain start cannot mend come back unchanged for the caller to
// report.
QCoro::Task<Status> Windows::ensureHelperServiceReady()
{
    auto pendingCheckService = checkService();
    const Status state = co_await pendingCheckService;
    if (startable(state)) {
        auto pendingStartInstalledService = startInstalledService();
        co_return co_await pendingStartInstalledService;
    }
    co_return state;
}

QCoro::Task<Status> Windows::startInstalledService()
{
    auto pendingCheckService = checkService();
    // Checked here too because startInstalledServiceAction calls this without a check of its own.
    const Status state = co_await pendingCheckService;
    if (!startable(state))
        co_return state;
    auto pendingRun = platform::SystemProcess::run(u"sc"_s, scArguments(u"start"), limits_.control);
    // Only a missing result ends the attempt. The exit code is not looked at; the polls below
    // decide whether the start worked.
    if (!co_await pendingRun)
        co_return Status::repairRequired;
    auto pendingPollUntilRunning = pollUntilRunning(limits_.controlPolls, limits_.controlPoll);
    co_return co_await pendingPollUntilRunning;
}

QCoro::Task<WindowsHelperServiceActionResult> Windows::startInstalledServiceAction()
{
    auto pendingStartInstalledService = startInstalledService();
    const Status state = co_await pendingStartInstalledService;
    co_return WindowsHelperServiceActionResult{state == Status::running, state};
}

QCoro::Task<WindowsHelperServiceActionResult> Windows::stopInstalledServiceAction()
{
    // The helper is asked before "sc stop", while the service can still answer. Its reply is not
    // used, so the stop goes on whatever it was.
    auto pendingStopCoreByHelper = helper_.stopCoreByHelper();
    co_await pendingStopCoreByHelper;
    auto stopping = platform::SystemProcess::run(u"sc"_s, scArguments(u"stop"), limits_.control);
    if (!co_await stopping) {
        auto checking = checkService();
        const Status left = co_await checking;
        co_return WindowsHelperServiceActionResult{false, left};
    }
    // Starting from running means that a limit of zero polls reports failure rather than an
    // unproven stop.
    Status state = Status::running;
    for (int i = 0; i < limits_.controlPolls; ++i) {
        auto pendingCheckService = checkService();
        state = co_await pendingCheckService;
        if (state != Status::running || i + 1 == limits_.controlPolls)
            break;
        auto pendingSleepFor = QCoro::sleepFor(limits_.controlPoll);
        co_await pendingSleepFor;
    }
    co_return WindowsHelperServiceActionResult{state != Status::running, state};
}

std::optional<QString> windowsTunServiceMessageForStatus(Status status)
{
    switch (status) {
    case Status::running:
        return u"TUN 后台服务已就绪"_s;
    // These are the two states startable() accepts; a change there has to be matched here, or the
    // text would announce a start that is not tried.
    case Status::installedStopped:
    case Status::presence:
        return u"正在启动 TUN 后台服务..."_s;
    case Status::apiMismatch:
        return u"TUN 后台服务版本不匹配，请到设置 > 网络诊断修复后台服务"_s;
    case Status::none:
        return u"TUN 后台服务未安装，请到设置 > 网络诊断修复后台服务"_s;
    case Status::repairRequired:
        return u"TUN 后台服务不可用，请到设置 > 网络诊断修复后台服务"_s;
    case Status::unknown:
        return u"TUN 后台服务状态异常，请到设置 > 网络诊断修复后台服务"_s;
    }
    // Reached only by a value outside the listed enumerators. Without a default label, compilers
    // can warn when a new state has no text.
    return std::nullopt;
}

Windows& windows()
{
    // Built on the first call, with the default limits.
    static Windows instance(helperClient());
    return instance;
}

} // namespace tovra
