// The home page's model over the run's cells: the connect button's busy flag
// and what the model takes in from the cells it watches.
#include "pages/tovra/home/home_page_model.h"

#include "actions/road_fixture.h"
#include "actions/update_prompt.h"
#include "providers/app_state_cells.h"
#include "providers/settings_cells.h"

#include <QElapsedTimer>
#include <QSignalSpy>

using namespace tovra;
using namespace tovra::pages;
using namespace tovra::test;

namespace {

class HomePageModelTest : public SetupActionTest {
protected:
    void TearDown() override
    {
        model.reset();
        SetupActionTest::TearDown();
    }
    std::unique_ptr<HomePageModel> model;
};

} // namespace

TEST_F(HomePageModelTest, TheButtonIsBusyUntilShortlyAfterItsWorkAndIgnoresTapsMeanwhile)
{
    make(1);
    model = std::make_unique<HomePageModel>();
    // No shell: no plan, so a tap asks for one.
    QElapsedTimer took;
    took.start();
    model->tapConnect();
    EXPECT_TRUE(model->connectBusy());
    model->tapConnect();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !model->connectBusy(); }, 20000));
    EXPECT_GE(took.elapsed(), 440);
    EXPECT_EQ(queue.shown, QStringList{connect_texts::buyFirst});
    model->tapConnect();
    EXPECT_TRUE(QTest::qWaitFor([&] { return queue.shown.size() == 2; }, 20000));
}

TEST_F(HomePageModelTest, TakesInTheWatchedCells)
{
    make(1);
    model = std::make_unique<HomePageModel>();
    EXPECT_EQ(model->uploadSpeed(), u"0B/s"_s);
    EXPECT_FALSE(model->hasUpdate());
    EXPECT_FALSE(model->connected());

    cells->notifier(trafficsProvider()).addTraffic(Traffic{1536, 3 * 1024 * 1024});
    cells->set(availableUpdateProvider(), Json::parse(R"({"body": "notes"})"));
    // The speed is taken in at once and alone (speedChanged), the rest on
    // the next turn of the event loop.
    EXPECT_EQ(model->uploadSpeed(), u"1.5KB/s"_s);
    EXPECT_EQ(model->downloadSpeed(), u"3MB/s"_s);
    EXPECT_TRUE(QTest::qWaitFor([&] { return model->hasUpdate(); }, 20000));
    EXPECT_EQ(model->updateTag(), QString()); // the badge says "有更新"
    cells->set(availableUpdateProvider(), Json::parse(R"({"tag_name": "v2.1.0"})"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return model->updateTag() == u"v2.1.0"_s; }, 20000));

    cells->set(initProvider(), true);
    runTask(cells->notifier(setupActionProvider()).updateStatus(true));
    EXPECT_TRUE(QTest::qWaitFor([&] { return model->connected(); }, 20000));
    // Stopping empties the traffic.
    runTask(cells->notifier(setupActionProvider()).updateStatus(false));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !model->connected() && model->uploadSpeed() == u"0B/s"_s; }, 20000));
    // The mode and TUN of the settings.
    cells->update(patchClashConfigProvider(), [](PatchClashConfig c) {
        c.mode = Mode::global;
        c.tun.enable = true;
        return c;
    });
    EXPECT_TRUE(QTest::qWaitFor([&] { return model->mode() == u"global"_s && model->tunEnabled(); }, 20000));

    // One traffic sample redraws the speed alone, nothing else of the page.
    QSignalSpy everything(model.get(), &HomePageModel::changed);
    QSignalSpy speed(model.get(), &HomePageModel::speedChanged);
    cells->notifier(trafficsProvider()).addTraffic(Traffic{2048, 0});
    QTest::qWait(20);
    EXPECT_EQ(speed.size(), 1);
    EXPECT_EQ(everything.size(), 0);
}
