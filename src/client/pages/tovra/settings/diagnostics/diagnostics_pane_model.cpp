/*
 * Turns a collection of machine diagnostics into rows for QML and passes service actions on to a
 * maintenance object that can outlive the pane. A refresh starts a coroutine that takes a new
 * generation number, awaits the report and publishes it only if no newer collection has begun
 * meanwhile. Setting the settings object also connects the maintenance signals, so the end of an
 * action triggers another collection. Collecting, copying and running actions do nothing beyond
 * announcing the request until settings are present.
 */
#include "pages/tovra/settings/diagnostics/diagnostics_pane_model.h"

#include "actions/detached_task.h"
#include "pages/tovra/brand/tovra_diagnostic_l10n.h"
#include "pages/tovra/account/tovra_shell_services.h"
#include "pages/tovra/settings/diagnostics/windows_diagnostics_sources.h"

#include <QHash>

using namespace Qt::StringLiterals;

namespace tovra::pages::settings {

namespace {

// The "Material Icons" glyph of an entry's icon role.
QString glyphOf(const QString& icon)
{
    static const QHash<QString, QString> glyphs{{u"info"_s, u"info"_s},
                                                {u"desktop"_s, u"desktop_windows"_s},
                                                {u"folder"_s, u"folder"_s},
                                                {u"storage"_s, u"storage"_s},
                                                {u"services"_s, u"miscellaneous_services"_s},
                                                {u"sensor"_s, u"sensors"_s},
                                                {u"chip"_s, u"memory"_s},
                                                {u"network"_s, u"lan"_s},
                                                {u"article"_s, u"article"_s},
                                                {u"app"_s, u"apps"_s},
                                                {u"shield"_s, u"shield"_s}};
    // An icon role without an entry here still gets a glyph, the "info" one.
    return glyphs.value(icon, u"info"_s);
}

QVariantList entryMaps(const QList<WindowsDiagnosticEntry>& entries)
{
    QVariantList list;
    // The level crosses to QML as a plain number, and the colour is worked out here from the same
    // level, so the two cannot disagree within a row.
    for (const WindowsDiagnosticEntry& entry : entries)
        list.append(QVariantMap{{u"icon"_s, entry.icon},
                                {u"glyph"_s, glyphOf(entry.icon)},
                                {u"title"_s, entry.title},
                                {u"value"_s, entry.value},
                                {u"detail"_s, entry.detail},
                                {u"level"_s, int(entry.level)},
                                {u"color"_s, diagnosticLevelColor(entry.level)}});
    return list;
}

} // namespace

DiagnosticsPaneModel::DiagnosticsPaneModel(QObject* parent) : QObject(parent) {}

void DiagnosticsPaneModel::setSettings(SettingsPageModel* settings)
{
    if (settings_ == settings)
        return;
    settings_ = settings;
    // Made by QML, the pane has its context by now.
    maintenance();
    Q_EMIT settingsChanged();
}

HelperServiceMaintenance& DiagnosticsPaneModel::maintenance()
{
    // Connecting happens only when the object is first obtained, so repeated calls do not double
    // the handlers. The pointer clears itself if the object is destroyed, and the next call then
    // looks one up and connects again.
    if (maintenance_)
        return *maintenance_;
    maintenance_ = HelperServiceMaintenance::of(this);
    // Parented to the pane, this fallback ends with it, unlike the shared one.
    if (!maintenance_)
        maintenance_ = new HelperServiceMaintenance(this);
    connect(maintenance_, &HelperServiceMaintenance::runningChanged, this, &DiagnosticsPaneModel::actionRunningChanged);
    // The pane shown when an action ends collects again, whoever started it;
    // the list stays in place, where the user was, until the new one comes.
    connect(maintenance_, &HelperServiceMaintenance::finished, this, [this] {
        Q_EMIT operationRequested(u"refreshDiagnostics"_s, {});
        runDetached(collect(Shown::kept), u"Windows diagnostics"_s);
    });
    // An action started from an earlier pane sent its runningChanged before this pane connected,
    // so the state is announced once here.
    if (maintenance_->running())
        Q_EMIT actionRunningChanged();
    return *maintenance_;
}

QVariantList DiagnosticsPaneModel::overview() const { return report_ ? entryMaps(report_->overview) : QVariantList{}; }

QVariantList DiagnosticsPaneModel::components() const
{
    return report_ ? entryMaps(report_->components) : QVariantList{};
}

QVariantList DiagnosticsPaneModel::services() const { return report_ ? entryMaps(report_->services) : QVariantList{}; }

QString DiagnosticsPaneModel::shown(const QString& text, bool english, bool traditional) const
{
    return brand::tovraDiagnosticText(text, english, traditional);
}

void DiagnosticsPaneModel::refresh()
{
    // Announced before any check, so listeners hear of the request even when collect returns at
    // once for want of settings.
    Q_EMIT operationRequested(u"refreshDiagnostics"_s, {});
    runDetached(collect(), u"Windows diagnostics"_s);
}

QCoro::Task<void> DiagnosticsPaneModel::collect(Shown shown)
{
    if (!settings_)
        co_return;
    // Each start takes the next number. If collection 1 is still waiting when a refresh starts
    // collection 2, generation_ is 2 while the first one's local copy is 1, and its late report is
    // dropped after the await.
    const quint64 generation = ++generation_;
    // Clearing the report makes ready() false, which is how the pane shows progress; with
    // Shown::kept the old rows stay until the new report replaces them.
    if (report_ && shown == Shown::progress) {
        report_.reset();
        Q_EMIT reportChanged();
    }
    auto sources = settings_->platform().diagnosticsSources();
    // Sources supplied by the platform win; the live ones are built only when it has none.
    if (!sources)
        sources = liveWindowsDiagnosticsSources(account::TovraShellServices::frameOf(settings_));
    // The pane can be destroyed while the coroutine is suspended. After the await, self must be
    // tested before generation_, because reading a member of a destroyed pane would be invalid.
    QPointer self{this};
    auto collecting = collectWindowsDiagnostics(std::move(sources), limits_);
    WindowsDiagnosticReport report = co_await collecting;
    // Only the newest collection is shown.
    if (!self || generation != generation_)
        co_return;
    report_ = std::move(report);
    Q_EMIT reportChanged();
    Q_EMIT collected();
}

void DiagnosticsPaneModel::copyReport(const QString& message)
{
    Q_EMIT operationRequested(u"copyDiagnostics"_s, {});
    if (!settings_ || !report_)
        return;
    settings_->platform().copyText(report_->toClipboardText());
    settings_->platform().notify(message);
}

void DiagnosticsPaneModel::runAction(int action, const QString& running, const QString& success, const QString& failure)
{
    Q_EMIT operationRequested(u"serviceAction"_s, {action});
    // The range is checked before the number is cast to the enum, so only 0 to 3 reach the
    // service.
    if (action < 0 || action > 3 || !settings_)
        return;
    maintenance().start(settings_->sharedPlatform(), HelperServiceAction(action), running, success, failure);
}

} // namespace tovra::pages::settings
