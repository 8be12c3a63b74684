#pragma once
// The Windows diagnostics as records: the entries the diagnostics pane shows
// (title, value and detail in Simplified Chinese, translated only when shown)
// and the plain text the pane copies. The rules that turn the collected facts
// into entries are pure functions here; the collection is in
// windows_diagnostics.h.
#include <QColor>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringView>

#include <optional>

namespace tovra::pages::settings {

enum class DiagnosticLevel { good, warning, bad, neutral };

// Row icon tint and status pill: green, amber, red, blue.
QColor diagnosticLevelColor(DiagnosticLevel level);

// The symbol at a row's start, by role; the pane picks the glyph.
namespace diagnosticIcon {
inline constexpr QStringView info = u"info";
inline constexpr QStringView desktop = u"desktop";
inline constexpr QStringView folder = u"folder";
inline constexpr QStringView storage = u"storage";
inline constexpr QStringView services = u"services";
inline constexpr QStringView sensor = u"sensor";
inline constexpr QStringView chip = u"chip";
inline constexpr QStringView network = u"network";
inline constexpr QStringView article = u"article";
inline constexpr QStringView app = u"app";
inline constexpr QStringView shield = u"shield";
} // namespace diagnosticIcon

struct WindowsDiagnosticEntry {
    QString icon;
    QString title;
    QString value;
    QString detail;
    DiagnosticLevel level = DiagnosticLevel::neutral;
    bool operator==(const WindowsDiagnosticEntry&) const = default;
};

struct WindowsFileDiagnostic {
    QString label;
    bool exists = false;
    // Upper-case hexadecimal SHA-256; none when the file is missing or its
    // digest was not ready in time.
    std::optional<QString> sha256;
    bool operator==(const WindowsFileDiagnostic&) const = default;
};

struct WindowsDiagnosticReport {
    QDateTime generatedAt;
    QString appVersion;
    QString osVersion;
    bool installDirExists = false;
    bool dataDirExists = false;
    bool lanIpDetected = false;
    QString helperStatus = QStringLiteral("unknown");
    bool helperPing = false;
    bool hasHelperLogs = false;
    QList<WindowsDiagnosticEntry> overview;
    QList<WindowsDiagnosticEntry> services;
    QList<WindowsDiagnosticEntry> components;
    bool operator==(const WindowsDiagnosticReport&) const = default;

    // The clipboard text, always in Simplified Chinese, one line feed after
    // every line. It names states only: no path, digest, address, log text,
    // entry detail or configuration; the free texts in it are cleaned
    // (sanitizeDiagnosticText).
    QString toClipboardText() const;
};

// The label and level of a helper service status, by the status's name:
// running, installed, not installed, or unknown for every other name.
QString serviceStatusLabel(const QString& status);
DiagnosticLevel serviceStatusLevel(const QString& status);

// The status texts of a process check.
namespace processStatus {
inline constexpr QStringView running = u"运行中";
inline constexpr QStringView notRunning = u"未运行";
inline constexpr QStringView readFailed = u"读取失败";
inline constexpr QStringView unknown = u"未知";
} // namespace processStatus

// A component row: missing, present with a matching digest (none expected,
// none computed, or equal in any letter case), or present with a different
// digest.
WindowsDiagnosticEntry componentDiagnosticEntry(const QString& title, const WindowsFileDiagnostic& file,
                                                const QString& icon, const std::optional<QString>& expectedHash);
// The helper row: its file, then its state as the service manager and its
// own interface report it.
WindowsDiagnosticEntry helperComponentDiagnosticEntry(const WindowsFileDiagnostic& file, bool ping,
                                                      const QString& status);
// A process row from the status found for `exeName` ("未知" when none).
WindowsDiagnosticEntry processDiagnosticEntry(const QString& title, const QString& exeName,
                                              const QHash<QString, QString>& statuses);

// Everything the three lists are made of.
struct WindowsDiagnosticFacts {
    WindowsFileDiagnostic client;
    WindowsFileDiagnostic core;
    WindowsFileDiagnostic helper;
    std::optional<QString> expectedCoreHash;
    // Image name of each process, and the status found for it.
    QString clientImage;
    QString coreImage;
    QString helperImage;
    QHash<QString, QString> processStatuses;
};

// Fills the three lists of a report whose other fields are set.
void fillWindowsDiagnosticEntries(WindowsDiagnosticReport& report, const WindowsDiagnosticFacts& facts);

} // namespace tovra::pages::settings
