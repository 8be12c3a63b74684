// The account page's rows that only show a value (待确认佣金, 累计佣金) on
// the mounted shell: a press shows no tint and the keys never stop there,
// while they are drawn as the live rows beside them.
#include "pages/shell/shell_view_fixture.h"

#include <QTest>

#include <gtest/gtest.h>

using namespace tovra;
using namespace tovra::pages::account;
using namespace tovra::test;
using namespace Qt::StringLiterals;

namespace {

class AccountStillRowsTest : public ShellViewFixture {
protected:
    void showAccountPage()
    {
        gateway(0).setData("/client/account", R"({"email":"acc@b.c"})");
        storeSession(3600);
        load(760, 1400);
        ASSERT_TRUE(waitUntil([&] { return current() == u"frame"_s && shown->accountState()->current(); }));
        shown->selectPage(TovraPage::account);
        ASSERT_TRUE(waitUntil([&] { return shownItem("commissionTotal") != nullptr; }));
    }
    QQuickItem* shownItem(const char* name) const
    {
        for (QQuickItem* item : findItems(root.get(), QString::fromLatin1(name)))
            if (item->isVisible())
                return item;
        return nullptr;
    }
    static QColor tint(QQuickItem* row)
    {
        auto* background = row->property("background").value<QQuickItem*>();
        return background ? background->property("color").value<QColor>() : QColor();
    }
};

TEST_F(AccountStillRowsTest, ValueRowsTakeNeitherAPressNorTheKeys)
{
    showAccountPage();
    for (const char* name : {"commissionTotal", "commissionPending"}) {
        SCOPED_TRACE(name);
        QQuickItem* row = shownItem(name);
        ASSERT_TRUE(row);
        // The page's sections slide in as it opens: pressed once still.
        QPointF last(-1, -1);
        ASSERT_TRUE(waitUntil([&] {
            const QPointF at = row->mapToScene(QPointF(0, 0));
            return std::exchange(last, at) == at;
        }));
        const QPoint centre = row->mapToScene(QPointF(row->width() / 2, row->height() / 2)).toPoint();
        QTest::mousePress(&window, Qt::LeftButton, {}, centre);
        EXPECT_FALSE(row->property("pressed").toBool());
        EXPECT_EQ(tint(row).alpha(), 0) << "no pressed tint";
        QTest::mouseRelease(&window, Qt::LeftButton, {}, centre);
        EXPECT_FALSE(row->hasActiveFocus()) << "a press gives no focus";

    }
    // Tab goes round the page past 划转, never stopping on either row.
    QStringList visited;
    for (int step = 0; step < 60; ++step) {
        QTest::keyClick(&window, Qt::Key_Tab);
        if (QQuickItem* at = window.activeFocusItem())
            visited += at->objectName();
    }
    EXPECT_TRUE(visited.contains(u"walletTransfer"_s)) << visited.join(u", "_s).toStdString();
    EXPECT_FALSE(visited.contains(u"commissionPending"_s)) << visited.join(u", "_s).toStdString();
    EXPECT_FALSE(visited.contains(u"commissionTotal"_s)) << visited.join(u", "_s).toStdString();

    // Drawn as a live row all the same.
    QQuickItem* live = shownItem("openInvite");
    ASSERT_TRUE(live);
    for (const char* name : {"commissionTotal", "commissionPending"})
        for (const char* part : {"tileTitle", "tileSubtitle"})
            EXPECT_EQ(findItem(shownItem(name), QString::fromLatin1(part))->property("color"),
                      findItem(live, QString::fromLatin1(part))->property("color"))
                << name << " " << part;
}

} // namespace
