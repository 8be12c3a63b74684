// The store page offscreen with plans as the service might send them: what it
// shows while loading, empty and filled, which buttons it enables, what a buy
// hands on, the cards' layout and their entrance.
#include "pages/tovra/brand/shell_locale.h"
#include "pages/common/pages_scene.h"
#include "support/test_locale_cell.h"
#include "views/qml_singleton.h"

#include <QTest>

#include <gtest/gtest.h>

using namespace tovra;
using namespace tovra::test;
using namespace Qt::StringLiterals;

namespace {

// Loads the store page into an offscreen scene and inspects it through its items' object names. A
// test calls loadPage first, since the other helpers work on the page it finds, and then reads
// texts, flags and geometry or sends mouse clicks to the window. The QML root counts refresh
// requests and collects the plans handed on by a buy, so the outcome of a click is read from
// root's properties. The page's language comes from the locale cell in state, through the
// singleton given to the engine in the constructor.
struct StorePageTest : PagesScene {
    StateContainer state;
    pages::brand::ShellLocale locale{state, testLocaleCell()};

    StorePageTest() { provideSingleton(engine, locale); }

    // The page at `width` x 640 with the plans given as a JS array.
    void loadPage(const QString& plans, bool loading, bool busy = false, int width = 400)
    {
        // The width fills %1 on its own, then the other three values go in with a single call.
        // That call replaces its markers in one pass, so a percent marker inside the plans text
        // would stay as it is.
        loadScene(uR"(import QtQuick
import Tovra.Pages
Item {
    id: root
    property var bought: []
    property int refreshes: 0
    TovraStorePage {
        objectName: "page"
        width: %1
        height: 640
        plans: %2
        loading: %3
        busy: %4
        onRefresh: root.refreshes++
        onBuy: plan => root.bought = root.bought.concat([plan])
    }
})"_s.arg(width)
                      .arg(plans, loading ? u"true"_s : u"false"_s, busy ? u"true"_s : u"false"_s)
                      .toUtf8(),
                  width, 640);
        page = item(u"page"_s);
        ASSERT_TRUE(page);
    }
    // A missing item gives an empty string, so comparing with a non-empty text fails the
    // expectation instead of dereferencing null.
    QString text(QQuickItem* within, const QString& name) const
    {
        QQuickItem* it = findItem(within, name);
        return it ? it->property("text").toString() : QString();
    }
    QList<QQuickItem*> panels() const { return findItems(page, u"planPanel"_s); }
    // The click goes to a point of the window, not to the item itself. A target scrolled outside
    // the window gets nothing, so a test has to bring it into view first.
    void click(QQuickItem* target)
    {
        ASSERT_TRUE(target);
        const QPointF centre = target->mapToScene(QPointF(target->width() / 2, target->height() / 2));
        QTest::mouseClick(&window, Qt::LeftButton, {}, centre.toPoint());
    }
    // The full-width semicolon separates the benefits within one description, so features(7) reads
    // as seven of them.
    static QString features(int count)
    {
        QStringList parts;
        for (int i = 1; i <= count; ++i)
            parts << u"权益%1"_s.arg(i);
        return parts.join(u"；"_s);
    }

    // Belongs to the scene; null until loadPage has run and looked up again by each load.
    QQuickItem* page = nullptr;
};

TEST_F(StorePageTest, AnEmptyListShowsLoadingOrNoPlans)
{
    loadPage(u"[]"_s, true);
    EXPECT_TRUE(item(u"storeLoading"_s)->isVisible());
    EXPECT_FALSE(item(u"storeEmpty"_s)->isVisible());
    EXPECT_EQ(text(page, u"headerSubtitle"_s), u"套餐加载中"_s);
    EXPECT_FALSE(item(u"storeRefresh"_s)->isEnabled());

    // A load that ended (or failed) with nothing; items that are no plans
    // count as nothing.
    loadPage(uR"([null, 3, "plan", {"name": "no id"}])"_s, false);
    EXPECT_FALSE(item(u"storeLoading"_s)->isVisible());
    EXPECT_TRUE(item(u"storeEmpty"_s)->isVisible());
    EXPECT_EQ(text(item(u"storeEmpty"_s), u"stripText"_s), u"暂无套餐"_s);
    // With no plans the subtitle keeps the loading text even though loading is false; only the
    // strip tells the two states apart.
    EXPECT_EQ(text(page, u"headerSubtitle"_s), u"套餐加载中"_s);
    EXPECT_TRUE(panels().isEmpty());
}

TEST_F(StorePageTest, RefreshIsOffWhileLoadingEvenWithPlans)
{
    const QString plans = uR"([{"id": "1", "name": "A", "monthPrice": 100}])"_s;
    loadPage(plans, true);
    EXPECT_FALSE(item(u"storeLoading"_s)->isVisible()) << "plans shown take the spinner's place";
    EXPECT_FALSE(item(u"storeRefresh"_s)->isEnabled());
    // The click on the disabled button checks that no request gets out, which the enabled flag
    // alone would not show.
    click(item(u"storeRefresh"_s));
    EXPECT_EQ(root->property("refreshes").toInt(), 0);

    loadPage(plans, false);
    EXPECT_EQ(text(page, u"headerSubtitle"_s), u"1 个套餐"_s);
    click(item(u"storeRefresh"_s));
    EXPECT_EQ(root->property("refreshes").toInt(), 1);
}

TEST_F(StorePageTest, CardsShowPriceTrafficAndBenefitsAndBuyTheirPlan)
{
    // The first plan lists the dearer quarter before the month, so taking the first price found
    // would fail. The fourth combines an enormous price and allowance with a name and a
    // description of 200,000 characters each; its card must still appear and be buyable.
    loadPage(uR"([
        {"id": "1", "name": "Seven", "description": "%1", "transferEnable": 100, "quarterPrice": 2990, "monthPrice": 1990},
        {"id": "2", "name": "NoPrice", "description": "%2", "transferEnable": 0},
        {"id": "3", "name": "Plain", "yearPrice": 12000},
        {"id": "4", "name": "%4", "monthPrice": 1e300, "transferEnable": 9.2e18, "description": "%3"}
    ])"_s.arg(features(7), features(5), u"x"_s.repeated(200'000), u"名"_s.repeated(200'000)),
             false, false, 700);
    const QList<QQuickItem*> cards = panels();
    ASSERT_EQ(cards.size(), 4);

    // Prices arrive in hundredths: the lower of 2990 and 1990 is 1990, shown as 19.9.
    EXPECT_EQ(text(cards[0], u"planPrice"_s), u"¥19.9"_s) << "the cheapest period";
    EXPECT_EQ(text(cards[0], u"badgeLabel"_s), u"100 GB 流量"_s);
    EXPECT_EQ(findItems(cards[0], u"featureText"_s).size(), 5);
    EXPECT_TRUE(findItem(cards[0], u"featureNote"_s)->isVisible());
    // Seven benefits less the five shown leave two for the note.
    EXPECT_EQ(text(cards[0], u"featureNote"_s), u"还有 2 项权益，购买前可在确认页核对。"_s);

    EXPECT_EQ(text(cards[1], u"planPrice"_s), u"--"_s);
    EXPECT_FALSE(findItem(cards[1], u"buyButton"_s)->isEnabled()) << "no period to buy";
    // An allowance of 0 is still an allowance, so the badge stays and shows dashes. The third plan
    // has no such field and therefore no badge.
    EXPECT_EQ(text(cards[1], u"badgeLabel"_s), u"-- 流量"_s);
    EXPECT_EQ(findItems(cards[1], u"featureText"_s).size(), 5);
    EXPECT_FALSE(findItem(cards[1], u"featureNote"_s)->isVisible()) << "exactly five: nothing more to say";

    EXPECT_FALSE(findItem(cards[2], u"trafficBadge"_s)->isVisible()) << "no allowance, no badge";
    EXPECT_EQ(text(cards[2], u"featureNote"_s), u"点击购买后选择周期、优惠券和支付方式。"_s);
    EXPECT_TRUE(findItem(cards[3], u"buyButton"_s)->isEnabled());

    // The cards are taller together than the window may show, so the list is scrolled to the third
    // card's top before the click is aimed at its button.
    QQuickItem* list = item(u"storeList"_s);
    list->setProperty("contentY",
                      cards[2]->mapToItem(list->property("contentItem").value<QQuickItem*>(), QPointF()).y());
    click(findItem(cards[2], u"buyButton"_s));
    const QVariantList bought = root->property("bought").toList();
    ASSERT_EQ(bought.size(), 1);
    // The page hands on the plan itself and not the card's display values: the year price is still
    // the raw 12000.
    EXPECT_EQ(bought[0].toMap()[u"id"_s].toString(), u"3"_s);
    EXPECT_EQ(bought[0].toMap()[u"yearPrice"_s].toDouble(), 12000);
}

TEST_F(StorePageTest, WhileAnOrderRunsNoCardBuys)
{
    // Both plans have a price, and 0 counts as one, so it is busy that turns their buttons off and
    // not a lack of periods.
    loadPage(uR"([{"id": "1", "monthPrice": 100}, {"id": "2", "yearPrice": 0}])"_s, false, true);
    for (QQuickItem* card : panels()) {
        EXPECT_FALSE(findItem(card, u"buyButton"_s)->isEnabled());
        click(findItem(card, u"buyButton"_s));
    }
    EXPECT_TRUE(root->property("bought").toList().isEmpty());
}

TEST_F(StorePageTest, CardsAreCentredAtMost620WideAndEnterInTurn)
{
    // Thirteen cards are needed to get past the point where the entrance delay stops growing.
    QStringList plans;
    for (int i = 0; i < 13; ++i)
        plans << uR"({"id": "%1", "monthPrice": 100})"_s.arg(i);
    const QString list = u"["_s + plans.join(u',') + u"]"_s;

    loadPage(list, false, false, 900);
    QQuickItem* cards = item(u"storeCards"_s);
    ASSERT_TRUE(cards);
    EXPECT_EQ(cards->width(), 620);
    // The column is centred in the page's width less 2: (900 - 2 - 620) / 2 = 139.
    EXPECT_EQ(cards->x(), (900 - 2 - 620) / 2.0);
    EXPECT_EQ(cards->y(), 2);
    const QList<QQuickItem*> entries = findItems(page, u"cardEntry"_s);
    ASSERT_EQ(entries.size(), 13);
    EXPECT_EQ(entries[0]->property("delay").toInt(), 0);
    EXPECT_EQ(entries[1]->property("delay").toInt(), 7);
    // Each card waits 7 longer than the one before, up to a limit of 72: index 10 gives 70, index
    // 11 would give 77 and is held at 72, as is index 12.
    EXPECT_EQ(entries[10]->property("delay").toInt(), 70);
    EXPECT_EQ(entries[11]->property("delay").toInt(), 72);
    EXPECT_EQ(entries[12]->property("delay").toInt(), 72);
    // The name joins the plan's id and its index, which are equal here because the loop uses the
    // index as the id.
    EXPECT_TRUE(findItem(cards, u"plan-12-12"_s)) << "the card's identity";
    const QQuickItem* second = findItem(cards, u"plan-1-1"_s);
    const QQuickItem* first = findItem(cards, u"plan-0-0"_s);
    EXPECT_EQ(second->y() - (first->y() + first->height()), 14);

    loadPage(list, false, false, 400);
    // Below the 620 limit the column takes all the width there is, 400 - 2 = 398, and so starts at
    // 0.
    EXPECT_EQ(item(u"storeCards"_s)->width(), 398);
    EXPECT_EQ(item(u"storeCards"_s)->x(), 0);
}

TEST_F(StorePageTest, SpeaksEnglish)
{
    // The language is set before the load, so the page is built with it from the start.
    state.set(testLocaleCell(), Locale{u"en"_s, {}, {}});
    loadPage(uR"([{"id": "1", "transferEnable": 100, "description": "%1", "monthPrice": 1}, {"id": "2"}])"_s.arg(
                 features(6)),
             false);
    EXPECT_EQ(text(page, u"headerSubtitle"_s), u"2 plans"_s);
    EXPECT_EQ(text(page, u"headerTitle"_s), u"Store"_s);
    EXPECT_EQ(text(panels()[0], u"badgeLabel"_s), u"100 GB traffic"_s);
    // Six benefits less the five shown leave one.
    EXPECT_EQ(text(panels()[0], u"featureNote"_s), u"1 more benefits are available."_s);
    EXPECT_EQ(text(panels()[0], u"buttonLabel"_s), u"Buy Plan"_s);
}

} // namespace
