// The proxies action against the stand-in core.
#include "actions/delay_bursts.h"
#include "actions/proxies_action.h"
#include "providers/derived_cells.h"
#include "providers/settings_cells.h"
#include "road_fixture.h"

#include <QElapsedTimer>

using namespace tovra;
using namespace tovra::test;

namespace {

class ProxiesActionTest : public SetupActionTest {
protected:
    // Looked up on each call rather than kept, so it belongs to whichever container cells holds at
    // that moment; several tests call make() more than once.
    ProxiesAction& proxies() { return cells->notifier(proxiesActionProvider()); }
};

} // namespace

TEST_F(ProxiesActionTest, GroupsAreAskedForAgainWhileTheCoreHasNone)
{
    // With "2" the first two requests bring no groups and the third does, so three are sent. With
    // "3" the third is empty as well and no fourth follows.
    struct Case {
        const char* emptyAnswers;
        int asked;
        bool groups;
    };
    for (const Case c : {Case{"0", 1, true}, Case{"2", 3, true}, Case{"3", 3, false}}) {
        SCOPED_TRACE(c.emptyAnswers);
        qputenv("TOVRA_FAKE_CORE_EMPTY_PROXIES", c.emptyAnswers);
        make(1);
        // The cell starts with one group, so finding it empty in the "3" case proves that
        // updateGroups() overwrote it and did not just leave it alone.
        cells->set(groupsProvider(), QList<Group>{Group{}});
        // One request needs no pause and three need two, so the lower bound checked below is 0 ms
        // or 2 * 190 = 380 ms.
        QElapsedTimer took;
        took.start();
        runTask(proxies().updateGroups());
        EXPECT_EQ(sent("getProxies").size(), c.asked);
        // 200 ms between attempts (the event loop's coarse timers may fire
        // up to 5 % early).
        EXPECT_GE(took.elapsed(), (c.asked - 1) * 190);
        EXPECT_EQ(!cells->read(groupsProvider()).isEmpty(), c.groups);
        end();
    }
}

TEST_F(ProxiesActionTest, OnlyTheLastProxyChangeWithin600MsIsMade)
{
    for (const bool close : {true, false}) {
        SCOPED_TRACE(close);
        Config config;
        config.appSettingProps.closeConnections = close;
        make(1, true, config);
        const qint64 before = checkIpNum();
        proxies().changeProxyDebounce(u"A"_s, u"node-a"_s);
        // Half of the 600 ms window: the change to "A" is still waiting when the one to "B"
        // replaces it.
        QTest::qWait(300);
        proxies().changeProxyDebounce(u"B"_s, u"node-b"_s);
        ASSERT_TRUE(QTest::qWaitFor([&] { return checkIpNum() == before + 1; }, 20000));
        const QList<Json> changes = sent("changeProxy");
        ASSERT_EQ(changes.size(), 1);
        EXPECT_EQ(changes[0], (Json{{"group-name", "B"}, {"proxy-name", "node-b"}}));
        const QStringList order = methods();
        const QString connections = close ? u"closeConnections"_s : u"resetConnections"_s;
        // indexOf() gives -1 for a method that was not sent, so this one comparison checks both
        // that the connections request went out and that it came after the change.
        EXPECT_GT(order.indexOf(connections), order.indexOf(u"changeProxy"_s));
        EXPECT_FALSE(order.contains(close ? u"resetConnections"_s : u"closeConnections"_s));
        // The groups follow 600 ms later, and the counter stays.
        ASSERT_TRUE(QTest::qWaitFor([&] { return methods().contains(u"getProxies"_s); }, 20000));
        EXPECT_EQ(checkIpNum(), before + 1);
        end();
    }
}

// A node choice may select in two groups (its own and "GLOBAL"): the one
// timer keeps the whole choice, not only its last group.
TEST_F(ProxiesActionTest, TheSelectionsOfOneChoiceGoOutTogetherAndALaterChoiceReplacesThem)
{
    make(1);
    const qint64 before = checkIpNum();
    proxies().changeProxiesDebounce({{u"A"_s, u"node-a"_s}, {u"GLOBAL"_s, u"node-a"_s}});
    QTest::qWait(300);
    proxies().changeProxiesDebounce({{u"B"_s, u"node-b"_s}, {u"GLOBAL"_s, u"node-b"_s}});
    // The counter rises once for each selection made, so the two of the second choice add 2.
    ASSERT_TRUE(QTest::qWaitFor([&] { return checkIpNum() == before + 2; }, 20000));
    // The selections go out in the order they were given, and none of the first choice is among
    // them.
    EXPECT_EQ(sent("changeProxy"), (QList<Json>{Json{{"group-name", "B"}, {"proxy-name", "node-b"}},
                                                Json{{"group-name", "GLOBAL"}, {"proxy-name", "node-b"}}}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return methods().contains(u"getProxies"_s); }, 20000));
}

TEST_F(ProxiesActionTest, AChangeWithoutACoreFailsInsteadOfReachingForOne)
{
    auto bare =
        createStateContainer(AppState{}, Config{},
                             {CellOverride::value(preferencesProvider(), &noPreferences),
                              CellOverride::value(coreControllerProvider(), static_cast<CoreController*>(nullptr))});
    // Called directly and not through the debounce, so the exception reaches the test through
    // runTask().
    EXPECT_THROW(runTask(bare->notifier(proxiesActionProvider()).changeProxy(u"G"_s, u"n1"_s)), std::runtime_error);
}

TEST_F(ProxiesActionTest, DelaysAreKeptAndTheCurrentGroupIsRemembered)
{
    make(1);
    proxies().setDelay(Delay{u"node-a"_s, u"https://t"_s, -1});
    proxies().setDelay(Delay{u"node-b"_s, u"https://t"_s, 80});
    const DelayMap delays = cells->read(delayDataSourceProvider());
    // The map is keyed by test address first and node name second. A delay of -1 is kept as 9999,
    // while 80 stays as it is.
    EXPECT_EQ(delays.value(u"https://t"_s).value(u"node-a"_s), 9999);
    EXPECT_EQ(delays.value(u"https://t"_s).value(u"node-b"_s), 80);

    proxies().updateCurrentGroupName(u"Proxy"_s);
    EXPECT_EQ(cells->read(currentProfileProvider())->currentGroupName, u"Proxy"_s);
    // Still two profiles: the changed one took its old place and was not added as a third.
    EXPECT_EQ(cells->read(profilesProvider()).size(), 2);
    end();

    // Without a current profile nothing is stored.
    make(std::nullopt);
    proxies().updateCurrentGroupName(u"Proxy"_s);
    for (const Profile& p : cells->read(profilesProvider()))
        EXPECT_FALSE(p.currentGroupName);
}

TEST_F(ProxiesActionTest, DelaysArriveInBurstsOfOneWriteAtLeastASpacingApart)
{
    make(1);
    QObject owner;
    QList<qint64> writtenAt;
    qsizetype shown = 0;
    QElapsedTimer clock;
    clock.start();
    cells->listen(delayDataSourceProvider(), &owner, [&](const DelayMap& map) {
        writtenAt.append(clock.elapsed());
        shown = map.value(u"https://t"_s).size();
    });
    DelayBursts bursts(cells.get());
    // Each name is different, so a count of 1000 in the map shows that no delay was lost on the
    // way to the single write.
    for (int i = 0; i < 1000; ++i)
        bursts.add(Delay{u"n%1"_s.arg(i), u"https://t"_s, i + 1});
    EXPECT_TRUE(writtenAt.isEmpty()); // nothing before the event loop turns
    ASSERT_TRUE(QTest::qWaitFor([&] { return writtenAt.size() == 1; }, 20000));
    EXPECT_EQ(shown, 1000);

    bursts.add(Delay{u"late"_s, u"https://t"_s, 7});
    ASSERT_TRUE(QTest::qWaitFor([&] { return writtenAt.size() == 2; }, 20000));
    // The 5 ms allow for timer coarseness and for elapsed() counting whole milliseconds.
    EXPECT_GE(writtenAt[1] - writtenAt[0], DelayBursts::burstSpacing.count() - 5);
    // The second write adds to the delays already kept: 1000 + 1.
    EXPECT_EQ(shown, 1001);
    bursts.flush(); // nothing waiting: no write
    EXPECT_EQ(writtenAt.size(), 2);
}
