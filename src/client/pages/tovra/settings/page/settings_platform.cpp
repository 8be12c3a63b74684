#include "pages/tovra/settings/page/settings_platform.h"

#include "pages/tovra/settings/diagnostics/windows_diagnostics_sources.h"

#include "pages/tovra/brand/open_outside.h"

#include "actions/detached_task.h"
#include "actions/setup_action.h"
#include "common/utils.h"
#include "helper/windows.h"
#include "views/frame_services.h"
#include "providers/state_container.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QtConcurrent>

#include <qcoro/qcorofuture.h>

#include <stdexcept>

using namespace Qt::StringLiterals;

namespace tovra::pages::settings {

namespace {

std::function<bool(bool)>& liveAutoLaunch()
{
    static std::function<bool(bool)> update;
    return update;
}

QCoro::Task<void> discardAnswer(QCoro::Task<std::optional<bool>> answer) { co_await answer; }

class LiveSettingsPlatform : public SettingsPlatform {
public:
    explicit LiveSettingsPlatform(PageFrame& frame) : frame_(frame) {}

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
    void openUrl(const QString& url) override { brand::openOutside(url, u"settings link"_s); }
    QCoro::Task<bool> setAutoLaunch(bool enabled) override
    {
        const auto update = liveAutoLaunch();
        co_return update&& update(enabled);
    }
    QCoro::Task<QString> localIpAddress() override
    {
        // Listing the interfaces may block on the system; off the UI thread.
        auto listing = QtConcurrent::run([] { return utils().getLocalIpAddress(); });
        co_return co_await listing;
    }
    void applyProfileDebounce() override
    {
        if (attached())
            cells().notifier(setupActionProvider()).applyProfileDebounce();
    }
    bool hasServiceControl() override { return true; }
    QCoro::Task<WindowsHelperServiceActionResult> runServiceAction(HelperServiceAction action) override
    {
        Windows& control = windows();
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
        co_return WindowsHelperServiceActionResult{};
    }
    std::shared_ptr<WindowsDiagnosticsSources> diagnosticsSources() override
    {
        return liveWindowsDiagnosticsSources(frame_);
    }

private:
    PageFrame& frame_;
};

} // namespace

void setLiveAutoLaunch(std::function<bool(bool)> update) { liveAutoLaunch() = std::move(update); }

std::shared_ptr<SettingsPlatform> liveSettingsPlatform(PageFrame& frame)
{
    return std::make_shared<LiveSettingsPlatform>(frame);
}

} // namespace tovra::pages::settings
