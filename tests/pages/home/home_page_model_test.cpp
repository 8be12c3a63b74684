// The home page's model over the run's cells: the connect button's busy flag
// and what the model takes in from the cells it watches.
#include "pages/tovra/home/home_page_model.h"

#include "actions/road_fixture.h"
#include "pages/common/test_page_context.h"
#include "actions/update_prompt.h"
#include "providers/app_state_cells.h"
#include "providers/settings_cells.h"

#include <QElapsedTimer>
#include <QMetaProperty>
#include <QSet>
#include <QSignalSpy>

#include <memory>
#include <utility>
#include <vector>

using namespace tovra;
using namespace tovra::pages::home;
using namespace tovra::test;

namespace {

// Counts the notify signals of the model and of its parts (but those left
// out), by "part.signal".
class NotifyCount {
public:
    explicit NotifyCount(HomePageModel& model, const QList<QObject*>& leftOut = {})
    {
        for (auto [object, part] : {std::pair<QObject*, QString>{&model, u"model"_s},
                                    {model.header(), u"header"_s},
                                    {model.notices(), u"notices"_s},
                                    {model.speed(), u"speed"_s},
                                    {model.card(), u"card"_s}}) {
            if (!leftOut.contains(object))
                watch(object, part);
        }
    }
    qsizetype count() const { return names().size(); }
    QStringList names() const
    {
        QStringList names;
        for (const auto& [name, spy] : spies_)
            for (qsizetype i = 0; i < spy->size(); ++i)
                names.append(name);
        return names;
    }
    void clear()
    {
        for (const auto& entry : spies_)
            entry.second->clear();
    }

private:
    void watch(QObject* object, const QString& part)
    {
        const QMetaObject* meta = object->metaObject();
        QSet<int> seen;
        for (int i = meta->propertyOffset(); i < meta->propertyCount(); ++i) {
            const QMetaMethod signal = meta->property(i).notifySignal();
            if (!signal.isValid() || seen.contains(signal.methodIndex()))
                continue;
            seen.insert(signal.methodIndex());
            const QByteArray signature = QByteArray::number(QSIGNAL_CODE) + signal.methodSignature();
            spies_.emplace_back(part + u'.' + QString::fromLatin1(signal.name()),
                                std::make_unique<QSignalSpy>(object, signature.constData()));
        }
    }
    std::vector<std::pair<QString, std::unique_ptr<QSignalSpy>>> spies_;
};

class HomePageModelTest : public SetupActionTest {
protected:
    void TearDown() override
    {
        model.reset();
        SetupActionTest::TearDown();
    }
    // The page in its context, which hands the run's frame (its cells and
    // its messages, caught in `queue`); it takes the cells in at once, as a
    // shown page does.
    void makeModel()
    {
        model = std::make_unique<HomePageModel>();
        context.adopt(*model);
        model->recompute();
    }

    TestPageContext context;
    std::unique_ptr<HomePageModel> model;
};

} // namespace

TEST_F(HomePageModelTest, TheButtonIsBusyUntilShortlyAfterItsWorkAndIgnoresTapsMeanwhile)
{
    make(1);
    makeModel();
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
    makeModel();
    EXPECT_EQ(model->speed()->uploadSpeed(), u"0B/s"_s);
    EXPECT_FALSE(model->header()->hasUpdate());
    EXPECT_FALSE(model->connected());

    cells->notifier(trafficsProvider()).addTraffic(Traffic{1536, 3 * 1024 * 1024});
    cells->set(availableUpdateProvider(), Json::parse(R"({"body": "notes"})"));
    // The speed is taken in at once and alone (speedChanged), the rest on
    // the next turn of the event loop.
    EXPECT_EQ(model->speed()->uploadSpeed(), u"1.5KB/s"_s);
    EXPECT_EQ(model->speed()->downloadSpeed(), u"3MB/s"_s);
    EXPECT_TRUE(QTest::qWaitFor([&] { return model->header()->hasUpdate(); }, 20000));
    EXPECT_EQ(model->header()->updateTag(), QString()); // the badge says "有更新"
    cells->set(availableUpdateProvider(), Json::parse(R"({"tag_name": "v2.1.0"})"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return model->header()->updateTag() == u"v2.1.0"_s; }, 20000));

    cells->set(initProvider(), true);
    runTask(cells->notifier(setupActionProvider()).updateStatus(true));
    EXPECT_TRUE(QTest::qWaitFor([&] { return model->connected(); }, 20000));
    // Stopping empties the traffic.
    runTask(cells->notifier(setupActionProvider()).updateStatus(false));
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return !model->connected() && model->speed()->uploadSpeed() == u"0B/s"_s; }, 20000));
    // The mode and TUN of the settings.
    cells->update(patchClashConfigProvider(), [](PatchClashConfig c) {
        c.mode = Mode::global;
        c.tun.enable = true;
        return c;
    });
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return model->card()->mode() == u"global"_s && model->card()->tunEnabled(); }, 20000));

    // One traffic sample redraws the speed alone, nothing else of the page
    // (not the card's node row, not the header).
    NotifyCount others(*model, {model->speed()});
    QSignalSpy speed(model->speed(), &HomeSpeed::speedChanged);
    cells->notifier(trafficsProvider()).addTraffic(Traffic{2048, 0});
    ASSERT_TRUE(QTest::qWaitFor([&] { return speed.size() > 0; }, 180000));
    QTest::qWait(20); // and nothing more
    EXPECT_EQ(speed.size(), 1);
    EXPECT_EQ(others.count(), 0) << others.names().join(u", "_s).toStdString();
}

TEST_F(HomePageModelTest, AChangeTellsOnlyWhatShowsIt)
{
    make(1);
    makeModel();
    // Taking in the same values again tells nobody.
    {
        NotifyCount all(*model);
        model->recompute();
        EXPECT_EQ(all.count(), 0) << all.names().join(u", "_s).toStdString();
    }
    // A change of the mode tells the card's mode, nothing else.
    NotifyCount all(*model);
    cells->update(patchClashConfigProvider(), [](PatchClashConfig c) {
        c.mode = Mode::global;
        return c;
    });
    EXPECT_TRUE(QTest::qWaitFor([&] { return model->card()->mode() == u"global"_s; }, 20000));
    QTest::qWait(20);
    EXPECT_EQ(all.names(), QStringList{u"card.modeChanged"_s});
    // A new update check's result tells the header's badge alone.
    all.clear();
    cells->set(availableUpdateProvider(), Json::parse(R"({"tag_name": "v2.1.0"})"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return model->header()->hasUpdate(); }, 20000));
    QTest::qWait(20);
    EXPECT_EQ(all.names(), QStringList{u"header.updateChanged"_s});
}
