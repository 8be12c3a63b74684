// The network settings rows offscreen: each shows its one value and writes a
// copy of its record with only that value changed, through the record's cell.
#include "dashboard_fixture.h"
#include "l10n/current_app_localizations.h"

#include <QQuickItem>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using namespace tovra;
using namespace tovra::test;
using namespace Qt::StringLiterals;

namespace {

// Loads one settings row at a time on top of three seeded records: network, VPN and the clash
// overrides. A test takes a snapshot of the records, changes the one expected value in the copy,
// works the row, and compares whole records. A write that loses or resets another field therefore
// fails even when the row's own value is right.
class NetworkSettingsItemsTest : public DashboardScene {
protected:
    void SetUp() override
    {
        DashboardScene::SetUp();
        // Values that differ from the defaults, so a write that resets a
        // field to its default shows.
        cells.update(networkSettingProvider(), [](NetworkProps n) {
            // The bypass page test expects to open with exactly these two domains, in this order.
            n.bypassDomain = {u"a.example"_s, u"b.example"_s};
            n.routeMode = RouteMode::bypassPrivate;
            n.autoSetSystemDns = false;
            n.appendSystemDns = true;
            return n;
        });
        cells.update(vpnSettingProvider(), [](VpnProps v) {
            v.ipv6 = true;
            v.allowBypass = false;
            return v;
        });
        cells.update(patchClashConfigProvider(), [](PatchClashConfig c) {
            c.mode = Mode::global;
            c.tun.device = u"utun7"_s;
            // The stack row test starts from this value: it expects the subtitle "system" and the
            // second option checked.
            c.tun.stack = TunStack::system;
            return c;
        });
    }
    // Copies of the three records, held by value, so later writes to the cells don't alter a
    // snapshot.
    struct Records {
        NetworkProps network;
        VpnProps vpn;
        PatchClashConfig overrides;
    };
    Records records()
    {
        return {cells.read(networkSettingProvider()), cells.read(vpnSettingProvider()),
                cells.read(patchClashConfigProvider())};
    }
    // Tells whether the newest route has finished appearing, judged by its item being fully
    // opaque. With no routes it answers false, which also keeps last() from being called on an
    // empty list.
    bool routeSettled() const
    {
        const QVariantList routes = find(u"nav"_s)->property("routes").toList();
        return !routes.isEmpty() && routes.last().value<QQuickItem*>()->opacity() == 1.0;
    }
};

TEST_F(NetworkSettingsItemsTest, EachSwitchRowFlipsOnlyItsOwnField)
{
    const AppLocalizations& l = currentAppLocalizations();
    struct Case {
        const char* type;
        QString title;
        QString subtitle;
        // Applies to the expected snapshot the same change that the tap should make in the cells.
        std::function<void(Records&)> flip;
    };
    const QList<Case> cases = {
        {"VPNItem", u"VPN"_s, l.vpnEnableDesc(), [](Records& r) { r.vpn.enable = !r.vpn.enable; }},
        {"TUNItem", l.tun(), l.tunDesc(), [](Records& r) { r.overrides.tun.enable = !r.overrides.tun.enable; }},
        // The same texts as the next row, another record.
        {"VpnSystemProxyItem", l.systemProxy(), l.systemProxyDesc(),
         [](Records& r) { r.vpn.systemProxy = !r.vpn.systemProxy; }},
        {"SystemProxyItem", l.systemProxy(), l.systemProxyDesc(),
         [](Records& r) { r.network.systemProxy = !r.network.systemProxy; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        loadOne(c.type, 400);
        EXPECT_EQ(textOf(u"listItemTitle"_s), c.title);
        EXPECT_EQ(textOf(u"listItemSubtitle"_s), c.subtitle);
        QQuickItem* toggle = find(u"listItemSwitch"_s);
        // The two turns undo each other: the tap on the row flips the value and the tap on the
        // switch flips it back. Both ways of tapping and both directions of the change are
        // covered, whatever the starting value is.
        for (int turn = 0; turn < 2; ++turn) {
            // Taken afresh before each tap, so the flip is the only difference allowed between
            // this snapshot and the next one.
            Records expected = records();
            c.flip(expected);
            const bool wasChecked = toggle->property("checked").toBool();
            // A tap on the row, then one on the switch.
            click(turn == 0 ? card() : toggle);
            const Records now = records();
            // All three records are compared, not just the one the row belongs to. This tells the
            // two proxy rows apart: they show the same texts, but one must change only the VPN
            // record and the other only the network record.
            EXPECT_EQ(now.network, expected.network);
            EXPECT_EQ(now.vpn, expected.vpn);
            EXPECT_EQ(now.overrides, expected.overrides);
            EXPECT_NE(toggle->property("checked").toBool(), wasChecked);
        }
    }
}

TEST_F(NetworkSettingsItemsTest, ASwitchRowIsNotDisturbedByAnotherFieldOfItsRecord)
{
    loadOne("SystemProxyItem", 400);
    // The signal is named by a string and looked up at run time, so the test does not need the
    // model's own type.
    QSignalSpy told(model(), SIGNAL(systemProxyChanged()));
    // The record as a whole becomes different here while the proxy flag stays the same, so a model
    // that signalled on each record change would be caught.
    cells.update(networkSettingProvider(), [](NetworkProps n) {
        n.bypassDomain.append(u"c.example"_s);
        n.appendSystemDns = false;
        return n;
    });
    EXPECT_EQ(told.size(), 0);
    cells.update(networkSettingProvider(), [](NetworkProps n) {
        n.systemProxy = !n.systemProxy;
        return n;
    });
    // The spy still counts from its creation, so one means that the second update alone was told.
    EXPECT_EQ(told.size(), 1);
    EXPECT_EQ(find(u"listItemSwitch"_s)->property("checked").toBool(),
              cells.read(networkSettingProvider()).systemProxy);
}

TEST_F(NetworkSettingsItemsTest, TheStackRowChoosesAStackInTheOptionsDialogAndADismissalChangesNothing)
{
    loadOne("TunStackItem", 400);
    EXPECT_EQ(textOf(u"listItemTitle"_s), currentAppLocalizations().stackMode());
    EXPECT_EQ(textOf(u"listItemSubtitle"_s), u"system"_s);

    click(card());
    // The dialog has to be fully shown before its rows are looked up and clicked.
    ASSERT_TRUE(QTest::qWaitFor([&] { return routeSettled(); }, 20000));
    QList<QQuickItem*> rows = findAll(u"optionRow"_s);
    ASSERT_EQ(rows.size(), 3);
    QStringList titles;
    for (QQuickItem* row : rows)
        titles.append(findItem(row, u"listItemTitle"_s)->property("text").toString());
    EXPECT_EQ(titles, (QStringList{u"gvisor"_s, u"system"_s, u"mixed"_s}));
    EXPECT_TRUE(findItem(rows[1], u"listItemRadio"_s)->property("checked").toBool());

    Records expected = records();
    expected.overrides.tun.stack = TunStack::gvisor;
    click(findItem(rows[0], u"listItemTitle"_s));
    // The choice is awaited, for up to 20 seconds, rather than read straight after the click. The
    // comparison below then checks that the rest of the record, such as the device name, was kept.
    ASSERT_TRUE(QTest::qWaitFor([&] { return records().overrides.tun.stack == TunStack::gvisor; }, 20000));
    EXPECT_EQ(records().overrides, expected.overrides);
    EXPECT_EQ(textOf(u"listItemSubtitle"_s), u"gvisor"_s);

    // Dismissed: nothing changes.
    ASSERT_TRUE(QTest::qWaitFor([&] { return find(u"nav"_s)->property("routes").toList().isEmpty(); }, 20000));
    click(card());
    ASSERT_TRUE(QTest::qWaitFor([&] { return routeSettled(); }, 20000));
    // Created only after the first choice was stored, so the count of zero at the end covers the
    // dismissal, the repeated value and the bad values together.
    QSignalSpy told(model(), SIGNAL(tunStackChanged()));
    // A point near the window's corner, meant to fall beside the dialog and so dismiss it without
    // a choice.
    QTest::mouseClick(&window, Qt::LeftButton, {}, QPoint(5, 5));
    ASSERT_TRUE(QTest::qWaitFor([&] { return find(u"nav"_s)->property("routes").toList().isEmpty(); }, 20000));
    EXPECT_EQ(records().overrides, expected.overrides);

    // The current stack again: an equal record, nobody told.
    QMetaObject::invokeMethod(model(), "setTunStack", Q_ARG(QVariant, QVariant(u"gvisor"_s)));
    // The setter takes any variant, so it must ignore what names no stack: a null, a name in the
    // wrong case, or a number. Neither the record nor the signal count may move.
    for (const QVariant& bad : {QVariant(), QVariant(u"GVISOR"_s), QVariant(u""_s), QVariant(1)})
        QMetaObject::invokeMethod(model(), "setTunStack", Q_ARG(QVariant, bad));
    EXPECT_EQ(records().overrides, expected.overrides);
    EXPECT_EQ(told.size(), 0);
}

TEST_F(NetworkSettingsItemsTest, TheBypassRowStoresTheListThePageHandsBack)
{
    loadOne("BypassDomainItem", 900, 0);
    EXPECT_EQ(textOf(u"listItemTitle"_s), currentAppLocalizations().bypassDomain());
    EXPECT_EQ(textOf(u"listItemSubtitle"_s), currentAppLocalizations().bypassDomainDesc());

    QQuickItem* nav = find(u"nav"_s);
    QQuickItem* stack = find(u"kitPageStack"_s);
    // Taps the row and returns the page once the stack has stopped moving. It uses EXPECT because
    // gtest's ASSERT macros can't be used in a function that returns a value; a page that never
    // appears comes back as null, and the callers assert on that.
    const auto openPage = [&]() -> QQuickItem* {
        click(card());
        QQuickItem* page = nullptr;
        EXPECT_TRUE(QTest::qWaitFor([&] { return (page = find(u"bypassDomainPage"_s)) != nullptr; }, 20000));
        EXPECT_TRUE(QTest::qWaitFor([&] { return !stack->property("busy").toBool(); }, 20000));
        return page;
    };
    // Closes the page with a chosen result, then waits for depth 1 and an idle stack, so that the
    // next opening does not start during the transition.
    const auto pop = [&](const QVariant& result) {
        QVariant ignored;
        QMetaObject::invokeMethod(nav, "pop", Q_RETURN_ARG(QVariant, ignored), Q_ARG(QVariant, result));
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return nav->property("depth").toInt() == 1 && !stack->property("busy").toBool(); }, 20000));
    };

    QQuickItem* page = openPage();
    ASSERT_TRUE(page);
    EXPECT_EQ(page->property("items").toStringList(), (QStringList{u"a.example"_s, u"b.example"_s}));
    EXPECT_EQ(page->property("title").toString(), currentAppLocalizations().bypassDomain());

    const Records before = records();
    // Left with the back action: the page hands back its working list.
    QObject* list = page->property("model").value<QObject*>();
    // Edits the page's working list only. The record is compared after the page has closed.
    QMetaObject::invokeMethod(list, "add", Q_ARG(QString, u"c.example"_s));
    QVariant ignored;
    // The back action itself carries a null result, so the third domain can only reach the record
    // if the page puts its own list in place of that null.
    QMetaObject::invokeMethod(nav, "maybePop", Q_RETURN_ARG(QVariant, ignored), Q_ARG(QVariant, QVariant()));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return nav->property("depth").toInt() == 1 && !stack->property("busy").toBool(); }, 20000));
    Records expected = before;
    expected.network.bypassDomain = {u"a.example"_s, u"b.example"_s, u"c.example"_s};
    EXPECT_EQ(records().network, expected.network);
    EXPECT_EQ(records().vpn, before.vpn);

    struct Case {
        QVariant result;
        QList<QString> stored;
    };
    const QList<Case> cases = {
        // Closed without a list: nothing changes.
        {QVariant(), expected.network.bypassDomain},
        // Emptied: stored as an empty list.
        {QVariant(QStringList{}), {}},
    };
    // The order of the cases matters. The null result must leave the three domains stored by the
    // step above, and only then does the second case empty the list.
    for (const Case& c : cases) {
        ASSERT_TRUE(openPage());
        pop(c.result);
        expected.network.bypassDomain = c.stored;
        EXPECT_EQ(records().network, expected.network);
    }
}

} // namespace
