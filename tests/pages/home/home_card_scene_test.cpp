// The home page's control card and notices offscreen, clicked as a user
// would: the node row by state, the mode options, the TUN tile while it
// switches, the chain tile and its settings row, and the notices' texts and
// layouts by width.
#include "pages/tovra/home/node_picker_model.h"
#include "pages/tovra/home/node_recovery_model.h"
#include "pages/tovra/brand/shell_locale.h"
#include "pages/common/pages_scene.h"
#include "providers/app_state_cells.h"
#include "support/test_locale_cell.h"
#include "support/wait_until.h"
#include "views/qml_singleton.h"

#include <QDir>
#include <QQuickItem>
#include <QTest>

#include <qcoro/qcorotimer.h>

#include <gtest/gtest.h>

using namespace tovra;
using namespace tovra::test;
using namespace Qt::StringLiterals;

namespace {

// The state is declared before the locale because the locale is built from it. The constructor
// body runs after both, so the locale is registered with the engine before a test loads any QML.
struct HomeCardTest : PagesScene {
    StateContainer state;
    pages::brand::ShellLocale locale{state, testLocaleCell()};

    HomeCardTest() { provideSingleton(engine, locale); }

    // Wraps the body in a root item whose log array the QML handlers append to, and which log()
    // reads back. A second call builds a new scene with an empty log, so items have to be looked
    // up again afterwards.
    void loadWide(const QString& body, int width = 560, int height = 560)
    {
        loadScene(
            ("import QtQuick\nimport Tovra.Pages\nItem {\n id: root\n property var log: []\n" + body + "\n}").toUtf8(),
            width, height);
    }
    QString text(const QString& name) const { return item(name)->property("text").toString(); }
    QStringList log() const { return root->property("log").toStringList(); }
    void click(const QString& name)
    {
        // The click goes to the window at the target's centre and not to the item itself, so a
        // disabled or hidden target does not react. The tests rely on this to show that a tap is
        // ignored. A failed assertion leaves only this helper; the calling test goes on.
        QQuickItem* target = item(name);
        ASSERT_TRUE(target) << name.toStdString();
        const QPointF centre = target->mapToScene(QPointF(target->width() / 2, target->height() / 2));
        QTest::mouseClick(&window, Qt::LeftButton, {}, centre.toPoint());
    }
    // With TOVRA_SCREENSHOT_DIR naming a folder, the window once its
    // entrances ended.
    void snapshot(const QString& file)
    {
        // Without the variable this returns before the wait, so ordinary runs lose no time and
        // write no files.
        const QString shots = qEnvironmentVariable("TOVRA_SCREENSHOT_DIR");
        if (shots.isEmpty())
            return;
        QTest::qWait(700);
        ASSERT_TRUE(QDir().mkpath(shots));
        EXPECT_TRUE(window.grabWindow().save(QDir(shots).filePath(file)));
    }
    // A named item's named child.
    QQuickItem* inside(const QString& parent, const QString& name) const { return findItem(item(parent), name); }
};

// The handlers only record what was asked and never change the panel's own properties. The card
// therefore goes on showing what the test gave it, and a repeated tap asks for the same thing
// again.
const char* card = R"(
HomeConnectionPanel {
    objectName: "card"
    width: 520
    nodeTitle: "节点选择"
    nodeValue: "购买套餐后可选择节点"
    onModeChosen: mode => root.log = root.log.concat(["mode " + mode])
    onTunSwitched: wanted => root.log = root.log.concat(["tun " + wanted])
    onChainSwitched: on => root.log = root.log.concat(["chain " + on])
    onChainSettingsAsked: root.log = root.log.concat(["chainSettings"])
})";

} // namespace

TEST_F(HomeCardTest, TheNodeRowIsInertWithoutAnAction)
{
    loadWide(QString::fromUtf8(card));
    QQuickItem* row = item(u"nodeRow"_s);
    EXPECT_EQ(inside(u"nodeRow"_s, u"rowValue"_s)->property("text").toString(), u"购买套餐后可选择节点"_s);
    EXPECT_FALSE(row->isEnabled());
    // With an action the row runs it.
    loadWide(QString::fromUtf8(card).replace(
        u"nodeValue: \"购买套餐后可选择节点\""_s,
        u"nodeValue: \"HK 香港 01\"; nodeAction: function () { root.log = [\"node\"] }"_s));
    EXPECT_TRUE(item(u"nodeRow"_s)->isEnabled());
    click(u"nodeRow"_s);
    EXPECT_EQ(log(), QStringList{u"node"_s});
    // The chosen node's delay pill, only with a text.
    QQuickItem* pill = inside(u"nodeRow"_s, u"rowDelay"_s);
    // The card has no delay text yet, so the pill must be hidden and not drawn empty.
    EXPECT_FALSE(pill->isVisible());
    item(u"card"_s)->setProperty("nodeDelayText", u"299 ms"_s);
    item(u"card"_s)->setProperty("nodeDelayTone", u"good"_s);
    EXPECT_TRUE(pill->isVisible());
    EXPECT_EQ(findItem(pill, u"delayText"_s)->property("text").toString(), u"299 ms"_s);
}

TEST_F(HomeCardTest, ModeOptionsSelectionAndTaps)
{
    loadWide(QString::fromUtf8(card));
    QQuickItem* panel = item(u"card"_s);
    // Only "global" selects the global option. Any row's other option is its opposite, and
    // "direct", which has no option of its own here, shows as rule.
    struct Case {
        const char* mode;
        bool ruleSelected;
    } cases[] = {{"rule", true}, {"global", false}, {"direct", true}};
    for (const auto& c : cases) {
        panel->setProperty("mode", QString::fromLatin1(c.mode));
        EXPECT_EQ(item(u"modeRule"_s)->property("selected").toBool(), c.ruleSelected) << c.mode;
        EXPECT_EQ(item(u"modeGlobal"_s)->property("selected").toBool(), !c.ruleSelected) << c.mode;
    }
    // The selected option runs the change again; while one runs, no tap.
    panel->setProperty("mode", u"global"_s);
    // Global is already the mode, yet the tap is still reported. The handler does not change the
    // mode, so the tap on rule that follows starts from global too.
    click(u"modeGlobal"_s);
    click(u"modeRule"_s);
    // The third tap falls while a change runs and must leave no entry, so the log still holds the
    // two from before.
    panel->setProperty("modeBusy", true);
    click(u"modeRule"_s);
    EXPECT_EQ(log(), (QStringList{u"mode global"_s, u"mode rule"_s}));
}

TEST_F(HomeCardTest, TheTunTileWhileItSwitches)
{
    loadWide(QString::fromUtf8(card));
    QQuickItem* panel = item(u"card"_s);
    // The tile and the switch inside it make the same request. Both ask for true, as the first tap
    // was only logged and the panel still counts TUN as off.
    click(u"tunTile"_s);
    click(u"tunSwitch"_s);
    EXPECT_EQ(log(), (QStringList{u"tun true"_s, u"tun true"_s}));
    // The switch shows the given value, not the tap.
    EXPECT_FALSE(item(u"tunSwitch"_s)->property("checked").toBool());
    // While busy, the text follows the target and not the current state, and it takes the switch's
    // place. The tap in each round must be dropped, which the unchanged log size of 2 proves after
    // the loop.
    for (const bool target : {true, false}) {
        panel->setProperty("tunBusy", true);
        panel->setProperty("tunTarget", target);
        EXPECT_EQ(text(u"tunTileBusyText"_s), target ? u"启动中"_s : u"关闭中"_s);
        EXPECT_FALSE(item(u"tunSwitch"_s)->isVisible());
        click(u"tunTile"_s);
    }
    EXPECT_EQ(log().size(), 2);
}

TEST_F(HomeCardTest, TheChainTileAndItsSettingsRow)
{
    // The card with the two colours its rows may draw a value in.
    QString withColours = QString::fromUtf8(card);
    // The last brace closes the panel, so the two properties become the panel's own. That lets the
    // test read the theme's colours from C++ and compare them without writing down any colour
    // value.
    withColours.insert(withColours.lastIndexOf(u'}'),
                       u"    property color brandColour: ShellTheme.brandTextColor\n"
                       u"    property color cautionColour: ShellTheme.cautionTextColor\n"_s);
    loadWide(withColours);
    QQuickItem* panel = item(u"card"_s);
    EXPECT_FALSE(item(u"chainSettingsRow"_s)->isVisible());
    // The height with the chain off is the baseline. Showing the settings row must make the card
    // taller, and the height is polled because it need not change at once.
    const double off = panel->implicitHeight();
    click(u"chainTile"_s);
    EXPECT_EQ(log(), QStringList{u"chain true"_s});
    panel->setProperty("chainEnabled", true);
    EXPECT_TRUE(item(u"chainSettingsRow"_s)->isVisible());
    EXPECT_TRUE(QTest::qWaitFor([&] { return panel->implicitHeight() > off; }, int(hangGuard.count())));
    // Both helpers look the item up again on each call, so they read the current text and colour
    // even if the row replaces its content between two polls.
    const auto value = [&] { return inside(u"chainSettingsRow"_s, u"rowValue"_s)->property("text").toString(); };
    const auto colour = [&] { return inside(u"chainSettingsRow"_s, u"rowValue"_s)->property("color").value<QColor>(); };
    const QColor brand = panel->property("brandColour").value<QColor>();
    const QColor notInEffect = panel->property("cautionColour").value<QColor>();
    // If the theme gave both the same colour, the colour checks below would pass whatever the row
    // drew, so the test stops here.
    ASSERT_NE(brand, notInEffect);
    EXPECT_EQ(value(), u"待配置"_s);
    EXPECT_EQ(colour(), brand);
    panel->setProperty("chainReady", true);
    // Ready, but not in the configuration the core took: the value
    // cross-fades to its new text, in the colour the chain panel's pill
    // gives "未生效", not in the green of "已配置".
    EXPECT_TRUE(QTest::qWaitFor([&] { return value() == u"未生效"_s; }, int(hangGuard.count())));
    EXPECT_TRUE(QTest::qWaitFor([&] { return colour() == notInEffect; }, int(hangGuard.count())));
    // This is the last of three steps: neither flag set asks for configuration, ready alone says
    // not in effect, and both together say configured. The colour returns to the brand colour only
    // in this last step.
    panel->setProperty("chainInEffect", true);
    EXPECT_TRUE(QTest::qWaitFor([&] { return value() == u"已配置"_s; }, int(hangGuard.count())));
    EXPECT_TRUE(QTest::qWaitFor([&] { return colour() == brand; }, int(hangGuard.count())));
    // The settings row reports its own request. The tile asks for the opposite of chainEnabled,
    // which is now true, so its second tap logs false where the first logged true.
    click(u"chainSettingsRow"_s);
    click(u"chainTile"_s);
    EXPECT_EQ(log(), (QStringList{u"chain true"_s, u"chainSettings"_s, u"chain false"_s}));
}

TEST_F(HomeCardTest, NoticesLayOutByTheirWidth)
{
    // The narrowBelow field is the first width at which the notice is wide. For the first row, 429
    // must be narrow and 430 wide. The button field names the item whose place is compared with
    // the message.
    struct Case {
        const char* notice;
        int narrowBelow;
        const char* button;
    } cases[] = {
        {R"(NoPlanNotice { objectName: "n"; title: "尚未购买套餐"; message: "m"; actionText: "去购买"; act: function () {} })",
         430, "openStore"},
        {R"(PlanExpiringNotice { objectName: "n"; daysLeft: 3; renew: function () {} })", 460, "renew"},
        {R"(DailyCheckInBanner { objectName: "n"; checkIn: function () {} })", 460, "checkIn"},
        {R"(ResetTrafficNotice { objectName: "n"; percent: 95; canCheckIn: true; checkIn: function () {} })", 620,
         "resetCheckIn"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.notice);
        loadWide(QString::fromUtf8(c.notice), 800, 400);
        QQuickItem* notice = item(u"n"_s);
        // Testing one pixel on each side of the limit fixes both its value and which side it
        // belongs to.
        for (const int width : {c.narrowBelow - 1, c.narrowBelow}) {
            notice->setWidth(width);
            // The layout is given time to place the items for the new width, as the positions read
            // below would otherwise still be those of the old one.
            QTest::qWait(50);
            const bool narrow = width < c.narrowBelow;
            EXPECT_EQ(notice->property("narrow").toBool(), narrow) << width;
            // Narrow, the button lies below the texts; wide, beside them.
            QQuickItem* button = item(QString::fromLatin1(c.button));
            QQuickItem* message = item(u"homeNoticeMessage"_s);
            ASSERT_TRUE(button && message);
            // Both edges are taken in scene coordinates, because the button and the message may
            // have different parents and their own y values would not compare.
            const double buttonTop = button->mapToScene({0, 0}).y();
            const double textsBottom = message->mapToScene({0, message->height()}).y();
            EXPECT_EQ(buttonTop >= textsBottom, narrow) << width;
        }
    }
}

TEST_F(HomeCardTest, NoticeTexts)
{
    loadWide(uR"(Column {
    width: 700
    PlanExpiringNotice { objectName: "today"; width: 700; daysLeft: 0 }
    PlanExpiringNotice { objectName: "one"; width: 700; daysLeft: 1 }
    ResetTrafficNotice { objectName: "reset"; width: 700; percent: 90; priceText: "¥12.5";
                         buyResetTraffic: function () {} }
    ResetTrafficNotice { objectName: "noPrice"; width: 700; percent: 100 }
    ResetTrafficNotice { objectName: "checking"; width: 700; canCheckIn: true; checkingIn: true }
    DailyCheckInBanner { objectName: "banner"; width: 700; checkingIn: true; checkInMessage: "已领取 100MB" }
})"_s,
             800, 800);
    // The notices share the objectName of their message, so the search starts at one named notice.
    // A search of the whole scene could return the text of another.
    const auto message = [&](const QString& notice) {
        return inside(notice, u"homeNoticeMessage"_s)->property("text").toString();
    };
    EXPECT_EQ(message(u"today"_s), u"套餐今天到期，请及时续费。"_s);
    EXPECT_EQ(message(u"one"_s), u"套餐将于 1 天后到期，请及时续费。"_s);
    EXPECT_EQ(inside(u"reset"_s, u"homeNoticeTitle"_s)->property("text").toString(), u"本周期流量已使用 90%"_s);
    // The buy button carries the price as its text. This notice has a handler for buying but none
    // for starting a new period, and the button for the latter therefore stays hidden.
    EXPECT_EQ(inside(u"reset"_s, u"buyResetTraffic"_s)->property("text").toString(), u"¥12.5"_s);
    EXPECT_FALSE(inside(u"reset"_s, u"startNewPeriod"_s)->isVisible());
    EXPECT_EQ(message(u"noPrice"_s), u"当前流量即将用尽，可提前开启下一周期，开启后会按新周期重新计算流量。"_s);
    // While a check-in runs, the progress text replaces the usual message. The button changes its
    // label and is disabled, so that a second check-in cannot be started from it.
    EXPECT_EQ(message(u"checking"_s), u"正在签到，请稍候..."_s);
    EXPECT_EQ(inside(u"checking"_s, u"resetCheckIn"_s)->property("text").toString(), u"签到中"_s);
    EXPECT_FALSE(inside(u"checking"_s, u"resetCheckIn"_s)->isEnabled());
    // The banner has both checkingIn and a message set, and the message wins over the progress
    // text.
    EXPECT_EQ(message(u"banner"_s), u"已领取 100MB"_s);
}

TEST_F(HomeCardTest, ExpiringAndResetNoticesAtSixHundred)
{
    // A width of 600 lies between the limits of the two notices, 460 and 620, so one scene shows
    // the expiring notice wide and the reset notice narrow.
    loadWide(uR"(TovraTheme {
    anchors.fill: parent
    Column {
        x: 10; y: 10; spacing: 10
        PlanExpiringNotice { objectName: "expiring"; width: 600; daysLeft: 5; renew: function () {} }
        ResetTrafficNotice { objectName: "reset"; width: 600; percent: 92; priceText: "¥12.5"; canCheckIn: true
                             checkIn: function () {}; buyResetTraffic: function () {}
                             startNewPeriod: function () {}; dismiss: function () {} }
    }
})"_s,
             620, 330);
    // 600 is narrow for the reset notice: its buttons go below, in order.
    EXPECT_TRUE(item(u"reset"_s)->property("narrow").toBool());
    EXPECT_FALSE(item(u"expiring"_s)->property("narrow").toBool());
    QTest::qWait(50);
    // The left edge in the scene, so that the buttons can be ordered whatever containers they lie
    // in.
    const auto left = [&](const char* name) { return item(QString::fromLatin1(name))->mapToScene({0, 0}).x(); };
    EXPECT_LT(left("resetCheckIn"), left("buyResetTraffic"));
    EXPECT_LT(left("buyResetTraffic"), left("startNewPeriod"));
    snapshot(u"home-notices.png"_s);
}

TEST_F(HomeCardTest, ThePickerMarksTheChoiceAndColoursTheDelays)
{
    loadWide(uR"(TovraTheme { anchors.fill: parent; NodePickerPage { objectName: "page"; anchors.fill: parent } })"_s,
             720, 420);
    // The page provides its own model. The test takes it from the page's property and feeds it
    // directly, without a running core.
    auto* picker = item(u"page"_s)->property("picker").value<pages::home::NodePickerModel*>();
    ASSERT_TRUE(picker);
    // The group's testUrl and the recorded delays use the same address. A delay recorded for
    // another address would not belong to this group's test.
    const QString url = u"https://t.example/204"_s;
    pages::home::NodePickerInputs inputs;
    inputs.group.name = u"GLOBAL"_s;
    inputs.group.testUrl = url;
    for (const char* n : {"🇭🇰 香港 01", "🇯🇵 日本 02", "🇸🇬 新加坡 03", "🇺🇸 美国 04"})
        inputs.proxies.append(Proxy{QString::fromUtf8(n), u"Shadowsocks"_s, std::nullopt});
    // The second node is the choice. With the chain on, ready and applied, it is also the chain's
    // entry, which is what the note in its row and the subtitle report.
    inputs.selectedName = inputs.proxies[1].name;
    inputs.chainEnabled = true;
    inputs.chainReady = true;
    inputs.chainEffect = TovraChainState::applied;
    DelayDataSource& delays = state.notifier(delayDataSourceProvider());
    // Three of the four nodes get a delay, one for each case: 86 is a good value, 0 a test still
    // running and 9999 a timeout. The fourth gets none and must show two dashes in the neutral
    // tone.
    delays.setDelay(Delay{inputs.proxies[0].name, url, 86});
    delays.setDelay(Delay{inputs.proxies[1].name, url, 0});
    delays.setDelay(Delay{inputs.proxies[2].name, url, 9999});
    picker->setInputs(inputs, &state, {});
    QQuickItem* chosen = nullptr;
    // The rows appear some time after the inputs are set, so the test waits for the chosen one.
    // The lambda keeps the found item in chosen for the checks that follow.
    ASSERT_TRUE(QTest::qWaitFor([&] { return (chosen = item(u"node-"_s + inputs.proxies[1].name)) != nullptr; },
                                int(hangGuard.count())));
    EXPECT_TRUE(findItem(chosen, u"selectMark"_s)->property("selected").toBool());
    EXPECT_TRUE(findItem(chosen, u"chainNote"_s)->isVisible());
    // Text and tone are compared as a pair, so a right text in a wrong tone fails as well.
    const auto pillOf = [&](int row) {
        QQuickItem* pill = findItem(item(u"node-"_s + inputs.proxies[row].name), u"delayPill"_s);
        return std::pair{pill->property("text").toString(), pill->property("tone").toString()};
    };
    EXPECT_EQ(pillOf(0), (std::pair{u"86 ms"_s, u"good"_s}));
    EXPECT_EQ(pillOf(1), (std::pair{u"检测中"_s, u"testing"_s}));
    EXPECT_EQ(pillOf(2), (std::pair{u"超时"_s, u"timeout"_s}));
    EXPECT_EQ(pillOf(3), (std::pair{u"--"_s, u"neutral"_s}));
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return item(u"pickerSubtitle"_s)->property("text").toString() == u"4 个节点 · 当前选择为链式入口"_s; },
        int(hangGuard.count())));
    snapshot(u"node-picker.png"_s);
}

TEST_F(HomeCardTest, TheRecoveryDialogSaysTheListIsEmpty)
{
    loadWide(uR"(TovraTheme {
    anchors.fill: parent
    NodeRecoveryDialog { id: recovery; objectName: "recovery"; home: null }
})"_s,
             640, 480);
    // The dialog is looked up as a plain QObject under root, but its texts are searched from the
    // window's content item, which also reaches items shown above the root. With home null it has
    // to open and show its text without the home page's model.
    QObject* dialog = root->findChild<QObject*>(u"recovery"_s);
    ASSERT_TRUE(dialog);
    QMetaObject::invokeMethod(dialog, "open");
    QQuickItem* subtitle = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return (subtitle = findItem(window.contentItem(), u"recoverySubtitle"_s)) && subtitle->isVisible(); },
        int(hangGuard.count())));
    EXPECT_EQ(subtitle->property("text").toString(), u"当前未获取到可用节点"_s);
    snapshot(u"node-recovery.png"_s);
}

TEST_F(HomeCardTest, WhileOneHeaderActionRunsBothIconsFadeAndItsOwnTurns)
{
    loadWide(uR"(TovraTheme { anchors.fill: parent; NodePickerPage { objectName: "page"; anchors.fill: parent } })"_s,
             720, 420);
    auto* picker = item(u"page"_s)->property("picker").value<pages::home::NodePickerModel*>();
    ASSERT_TRUE(picker);
    pages::home::NodePickerInputs inputs;
    inputs.group.name = u"GLOBAL"_s;
    inputs.proxies.append(Proxy{u"n1"_s, u"Shadowsocks"_s, std::nullopt});
    pages::home::NodePickerHooks hooks;
    // Each runs a while, long enough to be seen running.
    hooks.refresh = []() -> QCoro::Task<bool> {
        co_await QCoro::sleepFor(std::chrono::milliseconds(400));
        co_return false;
    };
    // This one succeeds where the refresh reports failure, so both outcomes are seen to bring the
    // icons back to rest.
    hooks.testDelays = [](GatewayClientConfig, Group, QList<Proxy>) -> QCoro::Task<bool> {
        co_await QCoro::sleepFor(std::chrono::milliseconds(400));
        co_return true;
    };
    picker->setInputs(inputs, &state, hooks);
    struct Case {
        const char* button;
        const char* other;
        int turnMs;
    };
    // Each button is tapped once while the other one watches. The last value is the turnDuration
    // expected of the tapped button's icon, which differs between the two.
    const Case cases[] = {{"pickerRefresh", "pickerTest", 620}, {"pickerTest", "pickerRefresh", 520}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        // The picker must be idle before the tap, or the button would be unavailable and the tap
        // lost.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !picker->busy(); }, int(hangGuard.count())));
        click(QString::fromLatin1(c.button));
        // The checks down to the next wait must run within the 400 ms of the hook. After that the
        // picker is idle again and the icons are back at full opacity.
        ASSERT_TRUE(QTest::qWaitFor([&] { return picker->busy(); }, int(hangGuard.count())));
        QQuickItem* own = inside(QString::fromLatin1(c.button), u"roundIcon"_s);
        QQuickItem* other = inside(QString::fromLatin1(c.other), u"roundIcon"_s);
        ASSERT_TRUE(own && other);
        // Both actions are unavailable: both icons at 32 %.
        EXPECT_DOUBLE_EQ(own->opacity(), 0.32);
        EXPECT_DOUBLE_EQ(other->opacity(), 0.32);
        EXPECT_TRUE(own->property("turning").toBool());
        // Opacity shows that neither action is available, while turning shows which one runs. Only
        // the tapped button's icon may turn.
        EXPECT_FALSE(other->property("turning").toBool());
        EXPECT_EQ(own->property("turnDuration").toInt(), c.turnMs);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !picker->busy(); }, int(hangGuard.count())));
        // The icon must be upright as soon as the picker is idle. A rotation that merely stopped
        // would leave it tilted at whatever angle it had reached.
        EXPECT_DOUBLE_EQ(own->opacity(), 1);
        EXPECT_EQ(own->rotation(), 0) << "upright again";
    }
}

TEST_F(HomeCardTest, TheRecoveryDialogLiesOnTheBareGlassAndTurnsItsButtonsIcon)
{
    loadWide(uR"(TovraTheme {
    anchors.fill: parent
    NodeRecoveryDialog { id: recovery; objectName: "recovery"; home: null }
})"_s,
             640, 480);
    QObject* dialog = root->findChild<QObject*>(u"recovery"_s);
    ASSERT_TRUE(dialog);
    auto* model = dialog->property("recovery").value<pages::home::NodeRecoveryModel*>();
    ASSERT_TRUE(model);
    // The refresh is set before the dialog opens, so the button has something to run from its
    // first tap. Its 400 ms leave time to see the running state.
    model->setRefresh([]() -> QCoro::Task<bool> {
        co_await QCoro::sleepFor(std::chrono::milliseconds(400));
        co_return false;
    });
    QMetaObject::invokeMethod(dialog, "open");
    QQuickItem* button = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return (button = findItem(window.contentItem(), u"recoveryRefresh"_s)) && button->isVisible(); },
        int(hangGuard.count())));
    // The glass surface itself, without the frame's badge.
    EXPECT_TRUE(findItem(window.contentItem(), u"recoverySurface"_s));
    EXPECT_FALSE(findItem(window.contentItem(), u"frameBadge"_s));
    QQuickItem* icon = findItem(button, u"buttonIcon"_s);
    ASSERT_TRUE(icon);
    EXPECT_EQ(icon->property("name").toString(), u"refresh"_s);
    EXPECT_FALSE(icon->property("turning").toBool());

    // The button was found from the window's content item, so the click is sent directly here and
    // not through click(), which looks its target up by name with item().
    QTest::mouseClick(&window, Qt::LeftButton, {},
                      button->mapToScene(QPointF(button->width() / 2, button->height() / 2)).toPoint());
    ASSERT_TRUE(QTest::qWaitFor([&] { return model->refreshing(); }, int(hangGuard.count())));
    EXPECT_TRUE(icon->property("turning").toBool());
    EXPECT_TRUE(icon->isVisible());
    // A disabled button keeps a second refresh from being started while the first one runs.
    EXPECT_FALSE(button->isEnabled());
    EXPECT_EQ(findItem(button, u"buttonLabel"_s)->property("text").toString(), u"正在更新"_s);
    // The refresh returned false, and even so the button has to come back enabled with its icon at
    // rest, so that the user can try again.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !model->refreshing(); }, int(hangGuard.count())));
    EXPECT_FALSE(icon->property("turning").toBool());
    EXPECT_TRUE(button->isEnabled());
}
