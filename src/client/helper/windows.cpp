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
    return u"binPath= \""_s + QDir::toNativeSeparators(helperPath) + u'"';
}

QStringList createPieces(const QString& helperPath)
{
    return {u"sc"_s, u"create"_s, service, servicePathPiece(helperPath), u"start= auto"_s, u"&&"_s,
            u"sc"_s, u"start"_s,  service};
}

// An "sc" verb on the service. (A list built inside a co_await expression
// trips the compiler's coroutine support, so it is built here.)
QStringList scArguments(const char16_t* verb) { return {QString::fromUtf16(verb), service}; }

bool startable(Status state) { return state == Status::installedStopped || state == Status::presence; }

} // namespace

WindowsHelperServiceSnapshot WindowsHelperServiceSnapshot::fromStatus(const Json& status)
{
    WindowsHelperServiceSnapshot snapshot;
    if (status.is_object()) {
        const auto it = status.find("tokenMatched");
        snapshot.tokenMatched = it != status.end() && it->is_boolean() && it->get<bool>();
    }
    return snapshot;
}

Windows::Windows(HelperClient& helper, Limits limits) : helper_(helper), limits_(limits) {}

QCoro::Task<std::optional<WindowsHelperServiceSnapshot>> Windows::getHelperServiceSnapshot()
{
    const auto status = co_await helper_.getHelperStatus();
    if (!status)
        co_return std::nullopt;
    co_return WindowsHelperServiceSnapshot::fromStatus(*status);
}

QCoro::Task<Status> Windows::checkService()
{
    if (const auto snapshot = co_await getHelperServiceSnapshot())
        co_return snapshot->matchesCurrentCore(helper_.token()) ? Status::running : Status::apiMismatch;
    if (co_await helper_.pingHelper())
        co_return Status::running;
    const auto query = co_await platform::SystemProcess::run(u"sc"_s, scArguments(u"query"), limits_.query);
    if (!query || query->exitCode != 0)
        co_return Status::none;
    co_return statusFromQuery(query->standardOutput, query->standardError);
}

Status Windows::statusFromQuery(const QString& output, const QString& error)
{
    const QString text = (output + u'\n' + error).toUpper();
    if (text.contains(u"RUNNING"_s))
        return Status::repairRequired;
    if (text.contains(u"STOPPED"_s) || text.contains(u"STOP_PENDING"_s) || text.contains(u"PAUSED"_s))
        return Status::installedStopped;
    return Status::presence;
}

QCoro::Task<bool> Windows::runas(QString arguments)
{
    const int code = co_await platform::SystemProcess::runas(u"cmd.exe"_s, arguments);
    coreLog(u"windows runas: cmd.exe "_s + arguments + u" resultCode:"_s + QString::number(code), LogLevel::warning);
    co_return code > 32;
}

QString Windows::registerArguments(Status state, const QString& helperPath)
{
    QStringList pieces{u"/c"_s};
    if (state != Status::none)
        pieces << u"taskkill"_s << u"/F"_s << u"/IM"_s << u"tovraHelperService.exe"_s << u"&"_s << u"sc"_s
               << u"delete"_s << service << u"&"_s;
    pieces << createPieces(helperPath);
    return pieces.join(u' ');
}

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
        state = co_await checkService();
        if (state == Status::running || i + 1 == times)
            break;
        co_await QCoro::sleepFor(interval);
    }
    co_return state;
}

QCoro::Task<bool> Windows::registerService()
{
    const Status state = co_await checkService();
    if (state == Status::running)
        co_return true;
    const bool launched = co_await runas(registerArguments(state, appPath().helperPath()));
    co_await QCoro::sleepFor(limits_.settle);
    const Status last = co_await pollUntilRunning(limits_.installPolls, limits_.installPoll);
    co_return launched&& last == Status::running;
}

QCoro::Task<WindowsHelperServiceActionResult> Windows::reinstallServiceElevated()
{
    const bool launched = co_await runas(reinstallArguments(appPath().helperPath()));
    co_await QCoro::sleepFor(limits_.settle);
    const Status last = co_await pollUntilRunning(limits_.installPolls, limits_.installPoll);
    co_return WindowsHelperServiceActionResult{launched && last == Status::running, last};
}

QCoro::Task<WindowsHelperServiceActionResult> Windows::repairServiceElevated()
{
    const bool ok = co_await registerService();
    co_return WindowsHelperServiceActionResult{ok, co_await checkService()};
}

QCoro::Task<Status> Windows::ensureHelperServiceReady()
{
    const Status state = co_await checkService();
    if (startable(state))
        co_return co_await startInstalledService();
    co_return state;
}

QCoro::Task<Status> Windows::startInstalledService()
{
    const Status state = co_await checkService();
    if (!startable(state))
        co_return state;
    if (!co_await platform::SystemProcess::run(u"sc"_s, scArguments(u"start"), limits_.control))
        co_return Status::repairRequired;
    co_return co_await pollUntilRunning(limits_.controlPolls, limits_.controlPoll);
}

QCoro::Task<WindowsHelperServiceActionResult> Windows::startInstalledServiceAction()
{
    const Status state = co_await startInstalledService();
    co_return WindowsHelperServiceActionResult{state == Status::running, state};
}

QCoro::Task<WindowsHelperServiceActionResult> Windows::stopInstalledServiceAction()
{
    co_await helper_.stopCoreByHelper();
    if (!co_await platform::SystemProcess::run(u"sc"_s, scArguments(u"stop"), limits_.control))
        co_return WindowsHelperServiceActionResult{false, co_await checkService()};
    Status state = Status::running;
    for (int i = 0; i < limits_.controlPolls; ++i) {
        state = co_await checkService();
        if (state != Status::running || i + 1 == limits_.controlPolls)
            break;
        co_await QCoro::sleepFor(limits_.controlPoll);
    }
    co_return WindowsHelperServiceActionResult{state != Status::running, state};
}

std::optional<QString> windowsTunServiceMessageForStatus(Status status)
{
    switch (status) {
    case Status::running:
        return u"TUN 后台服务已就绪"_s;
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
    return std::nullopt;
}

Windows& windows()
{
    static Windows instance(helperClient());
    return instance;
}

} // namespace tovra
