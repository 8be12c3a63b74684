#pragma once
// The run's side of the settings page's operations: each one a change of
// the run's cells through the notifier of the cell that keeps it (the theme,
// application and routing settings, the global rules), the apply through
// the set-up action. Made on any container, so a test's platform can hand
// the page the very same operations on cells of its own.
#include "pages/tovra/account/settings_control.h"

namespace tovra {
class StateContainer;
} // namespace tovra

namespace tovra::pages::shell {

class RunSettingsControl : public account::SettingsControl {
public:
    // `cells` must outlive this object.
    explicit RunSettingsControl(StateContainer& cells) : cells_(cells) {}

    void setThemeMode(ThemeMode mode) override;
    void setLocale(const QString& locale) override;
    void setAutoLaunchSetting(bool enabled) override;
    void setOverrideDns(bool enabled) override;
    void setAllowLan(bool allow) override;
    void applyProfileDebounce() override;
    QList<Rule> globalRules() override;
    QCoro::Task<void> putRules(QList<Rule> rules) override;
    QCoro::Task<void> putPlacedRules(PlacedRules placed) override;
    QCoro::Task<void> deleteRules(QList<qint64> ids) override;

private:
    StateContainer& cells_;
};

} // namespace tovra::pages::shell
