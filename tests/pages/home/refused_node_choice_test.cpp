// A node choice the database refuses to keep, from the home page to the
// stand-in core: the screen goes back to the stored node, and the core, which
// was sent the refused one, ends on the node the screen shows; the user is
// told in plain words, without the database's text. The same holds for the
// node a mode change or a chain's entry keeps.
#include "pages/home/home_road_fixture.h"

#include "database/sql_connection.h"

using namespace tovra;
using namespace tovra::test;

namespace {

// Compares three records of the chosen node: what the page shows, what the core was last told and
// what the database stores. Each test first lets all this settle on a node that can be stored,
// then makes writes to the profiles table fail, clears the messages shown so far, and makes one
// more change. That order matters: the earlier node has to be stored before writes are refused, or
// there would be nothing to go back to.
const QString japan = u"演示节点 日本 01"_s;
const QString hongKong = u"演示节点 香港 01"_s;

class RefusedNodeChoiceTest : public HomeRoadTest {
protected:
    void SetUp() override
    {
        HomeRoadTest::SetUp();
        startHome();
        showNodes();
    }
    // Works through a second connection to the same database file. The triggers are part of the
    // schema, not of this connection, so they still hold for the application's own writes after it
    // closes. ABORT undoes the refused statement, which leaves the rows as they were.
    void refuseProfileWrites()
    {
        SqlConnection c(dbDir.filePath(u"database.sqlite"_s));
        c.open();
        // Both kinds of write need a trigger, as a save may add a row or change one. The arg call
        // fills both places of %1: "INSERT" gives refuse_profiles_INSERT BEFORE INSERT.
        for (const char* when : {"INSERT", "UPDATE"})
            c.execute(u"CREATE TRIGGER refuse_profiles_%1 BEFORE %1 ON profiles "
                      u"BEGIN SELECT RAISE(ABORT, 'profile refused'); END"_s.arg(QLatin1String(when)));
    }
};

} // namespace

TEST_F(RefusedNodeChoiceTest, TheCoreEndsOnTheNodeTheScreenShows)
{
    page->chooseNode(japan);
    // Waits for the write too, since one still under way would run into the triggers installed
    // next.
    ASSERT_TRUE(waitUntil([&] { return page->selection() == japan && lastAtCore() == japan && stored() == japan; }))
        << page->selection().toStdString() << " / " << lastAtCore().toStdString();
    refuseProfileWrites();
    queue.shown.clear();

    page->chooseNode(hongKong);
    // Looks through all that the core was told, not just the last node, because the core may
    // already have been sent the stored node again when the wait looks.
    ASSERT_TRUE(waitUntil([&] { return toldAtCore().contains(hongKong); })) << "the choice is sent at once";
    EXPECT_TRUE(waitUntil([&] { return page->selection() == japan && lastAtCore() == japan; }))
        << "screen " << page->selection().toStdString() << ", core " << lastAtCore().toStdString();
    EXPECT_EQ(stored(), japan);
    const QString told = u"节点选择没有保存：写入本地数据时出错，请稍后重试"_s;
    EXPECT_TRUE(waitUntil([&] { return queue.shown.contains(told); })) << queue.shown.join(u" | "_s).toStdString();
    EXPECT_TRUE(queue.shown.filter(u"profile refused"_s).isEmpty()) << "the database's text stays in the log";
}

TEST_F(RefusedNodeChoiceTest, AModeChangeWhoseNodeIsRefusedLeavesTheCoreOnTheStoredNodeAndSaysSo)
{
    const QString global = u"GLOBAL"_s;
    // Global mode once, which keeps 日本 01 for GLOBAL; back in rule mode,
    // 香港 01 is chosen, which global mode then prefers, and GLOBAL follows
    // the group that shows it.
    page->chooseNode(japan);
    ASSERT_TRUE(waitUntil([&] { return stored() == japan; }));
    chooseMode(u"global"_s, Mode::global);
    ASSERT_TRUE(waitUntil([&] { return stored(global) == japan && lastAtCore(global) == japan; }))
        << stored(global).toStdString();
    chooseMode(u"rule"_s, Mode::rule);
    // Read in rule mode, since GLOBAL is later expected to hold this group's name and not a node.
    const QString group = page->displayGroupName();
    page->chooseNode(hongKong);
    // GLOBAL has moved from 日本 01 to the group's name here. This is the stored state that must
    // survive the refused write.
    ASSERT_TRUE(waitUntil([&] { return stored() == hongKong && stored(global) == group; }));
    refuseProfileWrites();
    queue.shown.clear();

    chooseMode(u"global"_s, Mode::global);
    const QString told = u"节点选择没有保存：写入本地数据时出错，请稍后重试"_s;
    EXPECT_TRUE(waitUntil([&] { return queue.shown.contains(told); })) << queue.shown.join(u" | "_s).toStdString();
    EXPECT_TRUE(waitUntil([&] { return page->selection() == group && lastAtCore(global) == group; }))
        << "screen " << page->selection().toStdString() << ", core " << lastAtCore(global).toStdString();
    EXPECT_EQ(stored(global), group);
    // Only the node's write is refused, so the mode must not go back with it.
    EXPECT_EQ(cells->read(patchClashConfigProvider()).mode, Mode::global) << "the mode changes all the same";
}

TEST_F(RefusedNodeChoiceTest, AChainWhoseEntryIsRefusedLeavesTheGroupOnItsStoredNodeAndSaysSo)
{
    ASSERT_TRUE(saveTovraChainSettings({}));
    // Runs at every way out of the test, an ASSERT that returns early included, so that the chain
    // does not stay stored for later tests.
    const auto forget = qScopeGuard([] { saveTovraChainSettings({}); });
    const QString group = page->displayGroupName();
    page->chooseNode(japan);
    ASSERT_TRUE(waitUntil([&] { return stored() == japan && lastAtCore() == japan; }));
    refuseProfileWrites();
    queue.shown.clear();

    runTask(state->tun()->updateChainSettings(chainThrough(hongKong), group));
    const QString told = u"节点选择没有保存：写入本地数据时出错，请稍后重试"_s;
    EXPECT_TRUE(waitUntil([&] { return queue.shown.contains(told); })) << queue.shown.join(u" | "_s).toStdString();
    EXPECT_EQ(loadTovraChainSettings().entry, hongKong) << "the chain itself is stored";
    EXPECT_TRUE(waitUntil([&] { return lastAtCore(group) == japan; })) << lastAtCore(group).toStdString();
    // Nothing before this chose 香港 01, so finding it in the group's history could only come from
    // the chain's entry.
    EXPECT_FALSE(toldAtCore(group).contains(hongKong)) << "the entry is not sent over the stored node";
    EXPECT_EQ(stored(group), japan);
}

TEST_F(RefusedNodeChoiceTest, WithTheChainOnARefusedChoiceBecomesNoEntryAndReachesNoConfiguration)
{
    handChainChangesToTheShell();
    const QString group = page->displayGroupName();
    runTask(state->tun()->updateChainSettings(chainThrough(japan), group));
    const auto forget = qScopeGuard([] { saveTovraChainSettings({}); });
    ASSERT_TRUE(waitUntil([&] { return stored() == japan && lastAtCore() == japan; }));
    // A choice kept becomes the entry.
    page->chooseNode(hongKong);
    ASSERT_TRUE(waitUntil([&] {
        return state->tun()->settings().entry == hongKong && stored() == hongKong && lastAtCore() == hongKong;
    })) << state->tun()->settings().entry.value_or(QString()).toStdString();
    // The kept choice has to be fully applied before the configurations are counted below, or its
    // own configuration could arrive later and be taken for one with the refused node.
    ASSERT_TRUE(waitUntil([&] { return page->chainEffect() == TovraChainState::applied; }));
    refuseProfileWrites();
    queue.shown.clear();
    const qsizetype configsBefore = sentConfigs().size();

    page->chooseNode(japan);
    const QString told = u"节点选择没有保存：写入本地数据时出错，请稍后重试"_s;
    EXPECT_TRUE(waitUntil([&] { return queue.shown.contains(told); })) << queue.shown.join(u" | "_s).toStdString();
    EXPECT_TRUE(waitUntil([&] { return page->selection() == hongKong && lastAtCore() == hongKong; }))
        << "screen " << page->selection().toStdString() << ", core " << lastAtCore().toStdString();
    // The entry in memory and the stored one are checked apart, as one could go back without the
    // other.
    EXPECT_EQ(state->tun()->settings().entry, hongKong);
    EXPECT_EQ(loadTovraChainSettings().entry, hongKong) << "the stored entry, which the next connect uses";
    EXPECT_EQ(sentConfigs().size(), configsBefore) << "no configuration holds the refused node";
    EXPECT_EQ(stored(), hongKong);
}
