// The account page's panes on the mounted shell: each keeps its own scroll
// position while the user goes to another pane and back.
#include "pages/common/wheel_scroll.h"
#include "pages/shell/shell_view_fixture.h"

#include <QTest>

#include <gtest/gtest.h>

using namespace tovra;
using namespace tovra::pages::account;
using namespace tovra::test;
using namespace Qt::StringLiterals;

namespace {

class AccountPanesTest : public ShellViewFixture {
protected:
    // Signed in with a plan-less account and `orders` orders, the account
    // page shown in a window short enough for its panes to scroll.
    void showAccountPage(int orders)
    {
        gateway(0).setData("/client/account", R"({"email":"acc@b.c"})");
        QByteArray list = "[";
        for (int i = 0; i < orders; ++i)
            list += QByteArray(i ? "," : "") + R"({"tradeNo":"T)" + QByteArray::number(i)
                    + R"(","status":3,"totalAmount":1500,"period":"month_price","createdAt":1750000000})";
        gateway(0).setData("/client/store/orders", R"({"orders":)" + list + "]}");
        storeSession(3600);
        load(760, 460);
        ASSERT_TRUE(waitUntil([&] { return current() == u"frame"_s && shown->accountState()->current(); }));
        shown->selectPage(TovraPage::account);
        ASSERT_TRUE(waitUntil([&] { return shownScroll("mainScroll") != nullptr; }));
    }
    // The pane's scrolling view while it is shown.
    QQuickItem* shownScroll(const char* name) const
    {
        for (QQuickItem* item : findItems(root.get(), QString::fromLatin1(name)))
            if (item->isVisible())
                return item->property("contentItem").value<QQuickItem*>();
        return nullptr;
    }
    static qreal top(QQuickItem* flickable) { return flickable->property("contentY").toReal(); }
    void press(const char* name)
    {
        for (QQuickItem* item : findItems(root.get(), QString::fromLatin1(name)))
            if (item->isVisible()) {
                clickItem(item);
                return;
            }
        FAIL() << name << " is not shown";
    }
};

TEST_F(AccountPanesTest, EachPaneKeepsItsScrollPositionAcrossTheOthers)
{
    showAccountPage(30);
    QQuickItem* main = shownScroll("mainScroll");
    ASSERT_TRUE(main);
    // Far enough down that the orders row is in view.
    scrollDownWithWheel(window, main, 3);
    QQuickItem* ordersRow = nullptr;
    for (QQuickItem* item : findItems(root.get(), u"openOrders"_s))
        ordersRow = item;
    ASSERT_TRUE(ordersRow);
    scrollIntoView(ordersRow);
    QTest::qWait(50);
    const qreal mainTop = top(main);
    ASSERT_GT(mainTop, 0);

    press("openOrders");
    QQuickItem* orders = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (orders = shownScroll("ordersScroll")) != nullptr; }));
    ASSERT_TRUE(waitUntil([&] { return shown->accountLists()->orderList().size() == 30; }));
    scrollDownWithWheel(window, orders, 4);
    const qreal ordersTop = top(orders);
    ASSERT_GT(ordersTop, 0);

    // Back: the main pane where it was left.
    press("headerBack");
    ASSERT_TRUE(waitUntil([&] { return shownScroll("mainScroll") != nullptr; }));
    EXPECT_TRUE(waitUntil([&] { return top(shownScroll("mainScroll")) == mainTop; }))
        << top(shownScroll("mainScroll")) << " instead of " << mainTop;

    // And the orders where they were.
    press("openOrders");
    ASSERT_TRUE(waitUntil([&] { return shownScroll("ordersScroll") != nullptr; }));
    EXPECT_TRUE(waitUntil([&] { return top(shownScroll("ordersScroll")) == ordersTop; }))
        << top(shownScroll("ordersScroll")) << " instead of " << ordersTop;
}

} // namespace
