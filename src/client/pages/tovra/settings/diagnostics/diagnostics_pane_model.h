#pragma once
// The diagnostics pane's backend: the newest collection of this machine as
// rows, the copy of its cleaned report, and the helper service's four
// maintenance actions through the run's one HelperServiceMaintenance (one
// action at a time, however often the pane is left and shown again). Each
// start of a collection replaces the one shown; an older one that ends later
// is dropped; each action that ends starts a new one, which keeps the report
// shown until it has the next.
#include "pages/tovra/settings/diagnostics/helper_service_maintenance.h"
#include "pages/tovra/settings/diagnostics/windows_diagnostic_report.h"
#include "pages/tovra/settings/diagnostics/windows_diagnostics.h"
#include "pages/tovra/settings/page/settings_page_model.h"

#include <QObject>
#include <QPointer>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace tovra::pages::settings {

class DiagnosticsPaneModel : public QObject {
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(
        tovra::pages::settings::SettingsPageModel* settings READ settings WRITE setSettings NOTIFY settingsChanged)
    // A report is shown (false while a collection runs, or when it failed).
    Q_PROPERTY(bool ready READ ready NOTIFY reportChanged)
    // Entries as {icon, title, value, detail, level, color}.
    Q_PROPERTY(QVariantList overview READ overview NOTIFY reportChanged)
    Q_PROPERTY(QVariantList components READ components NOTIFY reportChanged)
    Q_PROPERTY(QVariantList services READ services NOTIFY reportChanged)
    Q_PROPERTY(bool actionRunning READ actionRunning NOTIFY actionRunningChanged)
    // The running action's number (0 start .. 3 stop), or -1.
    Q_PROPERTY(int runningAction READ runningAction NOTIFY actionRunningChanged)

public:
    explicit DiagnosticsPaneModel(QObject* parent = nullptr);

    SettingsPageModel* settings() const { return settings_; }
    void setSettings(SettingsPageModel* settings);
    // Tests: shorter limits.
    void setLimits(WindowsDiagnosticsLimits limits) { limits_ = limits; }

    bool ready() const { return report_.has_value(); }
    const std::optional<WindowsDiagnosticReport>& report() const { return report_; }
    QVariantList overview() const;
    QVariantList components() const;
    QVariantList services() const;
    bool actionRunning() const { return maintenance_ && maintenance_->running(); }
    int runningAction() const { return maintenance_ ? maintenance_->runningAction() : -1; }

    // An entry's text in the view's language.
    Q_INVOKABLE QString shown(const QString& text, bool english, bool traditional) const;

    // What the pane shows while a collection runs: its progress (a refresh
    // the user asked for), or the report it has (after an action).
    enum class Shown { progress, kept };
    // Starts a new collection; the pane shows its progress until it ends.
    Q_INVOKABLE void refresh();
    QCoro::Task<void> collect(Shown shown = Shown::progress);
    // The shown report's text to the clipboard, then `message`.
    Q_INVOKABLE void copyReport(const QString& message);
    // Action 0 start, 1 repair, 2 reinstall, 3 stop, with its three
    // messages; nothing while another runs (from this pane or an earlier
    // one) or without a service control.
    Q_INVOKABLE void runAction(int action, const QString& running, const QString& success, const QString& failure);

Q_SIGNALS:
    void settingsChanged();
    void reportChanged();
    void actionRunningChanged();
    // A collection ended and its report is shown.
    void collected();
    void operationRequested(const QString& operation, const QVariantList& arguments);

private:
    // The page context's; without a context, one of this pane's own.
    HelperServiceMaintenance& maintenance();

    QPointer<SettingsPageModel> settings_;
    WindowsDiagnosticsLimits limits_;
    std::optional<WindowsDiagnosticReport> report_;
    quint64 generation_ = 0;
    QPointer<HelperServiceMaintenance> maintenance_;
};

} // namespace tovra::pages::settings
