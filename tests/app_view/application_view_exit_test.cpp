// The end of the run through the application view: its disposal destroys
// the core link and leaves through the system action, and the core link is
// destroyed once although both ask for it.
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
        ASSERT_EQ(runTask(controller->preload()), QString());
        cells = createStateContainer(
            AppState{}, Config{},
            {CellOverride::value(preferencesProvider(), &prefs),
             CellOverride::value(desktopObjectsProvider(), &objects),
             CellOverride::value(processEndProvider(), ProcessEnd([this](int code) { endCodes.append(code); })),
             CellOverride::value(coreControllerProvider(), controller.get())});
        globalState().setContainer(cells.get());
    }
    void TearDown() override
    {
        view.reset();
        globalState().setContainer(nullptr);
        cells.reset();
        controller.reset();
        CoreFixture::TearDown();
    }
    int helperStops()
    {
        int n = 0;
        for (const auto& request : helperServer.requests())
            n += request.path == "/stop";
        return n;
    }

    FakeProtectedStorage secrets;
    Preferences prefs{nullptr, secrets};
    QStringList journal;
    FakeTray tray{&journal};
    FakeWindow window{&journal};
    FakeProxy proxy{&journal};
    platform::DesktopObjects objects;
    LoopbackHttpServer helperServer;
    QList<int> endCodes;
    std::unique_ptr<CoreController> controller;
    std::unique_ptr<StateContainer> cells;
    std::unique_ptr<ApplicationView> view;
};

} // namespace

TEST_F(ApplicationViewExitTest, DisposalEndsTheRunInOrderWithOneDestroyOfTheCoreLink)
{
    GlobalState state;
    state.markAttached();
    AppLog log(state);
    view = std::make_unique<ApplicationView>(*cells);
    runTask(view->start(AttachHooks{}));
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
    EXPECT_EQ(journal.size(), 3);
    EXPECT_EQ(helperStops(), 1);
    EXPECT_EQ(endCodes, QList<int>{0});
}
