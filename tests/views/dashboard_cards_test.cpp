// The dashboard cards offscreen: each follows the cells it shows and writes
// what the user changes through the cells and actions it names.
#include "dashboard_fixture.h"
#include "l10n/current_app_localizations.h"
#include "providers/network_detection.h"
#include "views/dashboard/card_values.h"

#include <QQuickItem>
#include <QTest>

#include <gtest/gtest.h>

using namespace tovra;
using namespace tovra::test;
using namespace Qt::StringLiterals;

namespace {

class DashboardCardsTest : public DashboardScene {
protected:
    // The fade-through box `box` has settled on the item named `shown`.
    bool showing(const QString& box, const QString& shown) const
    {
        // The box's `current` slot is compared by pointer with the item found by name. Finding the
        // item would not be enough, since it could sit in a slot that is not the current one. A
        // missing item gives false, which lets callers poll this in a wait, but the box itself
        // must exist because its result is used unchecked.
        QObject* slot = find(box)->property("current").value<QObject*>();
        QQuickItem* item = find(shown);
        return slot && item && slot->property("loaded").value<QQuickItem*>() == item;
    }
};

// Returns a copy read at the moment of the call, so a test can keep one as a snapshot and compare
// it with a later read.
PatchClashConfig overrides(StateContainer& cells) { return cells.read(patchClashConfigProvider()); }

TEST_F(DashboardCardsTest, EveryDashboardItemsCardIsAsHighAsItsRows)
{
    for (DashboardWidget widget : enumValues<DashboardWidget>()) {
        const DashboardCard entry = dashboardCard(widget);
        SCOPED_TRACE(entry.view.toStdString());
        // The temporary byte array lives until the call returns, and loadOne copies the name into
        // its QML text, so the raw pointer does not outlast its data.
        loadOne(entry.view.toUtf8().constData());
        ASSERT_TRUE(card());
        // loadOne got no height and so sets none in the QML; what is measured is the height the
        // card asks for by itself.
        EXPECT_EQ(card()->implicitHeight(), display.widgetHeight(entry.rows));
        // Without this the equality above would also hold if both sides were zero.
        EXPECT_GT(card()->implicitHeight(), 0);
    }
}

TEST_F(DashboardCardsTest, TheSpeedCardFollowsTheTrafficSamples)
{
    loadOne("NetworkSpeed");
    EXPECT_EQ(card()->height(), display.widgetHeight(2));
    EXPECT_EQ(textOf(u"networkSpeedText"_s), u"\u2191 0B/s   \u2193 0B/s"_s);
    QQuickItem* chart = find(u"networkSpeedChart"_s);
    EXPECT_EQ(chart->property("points").toList().size(), 2) << "the two seeds only";
    EXPECT_GT(chart->height(), 0);

    cells.notifier(trafficsProvider()).addTraffic(Traffic{1024, 0});
    // The text shows this newest sample alone, while the chart keeps both. Its point is the sum of
    // the two directions: 512 + 2048 = 2560, at index 3 because the two seeds take 0 and 1 and the
    // first sample takes 2.
    cells.notifier(trafficsProvider()).addTraffic(Traffic{512, 2048});
    EXPECT_EQ(textOf(u"networkSpeedText"_s), u"\u2191 512B/s   \u2193 2KB/s"_s);
    const QVariantList points = chart->property("points").toList();
    ASSERT_EQ(points.size(), 4);
    EXPECT_EQ(points[2].toPointF(), QPointF(2, 1024));
    EXPECT_EQ(points[3].toPointF(), QPointF(3, 2560));
}

TEST_F(DashboardCardsTest, TheUsageCardShowsBothTotalsAndDropsItsLegendWhenCramped)
{
    loadOne("TrafficUsage", 400);
    QQuickItem* chart = find(u"usageChart"_s);
    // All-zero totals still give two segments (the chart draws them equal).
    EXPECT_EQ(chart->property("segments").toList().size(), 2);
    EXPECT_GT(chart->width(), 0);
    EXPECT_EQ(chart->width(), chart->height());
    EXPECT_TRUE(find(u"usageLegend"_s)->isVisible());

    // The totals are bytes and each line picks its own unit: 1536 / 1024 gives 1.5 KB, and 3 *
    // 1024 * 1024 gives 3 MB with no decimal.
    cells.set(totalTrafficProvider(), Traffic{1536, 3.0 * 1024 * 1024});
    // Value and unit are separate texts with the same names in both rows, so the search starts
    // from the given row. Joining them with a bar lets one comparison check the pair.
    const auto line = [&](const QString& name) {
        QQuickItem* row = find(name);
        return findItem(row, u"usageValue"_s)->property("text").toString() + u'|'
               + findItem(row, u"usageUnit"_s)->property("text").toString();
    };
    EXPECT_EQ(line(u"usageUpload"_s), u"1.5|KB"_s);
    EXPECT_EQ(line(u"usageDownload"_s), u"3|MB"_s);
    const QVariantList segments = chart->property("segments").toList();
    // The segments carry the raw byte counts, upload first, not the scaled figures of the legend;
    // with those, 1.5 KB and 3 MB would be drawn as 1.5 to 3.
    EXPECT_EQ(segments[0].toMap().value(u"value"_s).toDouble(), 1536);
    EXPECT_EQ(segments[1].toMap().value(u"value"_s).toDouble(), 3.0 * 1024 * 1024);

    // The card is narrowed in place, not loaded anew, so the legend must react to a resize. The
    // wait allows it to vanish some time after the width has changed.
    card()->setWidth(120);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !find(u"usageLegend"_s)->isVisible(); }, 20000));
}

TEST_F(DashboardCardsTest, TheModeCardsShowTheCurrentModeAndChangeItThroughTheSetupAction)
{
    // Both forms share one scene and the same cells, so a choice made in one can be checked in the
    // other.
    load(R"(
        import QtQuick
        import Tovra.Views
        KitNavigator {
            initialItem: Column {
                OutboundMode { objectName: "list"; width: 320 }
                OutboundModeV2 { objectName: "bar"; width: 320 }
            }
        }
    )");
    const QList<QQuickItem*> rows = findAll(u"outboundModeRow"_s);
    ASSERT_EQ(rows.size(), 3);
    QQuickItem* bar = find(u"outboundModeTabBar"_s);
    // Gathers the titles of all checked rows, so comparing with a list of one title also proves
    // that no second radio stayed on.
    const auto checked = [&] {
        QStringList on;
        for (QQuickItem* row : rows)
            if (findItem(row, u"listItemRadio"_s)->property("checked").toBool())
                on.append(findItem(row, u"listItemTitle"_s)->property("text").toString());
        return on;
    };
    EXPECT_EQ(checked(), QStringList{u"Rule"_s});
    EXPECT_EQ(bar->property("selectedValue").toString(), u"rule"_s);

    // The rows stand in the order rule, global, direct; index 1 is therefore global, and the bar's
    // index 2 below is direct.
    click(rows[1]);
    EXPECT_EQ(overrides(cells).mode, Mode::global);
    EXPECT_EQ(checked(), QStringList{u"Global"_s});
    EXPECT_EQ(bar->property("selectedValue").toString(), u"global"_s);

    // A segment of the bar chooses as well.
    ASSERT_TRUE(QMetaObject::invokeMethod(bar, "activate", Q_RETURN_ARG(bool, *new bool), Q_ARG(int, 2)));
    EXPECT_EQ(overrides(cells).mode, Mode::direct);
    EXPECT_EQ(checked(), QStringList{u"Direct"_s});

    // Choices that are no mode are ignored.
    QObject* model = find(u"list"_s)->property("model").value<QObject*>();
    // The mode is direct at this point, so if "RULE" were matched without regard to case, or the
    // number 2 taken as some other mode, the read below would show it. Names must match exactly,
    // as in the bar's "rule".
    for (const QVariant& choice : {QVariant(), QVariant(u""_s), QVariant(u"RULE"_s), QVariant(2)})
        QMetaObject::invokeMethod(model, "changeMode", Q_ARG(QVariant, choice));
    EXPECT_EQ(overrides(cells).mode, Mode::direct);

    // The rows share the card's body, each at most a line and its insets high.
    const double rowHeight = std::min(rows[0]->parentItem()->height() / 3, display.bodyMediumHeight() + 16);
    for (QQuickItem* row : rows)
        EXPECT_EQ(row->height(), rowHeight);
    // The second form: the bar's segments above the mode's strip along the edge.
    QQuickItem* strip = find(u"outboundModeBar"_s);
    QQuickItem* second = find(u"bar"_s);
    EXPECT_EQ(strip->height(), display.ap(8));
    // The strip's lower edge, mapped into the card's coordinates, must fall on the card's height,
    // which means it lies flush with the bottom.
    EXPECT_EQ(strip->mapToItem(second, QPointF(0, strip->height())).y(), second->height());
    // What is left for the bar is the card's height less the strip and 24 of spacing, so the two
    // cannot overlap.
    EXPECT_EQ(bar->height(), second->height() - display.ap(8) - 24);

    // The second form has no press action of its own.
    QQuickItem* frame = find(u"outboundModeFrame"_s);
    // The frame's button is off while the bar stays enabled, so a press on the card goes to the
    // segments and not to an action of the card.
    EXPECT_FALSE(frame->property("button").value<QQuickItem*>()->isEnabled());
    EXPECT_TRUE(bar->isEnabled());
}

TEST_F(DashboardCardsTest, TheDetectionCardShowsTheAddressTheCheckOrTimeout)
{
    loadOne("NetworkDetection");
    auto& detection = cells.notifier(networkDetectionProvider());
    struct Case {
        NetworkDetectionState state;
        QString shown; // the body's item
        QString text;  // its text, when it has one
        bool flag;
    };
    // The cases run in order on one card. The last has a check still running with an address
    // known, and expects the address, so the loading sign appears just while there is nothing to
    // show. Its item is the same as in the case before, so the text must have followed the new
    // state by the time the wait passes.
    const QList<Case> cases = {
        {{true, std::nullopt}, u"detectionLoading"_s, QString(), false},
        {{false, std::nullopt}, u"detectionTimeout"_s, u"Timeout"_s, false},
        {{false, IpInfo{u"203.0.113.7"_s, u"jp"_s}}, u"detectionIp"_s, u"203.0.113.7"_s, true},
        {{true, IpInfo{u"203.0.113.8"_s, u"JPN"_s}}, u"detectionIp"_s, u"203.0.113.8"_s, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown.toStdString());
        detection.set(c.state);
        ASSERT_TRUE(QTest::qWaitFor([&] { return showing(u"detectionBody"_s, c.shown); }, 20000));
        // Flag and check icon replace each other: exactly one of them may exist, depending on
        // whether an address is known.
        EXPECT_EQ(find(u"detectionFlag"_s) != nullptr, c.flag);
        EXPECT_EQ(find(u"detectionCheckIcon"_s) != nullptr, !c.flag);
        if (!c.text.isEmpty()) {
            EXPECT_EQ(textOf(c.shown), c.text);
        }
        if (c.flag) {
            // Three letters are no flag: shown as text.
            EXPECT_EQ(textOf(u"detectionFlag"_s), countryCodeToEmoji(c.state.ipInfo->countryCode));
        }
    }
    // The loop compared with the result of countryCodeToEmoji itself; this checks the last case,
    // "JPN", against a literal, so an error in that function cannot hide on both sides.
    EXPECT_EQ(textOf(u"detectionFlag"_s), u"JPN"_s);

    click(find(u"detectionInfo"_s));
    ASSERT_TRUE(QTest::qWaitFor([&] { return dialogs.shown.size() == 1; }, 20000));
    EXPECT_EQ(dialogs.shown[0].title, currentAppLocalizations().tip());
    EXPECT_EQ(dialogs.shown[0].body, currentAppLocalizations().detectionTip());
    EXPECT_EQ(dialogs.shown[0].buttons.size(), 1) << "no cancel button";
}

TEST_F(DashboardCardsTest, TheIntranetCardWaitsForTheAddressAndTellsWhenThereIsNone)
{
    loadOne("IntranetIP");
    struct Case {
        std::optional<QString> address;
        QString shown;
        QString text;
    };
    // The last case goes back from an address to none, so the card must return to loading and not
    // keep the old address on show.
    const QList<Case> cases = {
        {std::nullopt, u"intranetLoading"_s, QString()},
        {u""_s, u"intranetNoNetwork"_s, currentAppLocalizations().noNetwork()},
        {u"192.168.1.20"_s, u"intranetAddress"_s, u"192.168.1.20"_s},
        {std::nullopt, u"intranetLoading"_s, QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown.toStdString());
        cells.set(localIpProvider(), c.address);
        ASSERT_TRUE(QTest::qWaitFor([&] { return showing(u"intranetBody"_s, c.shown); }, 20000));
        if (!c.text.isEmpty()) {
            EXPECT_EQ(textOf(c.shown), c.text);
        }
    }
}

TEST_F(DashboardCardsTest, TheMemoryCardShowsTheClientAndTheConnectedCoreAndAsksForCollection)
{
    // The fake's figure is set before loading, yet the card first reads 0, the value SetUp gave
    // the shared notifier. The poll runs with a frame, and after frames.frame() the 3 * 1024 *
    // 1024 bytes appear as 3 MB.
    resident.bytes = 3 * 1024 * 1024;
    loadOne("MemoryInfo");
    EXPECT_EQ(textOf(u"memoryValue"_s), u"0"_s);
    frames.frame();
    ASSERT_TRUE(QTest::qWaitFor([&] { return textOf(u"memoryValue"_s) == u"3"_s; }, 20000));
    EXPECT_EQ(textOf(u"memoryUnit"_s), u"MB"_s);
    EXPECT_EQ(core.asked, 0) << "the core is not connected";

    // A second card shows the same process-wide figure.
    core.connected = true;
    core.bytes = 1024 * 1024;
    load(R"(
        import QtQuick
        import Tovra.Views
        KitNavigator { initialItem: MemoryInfo { objectName: "card"; width: 300 } }
    )");
    // The new card shows 3 before any further frame, because the figure lives in the notifier and
    // not in the card that was replaced.
    EXPECT_EQ(textOf(u"memoryValue"_s), u"3"_s);
    frames.frame();
    ASSERT_TRUE(QTest::qWaitFor([&] { return textOf(u"memoryValue"_s) == u"4"_s; }, 20000));

    click(card());
    // A press on the card reaches the core as one collection request, counted by the fake.
    ASSERT_TRUE(QTest::qWaitFor([&] { return core.gcs == 1; }, 20000));
}

TEST_F(DashboardCardsTest, QuickOptionCardsSwitchTheirSettingAndOpenTheirRowsInASheet)
{
    // `value` reads the setting from the cells when called, so the same entry serves before and
    // after the click.
    struct Case {
        const char* type;
        QString title;
        QStringList rows;
        std::function<bool()> value;
    };
    const QList<Case> cases = {
        {"TUNButton", u"TUN"_s, {u"tunItem"_s, u"tunStackItem"_s}, [&] { return overrides(cells).tun.enable; }},
        {"SystemProxyButton",
         u"System proxy"_s,
         {u"systemProxyItem"_s, u"bypassDomainItem"_s},
         [&] { return cells.read(networkSettingProvider()).systemProxy; }},
        {"VpnButton",
         u"VPN"_s,
         {u"vpnItem"_s, u"vpnSystemProxyItem"_s, u"tunStackItem"_s},
         [&] { return cells.read(vpnSettingProvider()).enable; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        // The cases share one set of cells, and the TUN case has already changed the overrides
        // when the others run. They are therefore compared with this fresh snapshot and not with
        // the defaults.
        const PatchClashConfig before = overrides(cells);
        loadOne(c.type);
        QQuickItem* toggle = find(u"quickOptionSwitch"_s);
        // The starting value is read, not assumed, so the test asks for a flip whatever the
        // setting's default is.
        const bool was = c.value();
        EXPECT_EQ(toggle->property("checked").toBool(), was);
        click(toggle);
        EXPECT_EQ(c.value(), !was);
        EXPECT_EQ(toggle->property("checked").toBool(), !was);
        // TUN lives in the overrides themselves and must change them; the other two settings have
        // cells of their own and must leave the overrides alone.
        if (QByteArray(c.type) != "TUNButton") {
            EXPECT_EQ(overrides(cells), before);
        }

        // The press lands 20 by 20 from the card's corner, to hit the card and not its switch.
        // mouseClick wants window coordinates, hence the mapping to the scene.
        QTest::mouseClick(&window, Qt::LeftButton, {}, card()->mapToScene(QPointF(20, 20)).toPoint());
        QQuickItem* sheet = nullptr;
        // The condition assigns `sheet` on purpose: the wait ends with the pointer that the checks
        // below use.
        ASSERT_TRUE(QTest::qWaitFor([&] { return (sheet = find(u"quickOptionSheet"_s)) != nullptr; }, 20000));
        EXPECT_EQ(sheet->property("title").toString(), c.title);
        EXPECT_TRUE(sheet->property("actions").toList().isEmpty());
        for (const QString& row : c.rows)
            EXPECT_TRUE(findItem(sheet, row)) << row.toStdString();
    }
}

} // namespace
