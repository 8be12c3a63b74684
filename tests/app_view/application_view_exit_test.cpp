// The end of the run through the application view: its disposal destroys
// the core link and leaves through the system action, and the core link is
// destroyed once although both ask for it, and is down before the process
// ends whichever of them asked first.
#include "actions/app_container.h"
#include "actions/system_action.h"
#include "app_log.h"
#include "app_view/application_view.h"
#include "core/core_fixture.h"
#include "platform/desktop/desktop_objects.h"
#include "platform/single_instance/link_manager.h"
#include "preferences/preferences.h"
#include "providers/desktop_cells.h"
#include "providers/global_state.h"
#include "providers/service_cells.h"
#include "support/fake_desktop.h"
#include "support/fake_protected_storage.h"
#include "support/loopback_http_server.h"

#include <gtest/gtest.h>

using namespace tovra;
using namespace tovra::test;
using namespace Qt::StringLiterals;

namespace {

class ApplicationViewExitTest : public CoreFixture {
protected:
    void SetUp() override
    {
        CoreFixture::SetUp();
        helperServer.answer(200, {}, {});
        objects.setTray(&tray);
        objects.setWindow(&window);
        objects.setProxy(&proxy);
        controller = std::make_unique<CoreController>(makeService(shortLimits(), helperServer.baseUrl()));
        // An empty string is the result expected of a preload that succeeded; without it the core
        // checks in the tests would mean nothing.
        ASSERT_EQ(runTask(controller->preload()), QString());
        cells = createStateContainer(AppState{}, Config{},
                                     {CellOverride::value(preferencesProvider(), &prefs),
                                      CellOverride::value(desktopObjectsProvider(), &objects),
                                      CellOverride::value(processEndProvider(), ProcessEnd([this](int code) {
                                                              // The hook runs before the code is recorded, so a
                                                              // test can look at the state at the very moment the
                                                              // process would end.
                                                              if (onEnd)
                                                                  onEnd();
                                                              endCodes.append(code);
                                                          })),
                                      CellOverride::value(coreControllerProvider(), controller.get())});
        globalState().setContainer(cells.get());
    }
    void TearDown() override
    {
        // The order matters: the view holds a reference to the container, the global state a
        // pointer to it, and the container a raw pointer to the controller. Each user goes before
        // what it uses, and the base fixture is torn down last.
        view.reset();
        globalState().setContainer(nullptr);
        cells.reset();
        controller.reset();
        CoreFixture::TearDown();
    }
    void startView()
    {
        view = std::make_unique<ApplicationView>(*cells);
        runTask(view->start(AttachHooks{}));
    }
    int helperStops()
    {
        // Requests to other paths add 0, so only those for "/stop" count.
        int n = 0;
        for (const auto& request : helperServer.requests())
            n += request.path == "/stop";
        return n;
    }

    FakeProtectedStorage secrets;
    Preferences prefs{nullptr, secrets};
    // Declared before the fakes, which keep its address.
    QStringList journal;
    FakeTray tray{&journal};
    FakeWindow window{&journal};
    FakeProxy proxy{&journal};
    platform::DesktopObjects objects;
    LoopbackHttpServer helperServer;
    QList<int> endCodes;
    std::function<void()> onEnd;
    std::unique_ptr<CoreController> controller;
    std::unique_ptr<StateContainer> cells;
    std::unique_ptr<ApplicationView> view;
};

} // namespace

TEST_F(ApplicationViewExitTest, DisposalEndsTheRunInOrderWithOneDestroyOfTheCoreLink)
{
    // A log line is kept only while this state is attached, so it is marked before anything that
    // should be logged runs.
    GlobalState state;
    state.markAttached();
    AppLog log(state);
    startView();
    ASSERT_TRUE(view->autoUpdatePending());
    ASSERT_TRUE(service->isCompleted()) << "the stand-in core runs";

    runTask(view->dispose());
    EXPECT_FALSE(view->autoUpdatePending());
    EXPECT_FALSE(service->isCompleted()) << "the core is gone";
    EXPECT_EQ(journal, (QStringList{u"proxy.stop"_s, u"tray.destroy"_s, u"window.close"_s}));
    EXPECT_EQ(helperStops(), 1) << "the helper service is asked once to stop the core";
    EXPECT_EQ(log.lines.count(u"[APP] exit"_s), 1) << log.lines.join(u"\n"_s).toStdString();
    EXPECT_EQ(endCodes, QList<int>{0});

    // The tray's exit entry arriving afterwards finds the run ended.
    runTask(cells->notifier(systemActionProvider()).handleExit());
    // Still the three entries of the disposal: the late exit adds no second stop, close or end.
    EXPECT_EQ(journal.size(), 3);
    EXPECT_EQ(helperStops(), 1);
    EXPECT_EQ(endCodes, QList<int>{0});
}

TEST_F(ApplicationViewExitTest, TheSystemsRequestToEndEndsTheProcessOnlyOnceTheCoreLinkIsDown)
{
    GlobalState state;
    state.markAttached();
    AppLog log(state);
    startView();
    ASSERT_TRUE(service->isCompleted()) << "the stand-in core runs";
    // As in the running client: the last window's close disposes of the
    // view, which asks for the core link's end before the exit path does.
    std::optional<QCoro::Task<void>> disposing;
    // The task is stored outside the callback, so the disposal can go on after the close returns
    // and be waited for later.
    window.onClose = [&] { disposing.emplace(view->dispose()); };
    struct AtEnd {
        bool coreConnected;
        bool serverListening;
        int helperStops;
    };
    std::optional<AtEnd> atEnd;
    // Taken inside the process end itself; a look after the run could not tell whether the core
    // went down before or after it.
    onEnd = [&] { atEnd = AtEnd{service->isCompleted(), service->transport().isReady(), helperStops()}; };

    runTask(cells->notifier(systemActionProvider()).handleExit());
    ASSERT_TRUE(disposing) << journal.join(u", "_s).toStdString();
    runTask(std::move(*disposing));
    // Empty if the process end was never reached, so this must hold before the snapshot is read.
    ASSERT_TRUE(atEnd);
    EXPECT_FALSE(atEnd->coreConnected) << "the core is ended before the process";
    EXPECT_FALSE(atEnd->serverListening) << "the pipe server is closed before the process ends";
    EXPECT_EQ(atEnd->helperStops, 1) << "the helper service was asked to stop its core";
    // Exit and disposal both ran here, yet one end is recorded.
    EXPECT_EQ(endCodes, QList<int>{0});
    EXPECT_EQ(log.lines.count(u"[APP] exit"_s), 1) << log.lines.join(u"\n"_s).toStdString();
}
