#pragma once
// A state container as start-up makes it, a real main window offscreen with
// its rendering pause, and a window-extension channel whose native side
// records what it is sent.
#include "actions/actions_fixture.h"
#include "platform/channels/window_ext_manager.h"
#include "platform/main_window/quick_main_window.h"
#include "platform/main_window/render.h"
#include "providers/settings_cells.h"
#include "support/run_task.h"
#include "support/wait_until.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <functional>

namespace tovra::test {

class RecordingNative final : public platform::MethodCallHandler {
public:
    QCoro::Task<std::optional<QVariant>> onMethodCall(platform::MethodCall call) override
    {
        calls.append(call);
        co_return std::nullopt;
    }
    QList<platform::MethodCall> calls;
};

class WindowFixture : public ActionsFixture {
protected:
    void SetUp() override
    {
        ActionsFixture::SetUp();
        hub.setNativeHandler(u"window_ext"_s, &native);
        main = std::make_unique<platform::QuickMainWindow>(&window, render, [] { return QPoint(10, 10); });
    }
    // Initialises the window and waits until its showing has settled
    // (activation, focus), so that a test's own events come after.
    void initShown()
    {
        runTask(main->init({}));
        waitUntil([&] { return window.isActive(); }, std::chrono::milliseconds(500));
        QCoreApplication::processEvents();
    }
    void TearDown() override
    {
        main.reset();
        hub.setNativeHandler(u"window_ext"_s, nullptr);
    }

    QQuickWindow window;
    platform::Render render{&window, std::chrono::milliseconds(100)};
    platform::ChannelHub hub;
    RecordingNative native;
    platform::WindowExtManager ext{hub};
    std::unique_ptr<platform::QuickMainWindow> main;
};

} // namespace tovra::test
