#pragma once
// The settings page's outside world for tests: the page's cells in a
// container of the test's own, changed by the run's own operations on it,
// and every message, copy, link, autostart request, apply and maintenance
// action recorded.
#include "pages/tovra/settings/diagnostics/windows_diagnostics_sources.h"
#include "pages/tovra/settings/page/settings_platform.h"
#include "pages/tovra/shell/run_settings_control.h"

#include "helper/windows.h"
#include "providers/state_container.h"

#include <QDeadlineTimer>
#include <QStringList>

#include <qcoro/qcorotimer.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>

namespace tovra::test {

class FakeSettingsPlatform : public pages::settings::SettingsPlatform {
public:
    explicit FakeSettingsPlatform(QList<CellOverride> overrides = {}) : cells_(std::move(overrides)) {}

    StateContainer& cells() override { return cells_; }
    void setThemeMode(ThemeMode mode) override { run().setThemeMode(mode); }
    void setLocale(const QString& locale) override { run().setLocale(locale); }
    void setAutoLaunchSetting(bool enabled) override { run().setAutoLaunchSetting(enabled); }
    void setOverrideDns(bool enabled) override { run().setOverrideDns(enabled); }
    void setAllowLan(bool allow) override { run().setAllowLan(allow); }
    QList<Rule> globalRules() override { return run().globalRules(); }
    QCoro::Task<void> putRules(QList<Rule> rules) override
    {
        ++addWrites;
        // Held until the test lets it go (for a minute at most).
        for (QDeadlineTimer limit(std::chrono::minutes(1)); holdAdds && !limit.hasExpired();)
            co_await QCoro::sleepFor(std::chrono::milliseconds(10));
        co_await run().putRules(std::move(rules));
    }
    QCoro::Task<void> putPlacedRules(PlacedRules placed) override
    {
        ++importWrites;
        // Held until the test lets it go (for a minute at most).
        for (QDeadlineTimer limit(std::chrono::minutes(1)); holdImports && !limit.hasExpired();)
            co_await QCoro::sleepFor(std::chrono::milliseconds(10));
        co_await run().putPlacedRules(std::move(placed));
    }
    QCoro::Task<void> deleteRules(QList<qint64> ids) override { return run().deleteRules(std::move(ids)); }
    void notify(const QString& text, platform::MessageKind kind) override
    {
        toasts.append(text);
        kinds.append(kind);
    }
    void showMessage(const QString& title, const QString& body) override
    {
        messages.append(title + QStringLiteral(" | ") + body);
    }
    void copyText(const QString& text) override { clipboard = text; }
    void openUrl(const QString& url) override { opened.append(url); }
    QCoro::Task<bool> setAutoLaunch(bool enabled) override
    {
        autoLaunchAsked.append(enabled);
        if (autoLaunchThrows)
            throw std::runtime_error("no autostart service");
        co_return autoLaunchAnswer;
    }
    QCoro::Task<QString> localIpAddress() override
    {
        ++ipLookups;
        co_return lanIp;
    }
    void applyProfileDebounce() override { ++applies; }
    bool hasServiceControl() override { return serviceControl; }
    QCoro::Task<WindowsHelperServiceActionResult> runServiceAction(pages::settings::HelperServiceAction action) override
    {
        actions.append(int(action));
        mostActionsAtOnce = std::max(mostActionsAtOnce, ++actionsAtOnce);
        if (actionDelay.count() > 0)
            co_await QCoro::sleepFor(actionDelay);
        --actionsAtOnce;
        co_return actionResult;
    }
    std::shared_ptr<pages::settings::WindowsDiagnosticsSources> diagnosticsSources() override { return sources; }

    QStringList toasts;
    QList<platform::MessageKind> kinds;
    QStringList messages;
    QString clipboard;
    QStringList opened;
    QList<bool> autoLaunchAsked;
    bool autoLaunchAnswer = true;
    bool autoLaunchThrows = false;
    QString lanIp;
    int ipLookups = 0;
    int applies = 0;
    bool serviceControl = true;
    QList<int> actions;
    // Actions running now, and the most that ever ran at once.
    int actionsAtOnce = 0;
    int mostActionsAtOnce = 0;
    std::chrono::milliseconds actionDelay{0};
    // While set, an import's write waits before it stores anything, so that
    // what a test asks meanwhile is asked while an import is written.
    bool holdImports = false;
    // The imports' writes begun.
    int importWrites = 0;
    // The same for the writes of single rules (an add).
    bool holdAdds = false;
    int addWrites = 0;
    WindowsHelperServiceActionResult actionResult{true, WindowsHelperServiceStatus::running};
    std::shared_ptr<pages::settings::WindowsDiagnosticsSources> sources;

private:
    // The run's operations on whatever cells() gives (a subclass may give
    // other cells).
    pages::shell::RunSettingsControl run() { return pages::shell::RunSettingsControl(cells()); }

    StateContainer cells_;
};

} // namespace tovra::test
