/*
 * Runs the checks behind a diagnostics report and gathers their results. Each check that waits has
 * two layers: an inner coroutine that asks the sources, and a public function that passes it
 * through bounded, which replaces a failure or time-out with a fallback value.
 * collectWindowsDiagnostics starts the three file checks together, then awaits the remaining
 * checks one by one, and finally lets fillWindowsDiagnosticEntries build the rows. The shared
 * pointer to the sources travels by value through every layer, which keeps them alive for a check
 * that outlasts its wait.
 */
#include "pages/tovra/settings/diagnostics/windows_diagnostics.h"

#include "common/enum_meta.h"
#include "common/future_ext.h"

#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace tovra::pages::settings {

namespace {

using Sources = std::shared_ptr<WindowsDiagnosticsSources>;

// `pending`'s result within `limit`, else `fallback`; a failure gives
// `fallback` too. After a time-out `pending` goes on alone; its result is
// dropped.
template <class T>
QCoro::Task<T> bounded(QCoro::Task<T> pending, std::chrono::milliseconds limit, T fallback)
{
    // The co_await has to stay inside the try block, since a failure of the check is thrown there.
    // The fallback is copied into the lambda, so the original is still there for the catch branch.
    try {
        auto waiting = withTimeout<T>(std::move(pending), limit, [fallback] { return fallback; });
        co_return co_await waiting;
    } catch (...) {
        co_return fallback;
    }
}

// The unbounded checks. Each holds the sources, so that a check that goes on
// after its time-out still has them.
QCoro::Task<std::optional<QString>> digestOf(Sources sources, QString path)
{
    auto hashing = sources->sha256ForFile(std::move(path));
    co_return co_await hashing;
}

QCoro::Task<QString> serviceStatusName(Sources sources)
{
    auto checking = sources->checkService();
    const std::optional<WindowsHelperServiceStatus> status = co_await checking;
    if (!status)
        co_return u"unknown"_s;
    // The name is a view without a promised terminator, so its length is passed along.
    // serviceStatusLabel and serviceStatusLevel compare this very text.
    const std::string_view name = enumName(*status);
    co_return QString::fromUtf8(name.data(), qsizetype(name.size()));
}

QCoro::Task<bool> pingOf(Sources sources)
{
    auto pinging = sources->pingHelper();
    co_return co_await pinging;
}

QCoro::Task<QString> logsOf(Sources sources)
{
    auto reading = sources->helperLogs();
    co_return co_await reading;
}

QCoro::Task<std::optional<QString>> lanIpOf(Sources sources)
{
    auto looking = sources->localIpAddress();
    // A blank answer becomes none, so that the caller can take any value as a detected address.
    const QString address = (co_await looking).trimmed();
    co_return address.isEmpty() ? std::nullopt : std::optional(address);
}

QCoro::Task<QString> processStatusOf(Sources sources, QString exeName, std::chrono::milliseconds limit)
{
    // Needed before the search below: every string contains the empty string, so an empty name
    // would otherwise be reported as running after any output.
    if (exeName.isEmpty())
        co_return processStatus::notRunning.toString();
    // The filter asks for one image name, /NH drops the header row, and CSV prints names in full
    // where the table layout cuts long ones.
    auto running = sources->runTool(u"tasklist.exe"_s,
                                    {u"/FI"_s, u"IMAGENAME eq "_s + exeName, u"/FO"_s, u"CSV"_s, u"/NH"_s}, limit);
    const std::optional<platform::ProcessOutput> output = co_await running;
    if (!output)
        co_return processStatus::readFailed.toString();
    if (output->exitCode != 0 || output->standardOutput.trimmed().isEmpty())
        co_return processStatus::notRunning.toString();
    // Output with exit code 0 is not proof of a match, because tasklist also prints a message when
    // nothing fits the filter. The name itself must appear, in any letter case.
    co_return output->standardOutput.contains(exeName, Qt::CaseInsensitive) ? processStatus::running.toString()
                                                                            : processStatus::notRunning.toString();
}

bool isDirectory(const QString& path) { return !path.isEmpty() && QFileInfo(path).isDir(); }

} // namespace

QCoro::Task<std::optional<QString>> sha256ForFile(Sources sources, QString path, std::chrono::milliseconds limit)
{
    auto pending = digestOf(std::move(sources), std::move(path));
    // The type is spelled out because T cannot be deduced from std::nullopt.
    auto waiting = bounded<std::optional<QString>>(std::move(pending), limit, std::nullopt);
    co_return co_await waiting;
}

QCoro::Task<WindowsFileDiagnostic> diagnoseWindowsFile(Sources sources, QString label, QString path,
                                                       std::chrono::milliseconds limit)
{
    WindowsFileDiagnostic file;
    file.label = std::move(label);
    const QFileInfo info(path);
    // A folder or an empty path counts as missing, and then no digest is started. The label is set
    // either way, since the row texts use it for missing files too.
    file.exists = !path.isEmpty() && info.exists() && !info.isDir();
    if (file.exists) {
        auto hashing = sha256ForFile(std::move(sources), std::move(path), limit);
        file.sha256 = co_await hashing;
    }
    co_return file;
}

QCoro::Task<QString> readHelperServiceStatus(Sources sources, std::chrono::milliseconds limit)
{
    auto pending = serviceStatusName(std::move(sources));
    // A time-out gives the same "unknown" as a machine without service control, so the report does
    // not tell the two apart.
    auto waiting = bounded(std::move(pending), limit, u"unknown"_s);
    co_return co_await waiting;
}

QCoro::Task<bool> readHelperPing(Sources sources, std::chrono::milliseconds limit)
{
    auto pending = pingOf(std::move(sources));
    auto waiting = bounded(std::move(pending), limit, false);
    co_return co_await waiting;
}

QCoro::Task<QString> readHelperLogs(Sources sources, std::chrono::milliseconds limit)
{
    auto pending = logsOf(std::move(sources));
    auto waiting = bounded(std::move(pending), limit, QString());
    co_return co_await waiting;
}

QCoro::Task<std::optional<QString>> readLanIp(Sources sources, std::chrono::milliseconds limit)
{
    auto pending = lanIpOf(std::move(sources));
    auto waiting = bounded<std::optional<QString>>(std::move(pending), limit, std::nullopt);
    co_return co_await waiting;
}

QCoro::Task<QString> readWindowsProcessStatus(Sources sources, QString exeName, std::chrono::milliseconds limit)
{
    // The limit is used twice: the tool gets it for its child process, and bounded applies it to
    // the whole wait. Either way the result is "读取失败".
    auto pending = processStatusOf(std::move(sources), std::move(exeName), limit);
    auto waiting = bounded(std::move(pending), limit, processStatus::readFailed.toString());
    co_return co_await waiting;
}

QCoro::Task<WindowsDiagnosticReport> collectWindowsDiagnostics(Sources sources, WindowsDiagnosticsLimits limits)
{
    // The names and secrets to hide are applied to the version texts here, because the report does
    // not carry them and toClipboardText cleans without them.
    const DiagnosticPrivacy privacy = sources->privacy();
    WindowsDiagnosticReport report;
    report.generatedAt = sources->now();
    report.appVersion = u"v"_s + sanitizeDiagnosticText(sources->visibleAppVersion(), privacy);
    report.osVersion = sanitizeDiagnosticText(sources->osVersion(), privacy);

    const QString executable = sources->executablePath();
    report.installDirExists = isDirectory(sources->executableDirPath());
    report.dataDirExists = isDirectory(sources->homeDirPath());

    WindowsDiagnosticFacts facts;
    // A blank configured digest leaves expectedCoreHash empty. The core row then depends on the
    // file's existence alone.
    if (const QString expected = sources->expectedCoreDigest().trimmed(); !expected.isEmpty())
        facts.expectedCoreHash = expected;

    // The three digests are read together.
    auto clientCheck = diagnoseWindowsFile(sources, u"客户端"_s, executable, limits.digest);
    auto coreCheck = diagnoseWindowsFile(sources, u"核心"_s, sources->corePath(), limits.digest);
    auto helperCheck = diagnoseWindowsFile(sources, u"后台服务"_s, sources->helperPath(), limits.digest);
    // A QCoro task starts when it is called, so all three checks are already under way and the
    // order of these awaits does not matter. With the default limit the three take about 8 seconds
    // at worst, not 24.
    facts.client = co_await clientCheck;
    facts.core = co_await coreCheck;
    facts.helper = co_await helperCheck;

    // From here each check starts after the one before has ended, so the limits add up: with the
    // defaults 4 + 3 + 3 + 3 + 3 × 4 = 25 seconds at worst, after the digests.
    auto statusCheck = readHelperServiceStatus(sources, limits.serviceStatus);
    report.helperStatus = co_await statusCheck;
    auto pingCheck = readHelperPing(sources, limits.ping);
    report.helperPing = co_await pingCheck;
    auto logsCheck = readHelperLogs(sources, limits.logs);
    // Only the fact that there is some log text is kept; the text itself is dropped here, as is
    // the address below.
    report.hasHelperLogs = !(co_await logsCheck).trimmed().isEmpty();
    auto lanCheck = readLanIp(sources, limits.lanIp);
    report.lanIpDetected = (co_await lanCheck).has_value();

    // The client's own image is the running executable's name ("tovra.exe"
    // where executables carry the extension).
    facts.clientImage = QFileInfo(executable).fileName();
    facts.coreImage = coreImageName.toString();
    facts.helperImage = helperImageName.toString();
    // The keys must be the same strings as the image fields, because processDiagnosticEntry looks
    // them up with case-sensitive equality.
    for (const QString& image : {facts.clientImage, facts.coreImage, facts.helperImage}) {
        auto processCheck = readWindowsProcessStatus(sources, image, limits.process);
        facts.processStatuses.insert(image, co_await processCheck);
    }

    // Comes last, as the rows are computed from the fields and facts set above and do not follow
    // later changes.
    fillWindowsDiagnosticEntries(report, facts);
    co_return report;
}

} // namespace tovra::pages::settings
