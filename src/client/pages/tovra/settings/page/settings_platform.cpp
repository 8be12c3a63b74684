/*
 * Connects the settings page to the running program: the page's frame gives the cells, messages
 * and dialogs, a SettingsControl takes the changes of settings and rules, and the clipboard,
 * autostart, LAN address and Windows helper service are reached from here. Changes go through
 * control(), which falls back to a refusing object when there is no SettingsControl, so the
 * methods need no null check of their own. The autostart function is shared by the whole process:
 * until setLiveAutoLaunch has stored one, setAutoLaunch answers false.
 */
#include "pages/tovra/settings/page/settings_platform.h"

#include "pages/tovra/brand/open_outside.h"

#include "actions/detached_task.h"
#include "common/print.h"
#include "common/utils.h"
#include "helper/windows.h"
#include "views/frame_services.h"
#include "providers/state_container.h"
#include "common/traced_error.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QtConcurrent>

#include <qcoro/qcorofuture.h>

#include <stdexcept>

using namespace Qt::StringLiterals;

namespace tovra::pages::settings {

namespace {

// A function-local static is built at its first use, so the setter can run at any point of startup
// without depending on the order of static initialisation. It starts out empty.
std::function<bool(bool)>& liveAutoLaunch()
{
    static std::function<bool(bool)> update;
    return update;
}

// Takes the task by value, so the coroutine keeps it alive until the dialog is answered; the
// answer is then dropped.
QCoro::Task<void> discardAnswer(QCoro::Task<std::optional<bool>> answer) { co_await answer; }

class LiveSettingsPlatform : public SettingsPlatform {
public:
    LiveSettingsPlatform(PageFrame& frame, account::SettingsControl* control) : frame_(frame), control_(control) {}

    bool attached() override { return frame_.cells() != nullptr; }
    StateContainer& cells() override
    {
        StateContainer* container = frame_.cells();
        if (!container)
            throw std::logic_error("the settings page needs the run's cells");
        return *container;
    }
    void notify(const QString& text, platform::MessageKind kind) override { frame_.showNotifier(text, kind); }
    void showMessage(const QString& title, const QString& body) override
    {
        MessageOptions options;
        options.title = title;
        options.cancelable = false;
        // Nobody waits for the answer.
        runDetached(discardAnswer(frame_.showMessage(body, options)), u"settings message"_s);
    }
    void copyText(const QString& text) override
    {
        if (QClipboard* clipboard = QGuiApplication::clipboard())
            clipboard->setText(text);
    }
    void openUrl(const QString& url) override { brand::openOutside(frame_, url, u"settings link"_s); }
    QCoro::Task<bool> setAutoLaunch(bool enabled) override
    {
        // A copy, so the function called stays alive even if setLiveAutoLaunch replaces the stored
        // one meanwhile. While none is set, the && gives false without a call, and the page's
        // toggle is rolled back.
        const auto update = liveAutoLaunch();
        co_return update&& update(enabled);
    }
    QCoro::Task<QString> localIpAddress() override
    {
        // Listing the interfaces may block on the system; off the UI thread.
        auto listing = QtConcurrent::run([] { return utils().getLocalIpAddress(); });
        co_return co_await listing;
    }
    void setThemeMode(ThemeMode mode) override { control("the theme mode").setThemeMode(mode); }
    void setLocale(const QString& locale) override { control("the locale").setLocale(locale); }
    void setAutoLaunchSetting(bool enabled) override { control("autostart").setAutoLaunchSetting(enabled); }
    void setOverrideDns(bool enabled) override { control("the DNS override").setOverrideDns(enabled); }
    void setAllowLan(bool allow) override { control("the LAN access").setAllowLan(allow); }
    void applyProfileDebounce() override
    {
        // Without cells the request ends here quietly; going on with no operations would log an
        // error.
        if (attached())
            control("the apply").applyProfileDebounce();
    }
    QList<Rule> globalRules() override { return control("the rules").globalRules(); }
    QCoro::Task<void> putRules(QList<Rule> rules) override { return control("the rules").putRules(std::move(rules)); }
    QCoro::Task<void> putPlacedRules(PlacedRules placed) override
    {
        return control("the rules").putPlacedRules(std::move(placed));
    }
    QCoro::Task<void> deleteRules(QList<qint64> ids) override
    {
        return control("the rules").deleteRules(std::move(ids));
    }
    bool hasServiceControl() override { return true; }
    QCoro::Task<WindowsHelperServiceActionResult> runServiceAction(HelperServiceAction action) override
    {
        Windows& control = windows();
        // Each case has braces of its own because a jump to a later label may not pass the
        // initialisation of running.
        switch (action) {
        case HelperServiceAction::start: {
            auto running = control.startInstalledServiceAction();
            co_return co_await running;
        }
        case HelperServiceAction::repair: {
            auto running = control.repairServiceElevated();
            co_return co_await running;
        }
        case HelperServiceAction::reinstall: {
            auto running = control.reinstallServiceElevated();
            co_return co_await running;
        }
        case HelperServiceAction::stop: {
            auto running = control.stopInstalledServiceAction();
            co_return co_await running;
        }
        }
        // Reached only by a value outside the four enumerators, each of which returns above.
        co_return WindowsHelperServiceActionResult{};
    }

private:
    // The context's operations, or, without them, operations that change
    // nothing and say so: the page reads on as before and a write of rules
    // fails.
    account::SettingsControl& control(const char* what)
    {
        if (control_)
            return *control_;
        commonPrint().log(
            u"The settings page has no settings operations for %1; nothing was changed"_s.arg(QLatin1StringView(what)),
            LogLevel::error);
        return refusing_;
    }

    // The setters return nothing and so cannot report a refusal to the caller; the rule writes
    // return a task, which carries the failure to whoever awaits it.
    class Refusing : public account::SettingsControl {
    public:
        void setThemeMode(ThemeMode) override {}
        void setLocale(const QString&) override {}
        void setAutoLaunchSetting(bool) override {}
        void setOverrideDns(bool) override {}
        void setAllowLan(bool) override {}
        void applyProfileDebounce() override {}
        QList<Rule> globalRules() override { return {}; }
        QCoro::Task<void> putRules(QList<Rule>) override { return refused(); }
        QCoro::Task<void> putPlacedRules(PlacedRules) override { return refused(); }
        QCoro::Task<void> deleteRules(QList<qint64>) override { return refused(); }

    private:
        static QCoro::Task<void> refused()
        {
            throw TracedRuntimeError("the rules cannot be changed here");
            // Never reached, but its presence makes this function a coroutine: the exception is
            // kept in the task and thrown at the co_await, instead of leaving the call itself.
            co_return;
        }
    };

    PageFrame& frame_;
    account::SettingsControl* control_;
    // A member, so the reference control() returns stays valid as long as the platform does.
    Refusing refusing_;
};

} // namespace

void setLiveAutoLaunch(std::function<bool(bool)> update) { liveAutoLaunch() = std::move(update); }

std::shared_ptr<SettingsPlatform> liveSettingsPlatform(PageFrame& frame, account::SettingsControl* control)
{
    return std::make_shared<LiveSettingsPlatform>(frame, control);
}

} // namespace tovra::pages::settings
