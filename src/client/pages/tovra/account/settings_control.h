#pragma once
// What the settings page and its rules editor ask of the run's settings: each
// change an operation of the side that keeps them, so a page reads what it
// shows from the cells and never writes one. The run's works on its cells
// (the theme, application and routing settings, the stored global rules, the
// set-up's debounced apply); a test hands its own; without one nothing is
// changed.
#include "models/rule.h"
#include "models/setting_props.h"
#include "providers/database_cells.h"

#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

namespace tovra::pages::account {

class SettingsControl {
public:
    virtual ~SettingsControl() = default;

    virtual void setThemeMode(ThemeMode mode) = 0;
    // The locale setting, by its stored name (zh_CN, zh_TW, en).
    virtual void setLocale(const QString& locale) = 0;
    // The autostart switch as stored; the system's entry is set apart.
    virtual void setAutoLaunchSetting(bool enabled) = 0;
    // The DNS override, with the routing patch it asks for.
    virtual void setOverrideDns(bool enabled) = 0;
    virtual void setAllowLan(bool allow) = 0;
    // The current profile applied again 600 ms after the last call.
    virtual void applyProfileDebounce() = 0;

    // The global rules as stored now, and their changes; a change fails when
    // the store refuses it.
    virtual QList<Rule> globalRules() = 0;
    virtual QCoro::Task<void> putRules(QList<Rule> rules) = 0;
    // Rules placed beforehand (placeRules) on the list globalRules gave.
    virtual QCoro::Task<void> putPlacedRules(PlacedRules placed) = 0;
    virtual QCoro::Task<void> deleteRules(QList<qint64> ids) = 0;
};

} // namespace tovra::pages::account
