// A rule to 代理 reaches the core as "GLOBAL" and leaves by GLOBAL's
// selection, which rule mode neither shows nor changes. From the home page to
// the stand-in core: in rule mode GLOBAL selects the display group, so such a
// rule leaves by the node home names, after a pick, a mode change, a restart
// over selections stored before and a sign-in; in
// global mode GLOBAL is the group home shows, and takes the node in use.
#include "pages/home/home_road_fixture.h"

using namespace tovra;
using namespace tovra::test;

namespace {

const QString japan = u"演示节点 日本 01"_s;
const QString hongKong = u"演示节点 香港 01"_s;
const QString shownGroup = u"节点选择"_s;
const QString global = u"GLOBAL"_s;

class GlobalFollowsDisplayTest : public HomeRoadTest {
protected:
    void TearDown() override
    {
        saveTovraChainSettings({});
        HomeRoadTest::TearDown();
    }
    void start()
    {
        startHome();
        showNodes();
    }
    // In rule mode: the page names `node`, and GLOBAL, stored and at the
    // core, leads to the group that selects it (or to the node itself).
    void expectRulesLeaveBy(const QString& node, qint64 profile = 5)
    {
        const auto leads = [&](const QString& selected) { return selected == shownGroup || selected == node; };
        // The group's node reaches the core when chosen, or with the
        // configuration's stored selections.
        const auto groupAtCore = [&] {
            const QList<Json> setups = sent("setupConfig");
            return lastAtCore(shownGroup) == node
                   || (!setups.isEmpty()
                       && setups.last()["selected-map"].value(shownGroup.toStdString(), "") == node.toStdString());
        };
        EXPECT_TRUE(waitUntil([&] {
            return page->selection() == node && groupAtCore() && leads(stored(global, profile))
                   && leads(lastAtCore(global));
        })) << "page " << page->selection().toStdString() << ", group at the core "
            << lastAtCore(shownGroup).toStdString() << ", GLOBAL stored " << stored(global, profile).toStdString()
            << ", GLOBAL at the core " << lastAtCore(global).toStdString();
    }
};

} // namespace

TEST_F(GlobalFollowsDisplayTest, ARuleToProxyLeavesByTheNodeHomeNamesInEveryMode)
{
    for (const bool chain : {false, true}) {
        SCOPED_TRACE(chain ? "with the chain" : "without the chain");
        ASSERT_TRUE(saveTovraChainSettings(chain ? chainThrough(japan) : TovraChainSettings{}));
        start();
        handChainChangesToTheShell();
        ASSERT_EQ(page->displayGroupName(), shownGroup);

        chooseMode(u"global"_s, Mode::global);
        page->chooseNode(japan);
        ASSERT_TRUE(waitUntil([&] { return stored(global) == japan && lastAtCore(global) == japan; }));

        chooseMode(u"rule"_s, Mode::rule);
        page->chooseNode(hongKong);
        expectRulesLeaveBy(hongKong);

        // And back: global mode takes the node home named.
        chooseMode(u"global"_s, Mode::global);
        EXPECT_TRUE(waitUntil([&] { return stored(global) == hongKong && lastAtCore(global) == hongKong; }))
            << stored(global).toStdString() << " / " << lastAtCore(global).toStdString();
        chooseMode(u"rule"_s, Mode::rule);
        expectRulesLeaveBy(hongKong);
        endHome();
        end();
    }
}

TEST_F(GlobalFollowsDisplayTest, SelectionsStoredBeforeARestartOrASignInFollowToo)
{
    // A run of an older version left GLOBAL on the node global mode used.
    storedProfiles[1].selectedMap.insert(shownGroup, hongKong);
    storedProfiles[1].selectedMap.insert(global, japan);
    start();
    expectRulesLeaveBy(hongKong);

    // A sign-in makes another profile current, stored by an older version.
    storedProfiles[0].selectedMap.insert(shownGroup, hongKong);
    storedProfiles[0].selectedMap.insert(global, japan);
    runTask(cells->notifier(profilesProvider()).put(storedProfiles[0]));
    cells->set(currentProfileIdProvider(), qint64(1));
    EXPECT_TRUE(waitUntil([&] { return stored(global, 1) == shownGroup; })) << stored(global, 1).toStdString();
}
