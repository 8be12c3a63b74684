/*
 * Changes the run's settings cells and the global rules on behalf of the settings page. The
 * setters of a single field hand the cell a function that takes its present value, changes one
 * field and returns the whole, so the other fields carry over. The rule operations return the
 * notifier's own task, so awaiting it and handling its failure are left to the caller. None of the
 * setters calls applyProfileDebounce; the page asks for that separately.
 */
#include "pages/tovra/shell/run_settings_control.h"

#include "pages/tovra/settings/page/settings_page_logic.h"

#include "actions/setup_action.h"
#include "providers/settings_cells.h"
#include "providers/state_container.h"

namespace tovra::pages::shell {

void RunSettingsControl::setThemeMode(ThemeMode mode)
{
    cells_.notifier(themeSettingProvider()).update([mode](ThemeProps theme) {
        theme.themeMode = mode;
        return theme;
    });
}

void RunSettingsControl::setLocale(const QString& locale)
{
    cells_.notifier(appSettingProvider()).update([locale](AppSettingProps app) {
        app.locale = locale;
        return app;
    });
}

void RunSettingsControl::setAutoLaunchSetting(bool enabled)
{
    cells_.notifier(appSettingProvider()).update([enabled](AppSettingProps app) {
        app.autoLaunch = enabled;
        return app;
    });
}

void RunSettingsControl::setOverrideDns(bool enabled)
{
    cells_.notifier(overrideDnsProvider()).set(enabled);
    // The function gets the patch but not `enabled`, so the patch is rewritten when the override
    // is switched off as well as on.
    cells_.notifier(patchClashConfigProvider()).update([](const PatchClashConfig& patch) {
        return settings::dnsOverridePatch(patch);
    });
}

void RunSettingsControl::setAllowLan(bool allow)
{
    cells_.notifier(patchClashConfigProvider()).update([allow](PatchClashConfig patch) {
        patch.allowLan = allow;
        return patch;
    });
}

void RunSettingsControl::applyProfileDebounce() { cells_.notifier(setupActionProvider()).applyProfileDebounce(); }

// By value: a list already handed out does not follow later changes of the cell.
QList<Rule> RunSettingsControl::globalRules() { return cells_.notifier(globalRulesProvider()).value(); }

QCoro::Task<void> RunSettingsControl::putRules(QList<Rule> rules)
{
    return cells_.notifier(globalRulesProvider()).putAll(rules);
}

QCoro::Task<void> RunSettingsControl::putPlacedRules(PlacedRules placed)
{
    return cells_.notifier(globalRulesProvider()).putPlaced(std::move(placed));
}

QCoro::Task<void> RunSettingsControl::deleteRules(QList<qint64> ids)
{
    return cells_.notifier(globalRulesProvider()).delAll(ids);
}

} // namespace tovra::pages::shell
