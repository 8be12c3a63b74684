#pragma once
// The Windows diagnostics collection: on this machine only, whether the
// client can start its core through the helper service. Every check that
// waits on a file, another process, the network stack or the helper has its
// own time limit and its own value for a failure, so one hung or failing
// check never hides the others; running out of time ends the wait for a
// check, not the check itself. The file checks run together, the others one
// after another (the process checks start one child process at a time).
// Everything runs on the UI thread; two collections may run at once.
#include "pages/tovra/settings/diagnostics/windows_diagnostic_report.h"
#include "pages/tovra/settings/diagnostics/windows_diagnostics_sources.h"

#include <qcoro/qcorotask.h>

#include <chrono>
#include <memory>
#include <optional>

namespace tovra::pages::settings {

struct WindowsDiagnosticsLimits {
    std::chrono::milliseconds digest{std::chrono::seconds(8)}; // the three files, read together
    std::chrono::milliseconds serviceStatus{std::chrono::seconds(4)};
    std::chrono::milliseconds ping{std::chrono::seconds(3)};
    std::chrono::milliseconds logs{std::chrono::seconds(3)};
    std::chrono::milliseconds lanIp{std::chrono::seconds(3)};
    std::chrono::milliseconds process{std::chrono::seconds(4)}; // each of the three
};

// The image names the process checks look for.
inline constexpr QStringView coreImageName = u"tovraCore.exe";
inline constexpr QStringView helperImageName = u"tovraHelperService.exe";

// A report of this machine. It fails (throws) only when a step without a
// failure value of its own fails: the home directory lookup and the folder
// and file existence tests.
QCoro::Task<WindowsDiagnosticReport> collectWindowsDiagnostics(std::shared_ptr<WindowsDiagnosticsSources> sources,
                                                               WindowsDiagnosticsLimits limits = {});

// The single checks, each bounded by its limit.
// Exists (a file, not a folder) and, when it does, its digest.
QCoro::Task<WindowsFileDiagnostic> diagnoseWindowsFile(std::shared_ptr<WindowsDiagnosticsSources> sources,
                                                       QString label, QString path, std::chrono::milliseconds limit);
// Upper-case hexadecimal digest; none on a failure or time-out.
QCoro::Task<std::optional<QString>> sha256ForFile(std::shared_ptr<WindowsDiagnosticsSources> sources, QString path,
                                                  std::chrono::milliseconds limit);
// The status's name; "unknown" without a service control, on a failure or a
// time-out.
QCoro::Task<QString> readHelperServiceStatus(std::shared_ptr<WindowsDiagnosticsSources> sources,
                                             std::chrono::milliseconds limit);
// False on a failure or time-out.
QCoro::Task<bool> readHelperPing(std::shared_ptr<WindowsDiagnosticsSources> sources, std::chrono::milliseconds limit);
// "" on a failure or time-out.
QCoro::Task<QString> readHelperLogs(std::shared_ptr<WindowsDiagnosticsSources> sources,
                                    std::chrono::milliseconds limit);
// The trimmed address; none when blank, on a failure or a time-out.
QCoro::Task<std::optional<QString>> readLanIp(std::shared_ptr<WindowsDiagnosticsSources> sources,
                                              std::chrono::milliseconds limit);
// "运行中" when the process list names the image, "未运行" when the list is
// empty, names something else or the tool exits with an error, "读取失败"
// when the tool cannot be run, crashes or passes the limit.
QCoro::Task<QString> readWindowsProcessStatus(std::shared_ptr<WindowsDiagnosticsSources> sources, QString exeName,
                                              std::chrono::milliseconds limit);

} // namespace tovra::pages::settings
