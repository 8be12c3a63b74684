#pragma once
// Where the Windows diagnostics take their facts from: the running client,
// the file system, the helper service (its control and its own interface),
// the network interfaces and the process list. The live sources read this
// machine through the client's own layers; tests hand in a machine of their
// own. None of the waits here is bounded: the collection bounds each one.
#include "pages/tovra/settings/diagnostics/diagnostic_sanitizer.h"

#include "enum/enum.h"
#include "platform/process/system_process.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

class QIODevice;

#include <chrono>
#include <memory>
#include <optional>

namespace tovra {
class HelperClient;
class PageFrame;
class Windows;
} // namespace tovra

namespace tovra::pages::settings {} // namespace tovra::pages::settings

namespace tovra::pages::settings {

class WindowsDiagnosticsSources {
public:
    virtual ~WindowsDiagnosticsSources() = default;

    virtual QDateTime now() const = 0;
    // The version as users see it, without "v".
    virtual QString visibleAppVersion() const = 0;
    // The operating system's version text as the platform reports it.
    virtual QString osVersion() const = 0;
    // The running executable and the folder the client installs into.
    virtual QString executablePath() const = 0;
    virtual QString executableDirPath() const = 0;
    // The client's home directory; a failure fails the whole collection.
    virtual QString homeDirPath() const = 0;
    virtual QString corePath() const = 0;
    virtual QString helperPath() const = 0;
    // The expected core digest as configured (may be blank).
    virtual QString expectedCoreDigest() const = 0;
    // What the report must never show.
    virtual DiagnosticPrivacy privacy() const = 0;

    // Upper-case hexadecimal SHA-256 of a file's content, none when it
    // cannot be read.
    virtual QCoro::Task<std::optional<QString>> sha256ForFile(QString path) = 0;
    // The helper service's state; none when there is no service control.
    virtual QCoro::Task<std::optional<WindowsHelperServiceStatus>> checkService() = 0;
    virtual QCoro::Task<bool> pingHelper() = 0;
    virtual QCoro::Task<QString> helperLogs() = 0;
    virtual QCoro::Task<QString> localIpAddress() = 0;
    // One of the system's tools with an argument list, killed after `limit`.
    virtual QCoro::Task<std::optional<platform::ProcessOutput>> runTool(QString program, QStringList arguments,
                                                                        std::chrono::milliseconds limit) = 0;
};

// SHA-256 over the file read as a stream, as upper-case hexadecimal; none for
// anything but a readable regular file (a pipe or a device would never end),
// and none for a file that is cut short or grows while it is read.
std::optional<QString> sha256OfFile(const QString& path);
// The same over an open device that had `size` bytes when it was opened:
// none unless exactly that many are read.
std::optional<QString> sha256OfDevice(QIODevice& device, qint64 size);

// This machine, through the given helper control and client and the page's
// frame, the process-wide paths and process layer. `windows`, `helper` and
// `frame` must outlive the sources.
class LiveWindowsDiagnosticsSources : public WindowsDiagnosticsSources {
public:
    LiveWindowsDiagnosticsSources(Windows& windows, HelperClient& helper, PageFrame& frame);

    QDateTime now() const override;
    QString visibleAppVersion() const override;
    QString osVersion() const override;
    QString executablePath() const override;
    QString executableDirPath() const override;
    QString homeDirPath() const override;
    QString corePath() const override;
    QString helperPath() const override;
    QString expectedCoreDigest() const override;
    DiagnosticPrivacy privacy() const override;

    QCoro::Task<std::optional<QString>> sha256ForFile(QString path) override;
    QCoro::Task<std::optional<WindowsHelperServiceStatus>> checkService() override;
    QCoro::Task<bool> pingHelper() override;
    QCoro::Task<QString> helperLogs() override;
    QCoro::Task<QString> localIpAddress() override;
    QCoro::Task<std::optional<platform::ProcessOutput>> runTool(QString program, QStringList arguments,
                                                                std::chrono::milliseconds limit) override;

private:
    Windows& windows_;
    HelperClient& helper_;
    PageFrame& frame_;
};

// The live sources over the process-wide helper control and client.
std::shared_ptr<WindowsDiagnosticsSources> liveWindowsDiagnosticsSources(PageFrame& frame);

} // namespace tovra::pages::settings
