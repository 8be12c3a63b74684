// A node choice the database refuses to keep, from the home page to the
// stand-in core: the screen goes back to the stored node, and the core, which
// was sent the refused one, ends on the node the screen shows; the user is
// told in plain words, without the database's text.
#include "pages/home/home_road_fixture.h"

#include "database/profiles_dao.h"
#include "database/sql_connection.h"

using namespace tovra;
using namespace tovra::test;

namespace {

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
    // The nodes the core was told for the page's group, in order.
    QStringList toldAtCore() const
    {
        QStringList told;
        for (const Json& data : sent("changeProxy"))
            if (data.value("group-name", "") == page->displayGroupName().toStdString())
                told.append(QString::fromStdString(data.value("proxy-name", "")));
        return told;
    }
    QString lastAtCore() const { return toldAtCore().value(toldAtCore().size() - 1); }
    // The node stored for the page's group in the current profile.
    QString stored()
    {
        for (const Profile& p : runTask(db->profilesDao().query().get()))
            if (p.id == 5)
                return p.selectedMap.value(page->displayGroupName());
        return {};
    }
    void refuseProfileWrites()
    {
        SqlConnection c(dbDir.filePath(u"database.sqlite"_s));
        c.open();
        for (const char* when : {"INSERT", "UPDATE"})
            c.execute(u"CREATE TRIGGER refuse_profiles_%1 BEFORE %1 ON profiles "
                      u"BEGIN SELECT RAISE(ABORT, 'profile refused'); END"_s.arg(QLatin1String(when)));
    }
};

} // namespace

TEST_F(RefusedNodeChoiceTest, TheCoreEndsOnTheNodeTheScreenShows)
{
    page->chooseNode(japan);
    ASSERT_TRUE(waitUntil([&] { return page->selection() == japan && lastAtCore() == japan && stored() == japan; }))
        << page->selection().toStdString() << " / " << lastAtCore().toStdString();
    refuseProfileWrites();
    queue.shown.clear();

    page->chooseNode(hongKong);
    ASSERT_TRUE(waitUntil([&] { return toldAtCore().contains(hongKong); })) << "the choice is sent at once";
    EXPECT_TRUE(waitUntil([&] { return page->selection() == japan && lastAtCore() == japan; }))
        << "screen " << page->selection().toStdString() << ", core " << lastAtCore().toStdString();
    EXPECT_EQ(stored(), japan);
    const QString told = u"节点选择没有保存：写入本地数据时出错，请稍后重试"_s;
    EXPECT_TRUE(waitUntil([&] { return queue.shown.contains(told); })) << queue.shown.join(u" | "_s).toStdString();
    EXPECT_TRUE(queue.shown.filter(u"profile refused"_s).isEmpty()) << "the database's text stays in the log";
}
