// One run of the whole client in the test's process, in a home of its own,
// against the stand-in core: the frame it mounts, the layers the global
// state reports through, links from later launches, and the start-up error
// screen.
#include "browser_stand_in.h"
#include "client_run_fixture.h"
#include "database/db_fixture.h"

#include "app_view/application_view.h"
#include "common/app_path.h"
#include "core/core_controller.h"
#include "models/log.h"
#include "platform/desktop/desktop_objects.h"
#include "platform/desktop/window.h"
#include "providers/app_state_cells.h"
#include "providers/database_cells.h"
#include "providers/derived_cells.h"
#include "providers/global_state.h"
#include "providers/service_cells.h"
#include "providers/settings_cells.h"
#include "providers/state_container.h"
#include "support/quick_items.h"
#include "support/run_task.h"
#include "support/wait_until.h"
#include "views/dialog_host.h"
#include "views/frame_services.h"
#include "views/status_manager.h"

#include "actions/common_action.h"
#include "actions/setup_action.h"
#include "managers/system_tray.h"
#include "models/setting_props.h"

#include <QAction>
#include <QClipboard>
#include <QDateTime>
#include <QFile>
#include <QApplication>
#include <QMenu>
#include <QPalette>
#include <QQmlContext>
#include <QQmlEngine>
#include <QIcon>
#include <QImage>
#include <QSystemTrayIcon>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QQmlProperty>
#include <QQuickItem>
#include <QQuickWindow>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace tovra {
namespace {

class ClientRunTest : public test::ClientRunFixture {
protected:
    std::optional<int> start(const QString& link = {})
    {
        makeRun();
        return run->start({.startLink = link});
    }
    bool waitAttached()
    {
        return test::waitUntil([&] { return run->isAttached(); }, 30s);
    }

    QStringList logLines() const
    {
        QStringList lines;
        for (const Log& log : run->cells()->read(logsProvider()).list())
            lines.append(log.payload);
        return lines;
    }

    // The open dialog whose body holds the text; empty when none. (Others,
    // such as an update prompt, may be open too.)
    QVariantMap dialog(const QString& part) const
    {
        for (const QVariant& entry : run->dialogs()->dialogs())
            if (entry.toMap().value(u"body"_s).toString().contains(part))
                return entry.toMap();
        return {};
    }

    // The install-config link's address is offered under "Add Profile",
    // and no log line holds its token; cancelled, nothing is added.
    void expectOffered()
    {
        ASSERT_TRUE(test::waitUntil([&] { return !dialog(u" https://a.test/s?token=x "_s).isEmpty(); }));
        const QVariantMap offer = dialog(u" https://a.test/s?token=x "_s);
        EXPECT_EQ(offer.value(u"buttons"_s).toList().size(), 2);

        const QStringList lines = logLines();
        EXPECT_TRUE(lines.contains(u"[APP] onAppLink: tovra://install-config"_s)) << lines.join(u'\n').toStdString();
        for (const QString& line : lines)
            EXPECT_FALSE(line.contains(u"token"_s)) << line.toStdString();

        run->dialogs()->answer(offer.value(u"id"_s).toInt(), 0);
        EXPECT_TRUE(test::waitUntil([&] { return dialog(u" https://a.test/s?token=x "_s).isEmpty(); }));
        EXPECT_TRUE(run->cells()->read(profilesProvider()).isEmpty());
    }

    // This test binary started again in `env` with only the named case of
    // this suite, which passes there.
    static void expectPassesInAChild(const QString& testCase, const QProcessEnvironment& env)
    {
        QProcess process;
        process.setProcessEnvironment(env);
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(QCoreApplication::applicationFilePath(), {u"--gtest_filter=ClientRunTest."_s + testCase});
        ASSERT_TRUE(process.waitForStarted(5000));
        const bool ended = process.waitForFinished(120000);
        const QString output = QString::fromUtf8(process.readAll());
        ASSERT_TRUE(ended) << output.toStdString();
        EXPECT_EQ(process.exitCode(), 0) << output.toStdString();
        EXPECT_TRUE(output.contains(u"[  PASSED  ] 1 test"_s)) << output.toStdString();
    }

    // The start-up error screen's window, when it shows.
    static QQuickWindow* errorScreen()
    {
        for (QWindow* window : QGuiApplication::topLevelWindows())
            if (window->title() == u"Init Failed"_s && window->isVisible())
                return qobject_cast<QQuickWindow*>(window);
        return nullptr;
    }
    static QString errorScreenText(QQuickWindow* screen)
    {
        QObject* text = screen->findChild<QObject*>(u"errorText"_s);
        return text ? text->property("text").toString() : QString();
    }
    // The screen shows the calls that led to the failure, and "Copy
    // Details" copies them under the error.
    static void expectTraceShownAndCopied(QQuickWindow* screen)
    {
        auto* trace = screen->findChild<QQuickItem*>(u"traceText"_s);
        ASSERT_NE(trace, nullptr);
        const QString shown = trace->property("text").toString();
        EXPECT_TRUE(shown.startsWith(u"#0 "_s)) << shown.toStdString();
        EXPECT_TRUE(trace->isVisible());
        auto* details = screen->property("details").value<QObject*>();
        ASSERT_NE(details, nullptr);
        QGuiApplication::clipboard()->clear();
        ASSERT_TRUE(QMetaObject::invokeMethod(details, "copyDetails"));
        const QString copied = QGuiApplication::clipboard()->text();
        EXPECT_TRUE(copied.endsWith(u"\n\n=== STACK TRACE ===\n"_s + shown)) << copied.toStdString();
    }

    const QString link = u"tovra://install-config?url=https%3A%2F%2Fa.test%2Fs%3Ftoken%3Dx"_s;
};

TEST_F(ClientRunTest, AFirstRunShowsTheFrameWithItsLayersAndAttaches)
{
    usePaths();
    ASSERT_EQ(start(), std::nullopt);
    ASSERT_NE(run->cells(), nullptr);
    ASSERT_TRUE(waitAttached()) << logLines().join(u'\n').toStdString();

    EXPECT_TRUE(run->cells()->read(initProvider()));
    EXPECT_TRUE(globalState().attached());
    ASSERT_NE(run->window(), nullptr);
    EXPECT_TRUE(run->window()->isVisible());
    EXPECT_TRUE(run->window()->flags().testFlag(Qt::FramelessWindowHint));
    EXPECT_EQ(run->window()->size(), QSize(840, 680));
    // Nothing logged before the attach reached the log.
    EXPECT_TRUE(logLines().first().startsWith(u"[APP] tovra.startup attached in "_s))
        << logLines().join(u'\n').toStdString();
    EXPECT_TRUE(logLines().first().contains(u"core connected"_s)) << logLines().first().toStdString();

    // The first run saved its settings in the current layout.
    const QJsonObject stored = QJsonDocument::fromJson(home.read(home.homeFile(u"shared_preferences.json"_s))).object();
    EXPECT_EQ(stored.value(u"version"_s).toInt(), 1);
    EXPECT_TRUE(stored.contains(u"config"_s));

    // The desktop objects, the navigator and the title bar are in place.
    EXPECT_NE(platform::desktopObjects().window(), nullptr);
    EXPECT_NE(platform::desktopObjects().proxy(), nullptr);
    EXPECT_NE(globalState().navigator(), nullptr);
    auto* header = run->window()->findChild<QQuickItem*>(u"windowHeader"_s);
    ASSERT_NE(header, nullptr);
    EXPECT_NE(header->property("item").value<QQuickItem*>(), nullptr);

    // What the global state reports reaches the mounted layers.
    ASSERT_NE(run->toasts(), nullptr);
    ASSERT_NE(run->dialogs(), nullptr);
    globalState().showNotifier(u"A message"_s);
    // Shown in turn after any message posted before it.
    EXPECT_TRUE(test::waitUntil(
        [&] {
            const QVariantList shown = run->toasts()->shown();
            return !shown.isEmpty() && shown.first().toMap().value(u"text"_s) == u"A message"_s;
        },
        15s));
    auto asking = globalState().showMessage(u"A question"_s);
    ASSERT_TRUE(test::waitUntil([&] { return !dialog(u"A question"_s).isEmpty(); }));
    run->dialogs()->answer(dialog(u"A question"_s).value(u"id"_s).toInt(), 1);
    EXPECT_EQ(test::runTask(std::move(asking)), std::optional<bool>(true));

    // The URL schemes name the running executable.
    const QByteArray registry = home.read(home.registryFile());
    EXPECT_TRUE(registry.contains(R"(Software\\Classes\\tovra\\shell\\open\\command)")) << registry.toStdString();
    EXPECT_TRUE(registry.contains(R"(Software\\Classes\\tovrameta\\shell\\open\\command)")) << registry.toStdString();
    EXPECT_TRUE(registry.contains(QFileInfo(QCoreApplication::applicationFilePath()).fileName().toUtf8()));
}

// The render warm-up's frames would hold the thread the attach runs on: it
// waits from before the first frame until the attach has ended.
TEST_F(ClientRunTest, TheRenderWarmUpWaitsForTheAttach)
{
    usePaths();
    ASSERT_EQ(start(), std::nullopt);
    ASSERT_NE(run->window(), nullptr);
    QQuickItem* warmUp = test::findItem(run->window()->contentItem(), u"renderWarmUp"_s);
    ASSERT_NE(warmUp, nullptr);
    EXPECT_TRUE(warmUp->property("held").toBool());
    EXPECT_FALSE(warmUp->property("running").toBool());

    ASSERT_TRUE(waitAttached()) << logLines().join(u'\n').toStdString();
    EXPECT_FALSE(warmUp->property("held").toBool());
}

TEST_F(ClientRunTest, TheShellRestoresAStoredSessionOntoItsFrame)
{
    usePaths();
    storeSession();

    ASSERT_EQ(start(), std::nullopt);
    ASSERT_TRUE(waitAttached()) << logLines().join(u'\n').toStdString();
    auto* shell = run->window()->findChild<QQuickItem*>(u"TovraShell"_s);
    ASSERT_NE(shell, nullptr);
    QObject* state = shell->property("shellState").value<QObject*>();
    ASSERT_NE(state, nullptr);
    ASSERT_TRUE(test::waitUntil([&] { return !state->property("booting").toBool(); }));
    // The frame shows at once; the gateway is not needed for it.
    EXPECT_TRUE(state->property("session").value<QObject*>()->property("signedIn").toBool());
    EXPECT_EQ(state->property("session").value<QObject*>()->property("email").toString(), u"a@b.c"_s);
    EXPECT_NE(test::findItem(shell, u"frame"_s), nullptr);
    EXPECT_NE(globalState().navigator(), nullptr);
}

// The pages open their links (a notice's, a settings row's, a payment page
// taken outside) through the frame the run hands them; the update prompt
// through the global state. Both reach the desktop's browser, and no message
// says there is none.
TEST_F(ClientRunTest, AnAddressTheClientOpensReachesTheDesktopsBrowser)
{
    usePaths();
    ASSERT_EQ(start(), std::nullopt);
    ASSERT_TRUE(waitAttached()) << logLines().join(u'\n').toStdString();
    test::BrowserStandIn browser;

    test::runTask(frame::runFrame().openUrlReported(u"https://example.com/help"_s));
    EXPECT_NO_THROW(test::runTask(globalState().openUrl(u"https://example.com/update"_s)));

    EXPECT_EQ(browser.opened,
              (QList<QUrl>{QUrl(u"https://example.com/help"_s), QUrl(u"https://example.com/update"_s)}));
    for (const QString& line : logLines())
        EXPECT_FALSE(line.contains(u"no browser"_s)) << line.toStdString();
}

// The window (and every dialog window after it) and the tray show the
// application's own picture from its assets, not a mark drawn in its place.
TEST_F(ClientRunTest, TheWindowAndTheTrayShowTheApplicationsIcon)
{
    usePaths();
    ASSERT_EQ(start(), std::nullopt);
    ASSERT_TRUE(waitAttached()) << logLines().join(u'\n').toStdString();
    const QImage asset = QIcon(u":/assets/images/icon.png"_s).pixmap(32).toImage();
    ASSERT_FALSE(asset.isNull());
    EXPECT_EQ(run->window()->icon().pixmap(32).toImage(), asset);
    ASSERT_NE(run->tray(), nullptr);
    ASSERT_TRUE(test::waitUntil([&] { return !run->tray()->icon()->icon().isNull(); }));
    EXPECT_EQ(run->tray()->icon()->icon().pixmap(32).toImage(), asset);
}

TEST_F(ClientRunTest, ClosingWithMinimizeOnExitHidesTheWindowAndKeepsTheRun)
{
    usePaths();
    ASSERT_EQ(start(), std::nullopt);
    ASSERT_TRUE(waitAttached());
    ASSERT_TRUE(run->cells()->read(appSettingProvider()).minimizeOnExit);
    const bool wasStarted = run->cells()->read(isStartProvider());

    run->window()->close();
    ASSERT_TRUE(test::waitUntil([&] { return !run->window()->isVisible(); }));
    EXPECT_EQ(run->cells()->read(isStartProvider()), wasStarted);
    EXPECT_FALSE(logLines().contains(u"[APP] exit"_s));

    // The tray's way back: the window facade shows it again.
    test::runTask(platform::desktopObjects().window()->show());
    EXPECT_TRUE(run->window()->isVisible());
}

TEST_F(ClientRunTest, HiddenToTheTrayTheConnectedClientAsksTheCoreForNoTrafficUntilShownAgain)
{
    // Connected at start-up; the home writes down every request the
    // stand-in core gets.
    const QJsonObject config{{u"appSettingProps"_s, QJsonObject{{u"autoRun"_s, true}}}};
    const QString configText = QString::fromUtf8(QJsonDocument(config).toJson(QJsonDocument::Compact));
    const QJsonObject stored{{u"version"_s, 1}, {u"config"_s, configText}};
    home.write(home.homeFile(u"shared_preferences.json"_s), QJsonDocument(stored).toJson());
    const auto trafficAsked = [&] {
        QFile file(home.recordPath());
        return file.open(QIODevice::ReadOnly) ? int(file.readAll().count("\"getTraffic\"")) : 0;
    };

    usePaths();
    ASSERT_EQ(start(), std::nullopt);
    ASSERT_TRUE(waitAttached());
    ASSERT_TRUE(test::waitUntil([&] { return run->cells()->read(isStartProvider()); }, 20s));
    // The run-time timer, which asks for the speed; its ticks counted.
    QTimer* runTimer = nullptr;
    for (QTimer* t : run->cells()->notifier(setupActionProvider()).context()->findChildren<QTimer*>())
        if (t->isActive() && t->interval() == 1000)
            runTimer = t;
    ASSERT_TRUE(runTimer) << "no timer asks every second";
    int ticks = 0;
    QObject::connect(runTimer, &QTimer::timeout, [&] { ++ticks; });
    // Every request made so far has reached the core: it takes them in
    // turn, and this one was sent last.
    const auto allArrived = [&] {
        CoreController* core = run->cells()->read(coreControllerProvider());
        test::runTask(core->getMemory());
    };
    // Shown: the speed is asked for every second.
    ASSERT_TRUE(test::waitUntil([&] { return ticks >= 2; }));
    EXPECT_EQ(runTimer->interval(), 1000);

    run->window()->close();
    ASSERT_TRUE(test::waitUntil([&] { return !run->window()->isVisible(); }));
    EXPECT_FALSE(runTimer->isActive()) << "the timer goes on while hidden";
    allArrived();
    const int asked = trafficAsked();
    const int ticked = ticks;
    // Hidden for as long as three of its ticks would take, nothing asks.
    test::waitUntil([] { return false; }, 3 * std::chrono::milliseconds(runTimer->interval()));
    allArrived();
    EXPECT_EQ(trafficAsked(), asked);
    EXPECT_EQ(ticks, ticked);
    EXPECT_TRUE(run->cells()->read(isStartProvider()));

    // Shown again, the speed is asked for at once and then at each tick,
    // every second.
    test::runTask(platform::desktopObjects().window()->show());
    ASSERT_TRUE(test::waitUntil([&] { return runTimer->isActive(); }));
    EXPECT_EQ(runTimer->interval(), 1000);
    ASSERT_TRUE(test::waitUntil([&] { return ticks >= ticked + 2; }));
    const int ticksSent = ticks - ticked;
    allArrived();
    const int askedSince = trafficAsked() - asked;
    EXPECT_GE(askedSince, 1 + ticksSent) << "not asked at once, or not at each tick";
    EXPECT_LE(askedSince, 1 + ticks - ticked) << "asked more than at once and at each tick";
}

TEST_F(ClientRunTest, ALinkALaterLaunchForwardsIsOfferedAndNoLogLineHoldsItsToken)
{
    usePaths();
    ASSERT_EQ(start(), std::nullopt);
    ASSERT_TRUE(waitAttached());
    ASSERT_TRUE(test::waitUntil([&] { return logLines().contains(u"[APP] initAppLinksListen"_s); }));

    QProcess later;
    later.setProcessEnvironment(home.environment());
    later.start(test::ClientHome::binDir() + u"/tovra"_s, {link});
    ASSERT_TRUE(later.waitForStarted(30000));
    // The running client answers the forwarded link from its event loop.
    ASSERT_TRUE(test::waitUntil([&] { return later.state() == QProcess::NotRunning; }, 20s));
    EXPECT_EQ(later.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(later.exitCode(), 0);
    const QByteArray laterOutput = later.readAllStandardOutput() + later.readAllStandardError();
    EXPECT_FALSE(laterOutput.contains("token")) << laterOutput.toStdString();

    expectOffered();
}

TEST_F(ClientRunTest, TheLinkTheLaunchWasGivenIsOfferedOnceAttached)
{
    usePaths();
    ASSERT_EQ(start(link), std::nullopt);
    ASSERT_TRUE(waitAttached());
    expectOffered();
}

TEST_F(ClientRunTest, TheFrameFollowsTheThemeModeThePlatformsBrightnessAndPureBlack)
{
    usePaths();
    ASSERT_EQ(start(), std::nullopt);
    ASSERT_TRUE(waitAttached());
    StateContainer& cells = *run->cells();
    QQuickWindow* frame = run->window();
    // The Material style's theme of the frame: 0 light, 1 dark.
    const auto materialTheme = [&] {
        return QQmlProperty::read(frame, u"Material.theme"_s, qmlContext(frame)).toInt();
    };

    const QColor darkSurface(0x12, 0x13, 0x18);
    struct Case {
        ThemeMode mode;
        Brightness platform;
        bool pureBlack;
        bool dark;
        QColor surface;
    };
    const Case cases[] = {
        {ThemeMode::light, Brightness::dark, false, false, Qt::white},
        {ThemeMode::dark, Brightness::light, false, true, darkSurface},
        {ThemeMode::dark, Brightness::light, true, true, Qt::black},
        {ThemeMode::light, Brightness::light, true, false, Qt::white},
        {ThemeMode::system, Brightness::dark, false, true, darkSurface},
        {ThemeMode::system, Brightness::light, false, false, Qt::white},
        {ThemeMode::system, Brightness::dark, true, true, Qt::black},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(enumText(c.mode)) + " on a " + std::string(enumText(c.platform))
                     + " platform, pure black " + std::to_string(c.pureBlack));
        cells.set(systemBrightnessProvider(), c.platform);
        cells.update(themeSettingProvider(), [&](ThemeProps props) {
            props.themeMode = c.mode;
            props.pureBlack = c.pureBlack;
            return props;
        });
        EXPECT_TRUE(test::waitUntil([&] { return frame->color() == c.surface; }, 20s))
            << frame->color().name().toStdString();
        EXPECT_EQ(materialTheme(), c.dark ? 1 : 0);
        // What the pages' display helpers draw with: the settings' own
        // colour (a first run's settings name the default one).
        EXPECT_EQ(globalState().theme().scheme().dark, c.dark);
        EXPECT_EQ(globalState().theme().scheme().primary, QColor::fromRgb(QRgb(defaultPrimaryColor)));
    }

    // The platform turning dark reaches a frame that follows it.
    cells.set(systemBrightnessProvider(), Brightness::light);
    cells.update(themeSettingProvider(), [](ThemeProps props) {
        props.themeMode = ThemeMode::system;
        props.pureBlack = false;
        return props;
    });
    ASSERT_EQ(frame->color(), QColor(Qt::white));
    const QPalette before = QGuiApplication::palette();
    QPalette dark = before;
    dark.setColor(QPalette::Window, QColor(0x20, 0x20, 0x20));
    dark.setColor(QPalette::WindowText, Qt::white);
    QGuiApplication::setPalette(dark);
    EXPECT_TRUE(test::waitUntil([&] { return frame->color() == darkSurface; }, 20s))
        << frame->color().name().toStdString();
    EXPECT_EQ(materialTheme(), 1);
    QGuiApplication::setPalette(before);
    EXPECT_TRUE(test::waitUntil([&] { return frame->color() == QColor(Qt::white); }, 20s));

    // A chosen seed colour is the frame's accent and the dialogs' primary.
    cells.update(themeSettingProvider(), [](ThemeProps props) {
        props.primaryColor = 0xFF123456;
        return props;
    });
    const QColor seed(0x12, 0x34, 0x56);
    EXPECT_EQ(globalState().theme().scheme().primary, seed);
    EXPECT_EQ(QQmlProperty::read(frame, u"Material.accent"_s, qmlContext(frame)).value<QColor>(), seed);
    QObject* dialogs = frame->findChild<QObject*>(u"dialogLayer"_s);
    ASSERT_NE(dialogs, nullptr);
    EXPECT_EQ(dialogs->property("primaryColor").value<QColor>(), seed);
}

// The desktop's accent colour, read once at start-up, is the theme's
// primary colour while the theme settings name none: the frame's accent,
// the dialogs' and the toasts'.
TEST_F(ClientRunTest, TheDesktopsAccentColourIsTheFramesPrimaryColour)
{
    usePaths();
    // Theme settings stored without a colour of their own.
    const QJsonObject stored{{u"version"_s, 1}, {u"config"_s, uR"({"themeProps":{}})"_s}};
    home.write(home.homeFile(u"shared_preferences.json"_s), QJsonDocument(stored).toJson());
    const QPalette before = QGuiApplication::palette();
    QPalette desktop = before;
    const QColor accent(0x2E, 0x7D, 0x5B);
    desktop.setColor(QPalette::Highlight, accent);
    QGuiApplication::setPalette(desktop);
    ASSERT_EQ(start(), std::nullopt);
    ASSERT_TRUE(waitAttached());
    QGuiApplication::setPalette(before);
    QQuickWindow* frame = run->window();
    EXPECT_EQ(globalState().accentColor, accent.rgba());
    EXPECT_EQ(globalState().theme().scheme().primary, accent);
    EXPECT_EQ(QQmlProperty::read(frame, u"Material.accent"_s, qmlContext(frame)).value<QColor>(), accent);
    for (const char* layer : {"dialogLayer", "statusManager"}) {
        QObject* item = frame->findChild<QObject*>(QString::fromLatin1(layer));
        ASSERT_NE(item, nullptr) << layer;
        EXPECT_EQ(item->property("primaryColor").value<QColor>(), accent) << layer;
    }
}

TEST_F(ClientRunTest, ALanguageSwitchRelabelsTheTrayAndTheDialogsShownFromThenOn)
{
    usePaths();
    ASSERT_EQ(start(), std::nullopt);
    ASSERT_TRUE(waitAttached());
    StateContainer& cells = *run->cells();
    ASSERT_NE(run->tray(), nullptr) << "a widget application has a tray";
    const auto menu = [&] {
        QStringList labels;
        for (QAction* action : run->tray()->menu()->actions())
            labels.append(action->text());
        return labels;
    };
    const auto setLocale = [&](const QString& locale) {
        cells.update(appSettingProvider(), [&](AppSettingProps props) {
            props.locale = locale;
            return props;
        });
    };
    // The connected menu carries the catalogue's entries.
    setLocale(u"zh_CN"_s);
    if (!cells.read(isStartProvider()))
        cells.notifier(commonActionProvider()).updateStart();
    ASSERT_TRUE(test::waitUntil([&] { return menu().contains(u"虚拟网卡"_s); }, 20s))
        << menu().join(u", "_s).toStdString();

    struct Case {
        QString locale;
        QStringList entries;
        QString title;
        QStringList buttons;
    };
    const Case cases[] = {
        {u"en"_s, {u"TUN"_s, u"System proxy"_s}, u"tip"_s, {u"Cancel"_s, u"Confirm"_s}},
        {u"zh_CN"_s, {u"虚拟网卡"_s, u"系统代理"_s}, u"提示"_s, {u"取消"_s, u"确定"_s}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.locale.toStdString());
        setLocale(c.locale);
        // Rebuilt on the change itself, already in the new language.
        for (const QString& entry : c.entries)
            EXPECT_TRUE(menu().contains(entry)) << menu().join(u", "_s).toStdString();
        EXPECT_TRUE(menu().contains(u"退出 tovra"_s)) << "the fixed labels stay";

        const QString body = u"Which language? "_s + c.locale;
        auto asking = globalState().showMessage(body);
        ASSERT_TRUE(test::waitUntil([&] { return !dialog(body).isEmpty(); }));
        const QVariantMap shown = dialog(body);
        EXPECT_EQ(shown.value(u"title"_s).toString(), c.title);
        QStringList buttons;
        for (const QVariant& button : shown.value(u"buttons"_s).toList())
            buttons.append(button.toMap().value(u"label"_s).toString());
        EXPECT_EQ(buttons, c.buttons);
        run->dialogs()->answer(shown.value(u"id"_s).toInt(), 1);
        EXPECT_EQ(test::runTask(std::move(asking)), std::optional<bool>(true));
    }
}

// With no language setting, the platform's locale decides for the shell's
// texts, the catalogue's dialog buttons and the tray alike. The platform's
// locale is read once per process, so each locale runs in a child: this test
// started again with TOVRA_TEST_LOCALE_CHILD naming what it expects.
TEST_F(ClientRunTest, WithoutALanguageSettingThePlatformsLocaleSpeaksEverywhere)
{
    struct Case {
        QString lang;
        QString expect;
        // The home card's rule-mode option and chain tile.
        QString mode, chain;
        QStringList tray, buttons;
    };
    const Case cases[] = {
        {u"en_US.UTF-8"_s,
         u"en"_s,
         u"Smart"_s,
         u"Chain Proxy"_s,
         {u"TUN"_s, u"System proxy"_s},
         {u"Cancel"_s, u"Confirm"_s}},
        {u"zh_CN.UTF-8"_s,
         u"zh"_s,
         u"智能分流"_s,
         u"链式代理"_s,
         {u"虚拟网卡"_s, u"系统代理"_s},
         {u"取消"_s, u"确定"_s}},
    };
    const QString child = qEnvironmentVariable("TOVRA_TEST_LOCALE_CHILD");
    if (!child.isEmpty()) {
        const Case* c =
            std::find_if(std::begin(cases), std::end(cases), [&](const Case& c) { return c.expect == child; });
        ASSERT_NE(c, std::end(cases));
        usePaths();
        // Signed in (a stored session, shown at once): the home page.
        storeSession();
        ASSERT_EQ(start(), std::nullopt);
        ASSERT_TRUE(waitAttached());
        StateContainer& cells = *run->cells();
        ASSERT_FALSE(cells.read(appSettingProvider()).locale.has_value());
        auto* shell = run->window()->findChild<QQuickItem*>(u"TovraShell"_s);
        ASSERT_NE(shell, nullptr);
        const auto text = [&](const QString& name, const char* property = "text") {
            QQuickItem* item = test::findItem(shell, name);
            return item ? item->property(property).toString() : QString();
        };
        EXPECT_TRUE(test::waitUntil([&] { return text(u"modeRule"_s) == c->mode; }))
            << text(u"modeRule"_s).toStdString();
        EXPECT_EQ(text(u"chainTile"_s, "title"), c->chain);

        // The tray, connected, and a dialog with the catalogue's buttons.
        if (!cells.read(isStartProvider()))
            cells.notifier(commonActionProvider()).updateStart();
        ASSERT_NE(run->tray(), nullptr);
        const auto menu = [&] {
            QStringList labels;
            for (QAction* action : run->tray()->menu()->actions())
                labels.append(action->text());
            return labels;
        };
        EXPECT_TRUE(test::waitUntil([&] { return menu().contains(c->tray.first()); }, 20s))
            << menu().join(u", "_s).toStdString();
        EXPECT_TRUE(menu().contains(c->tray.last())) << menu().join(u", "_s).toStdString();
        const QString body = u"Which language?"_s;
        auto asking = globalState().showMessage(body);
        ASSERT_TRUE(test::waitUntil([&] { return !dialog(body).isEmpty(); }));
        QStringList buttons;
        for (const QVariant& button : dialog(body).value(u"buttons"_s).toList())
            buttons.append(button.toMap().value(u"label"_s).toString());
        EXPECT_EQ(buttons, c->buttons);
        run->dialogs()->answer(dialog(body).value(u"id"_s).toInt(), 1);
        test::runTask(std::move(asking));
        return;
    }

    for (const Case& c : cases) {
        SCOPED_TRACE(c.lang.toStdString());
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const QString& name : {u"LANGUAGE"_s, u"LC_ALL"_s, u"LC_MESSAGES"_s})
            env.remove(name);
        env.insert(u"LANG"_s, c.lang);
        env.insert(u"TOVRA_TEST_LOCALE_CHILD"_s, c.expect);
        expectPassesInAChild(u"WithoutALanguageSettingThePlatformsLocaleSpeaksEverywhere"_s, env);
    }
}

// The text scale the client renders at reaches the texts the window draws:
// the shell's, a toast's and a dialog's, each time the theme setting changes.
// The desktop's own text scale counts while the setting is off; it is read
// once per process, so the test runs in a child on a desktop at 150 % (a
// logical 144 dots per inch, the platform's own scaling off so that the
// desktop reports it as its text scale).
TEST_F(ClientRunTest, TheTextScaleSettingResizesTheShellsToastsAndDialogsTexts)
{
    if (qEnvironmentVariableIsEmpty("TOVRA_TEST_SCALE_CHILD")) {
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        QFile config(dir.filePath(u"screens.json"_s));
        ASSERT_TRUE(config.open(QIODevice::WriteOnly));
        config.write(R"({"screens": [{"name": "desk", "x": 0, "y": 0, "width": 1600, "height": 1000,)"
                     R"( "logicalDpi": 144, "logicalBaseDpi": 96, "dpr": 1}]})");
        config.close();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(u"TOVRA_TEST_SCALE_CHILD"_s, u"1"_s);
        env.insert(u"QT_QPA_PLATFORM"_s, u"offscreen:configfile="_s + config.fileName());
        env.insert(u"QT_ENABLE_HIGHDPI_SCALING"_s, u"0"_s);
        expectPassesInAChild(u"TheTextScaleSettingResizesTheShellsToastsAndDialogsTexts"_s, env);
        return;
    }

    ASSERT_DOUBLE_EQ(QGuiApplication::primaryScreen()->logicalDotsPerInch(), 144);
    usePaths();
    // Signed in (a stored session, shown at once): the sidebar's labels.
    storeSession();
    ASSERT_EQ(start(), std::nullopt);
    ASSERT_TRUE(waitAttached());
    StateContainer& cells = *run->cells();
    QQuickItem* content = run->window()->contentItem();
    const auto pixelSize = [&](const QString& name) {
        QQuickItem* item = test::findItem(content, name);
        return item ? item->property("font").value<QFont>().pixelSize() : -1;
    };
    ASSERT_TRUE(test::waitUntil([&] { return pixelSize(u"navLabel"_s) > 0; }, 20s));

    // A dialog that stays while the scale changes, and a toast each time.
    const QString body = u"How large?"_s;
    MessageOptions titled;
    titled.title = u"Text size"_s;
    auto asking = globalState().showMessage(body, titled);
    ASSERT_TRUE(test::waitUntil([&] { return !dialog(body).isEmpty(); }));
    const auto toastSize = [&](const QString& text) {
        for (QQuickItem* item : test::findItems(content, u"notifierText"_s))
            if (item->property("text").toString() == text)
                return item->property("font").value<QFont>().pixelSize();
        return -1;
    };

    struct Case {
        TextScale setting;
        double renders;
    };
    // The desktop's 1.5 is above the bound as well.
    const Case cases[] = {
        {{.enable = false, .scale = 1.0}, 1.4}, {{.enable = true, .scale = 2.0}, 1.4},
        {{.enable = true, .scale = 0.5}, 0.8},  {{.enable = true, .scale = 1.0}, 1.0},
        {{.enable = false, .scale = 0.5}, 1.4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.setting.enable) + " at " + std::to_string(c.setting.scale));
        cells.update(themeSettingProvider(), [&](ThemeProps props) {
            props.textScale = c.setting;
            return props;
        });
        EXPECT_DOUBLE_EQ(globalState().measure().textScale(), c.renders);
        // Design sizes: the sidebar's label 15, the toast's text 14, the
        // dialog's title 16 and its message 14.
        const auto at = [&](int size) { return int(std::lround(size * c.renders)); };
        EXPECT_TRUE(test::waitUntil([&] { return pixelSize(u"navLabel"_s) == at(15); })) << pixelSize(u"navLabel"_s);
        const QString toast = u"Size "_s + QString::number(c.renders) + (c.setting.enable ? u" set"_s : u""_s);
        globalState().showNotifier(toast);
        EXPECT_TRUE(test::waitUntil([&] { return toastSize(toast) > 0; }));
        EXPECT_EQ(toastSize(toast), at(14));
        EXPECT_EQ(pixelSize(u"dialogTitle"_s), at(16));
        EXPECT_EQ(pixelSize(u"dialogBody"_s), at(14));
    }
    run->dialogs()->answer(dialog(body).value(u"id"_s).toInt(), 1);
    test::runTask(std::move(asking));
}

TEST_F(ClientRunTest, AtTheSmallestWindowTheDialogAndTheToastKeepTheirSizesWithTheToastOnTop)
{
    usePaths();
    ASSERT_EQ(start(), std::nullopt);
    ASSERT_TRUE(waitAttached());
    QQuickWindow* frame = run->window();
    frame->resize(760, 620);
    ASSERT_TRUE(test::waitUntil([&] { return frame->contentItem()->width() == 760; }));

    QString longText;
    for (int i = 0; i < 80; ++i)
        longText += u"line %1\n"_s.arg(i);
    auto asking = globalState().showMessage(longText);
    ASSERT_TRUE(test::waitUntil([&] { return !dialog(u"line 79"_s).isEmpty(); }));
    QQuickItem* commonDialog = nullptr;
    ASSERT_TRUE(test::waitUntil([&] {
        commonDialog = test::findItem(frame->contentItem(), u"commonDialog"_s);
        return commonDialog && commonDialog->width() > 0;
    }));
    EXPECT_DOUBLE_EQ(commonDialog->width(), 430);
    EXPECT_LE(commonDialog->height(), 560);
    EXPECT_DOUBLE_EQ(commonDialog->property("contentMaxHeight").toDouble(), 444);

    globalState().showNotifier(u"节点更新失败，请稍后重试。"_s);
    QQuickItem* card = nullptr;
    ASSERT_TRUE(test::waitUntil(
        [&] {
            for (QQuickItem* item : test::findItems(frame->contentItem(), u"notifierCard"_s))
                if (item->isVisible() && item->property("text").toString() == u"节点更新失败，请稍后重试。"_s)
                    card = item;
            return card != nullptr;
        },
        15s));
    // Settled after its entrance.
    ASSERT_TRUE(test::waitUntil([&] { return test::shownInFull(card); }));
    EXPECT_DOUBLE_EQ(card->width(), 430);
    const QPointF topLeft = card->mapToScene(QPointF(0, 0));
    EXPECT_DOUBLE_EQ(topLeft.x() + card->width(), 760 - 12);
    EXPECT_LT(topLeft.y() + card->height(), 620 / 2.0) << "at the top";

    // What lies at the card's centre is the card, not the dialog or its barrier.
    const QPointF centre = card->mapToScene(QPointF(card->width() / 2, card->height() / 2));
    QQuickItem* top = frame->contentItem();
    for (QQuickItem* next = top; next;) {
        top = next;
        const QPointF at = top->mapFromScene(centre);
        next = top->childAt(at.x(), at.y());
    }
    bool inCard = false;
    for (QQuickItem* up = top; up; up = up->parentItem())
        inCard = inCard || up == card;
    EXPECT_TRUE(inCard) << top->objectName().toStdString();

    run->dialogs()->answer(dialog(u"line 79"_s).value(u"id"_s).toInt(), 0);
    EXPECT_EQ(test::runTask(std::move(asking)), std::optional<bool>(false));
}

// The tray's exit entry ends the whole client through the exit path. The
// process ends, so the run is made in a child: this test started again with
// TOVRA_TEST_EXIT_CHILD set, which triggers the entry and keeps the event loop
// running until the exit path ends it. The child's home outlives it (its end
// skips the fixture): it names the folder, this test reads and removes it.
TEST_F(ClientRunTest, TheTraysExitEntryEndsTheRunThroughTheExitPath)
{
    const auto proxyEnable = [](const QByteArray& registry) -> std::optional<qint64> {
        const QJsonValue value = QJsonDocument::fromJson(registry)
                                     .object()
                                     .value(u"keys"_s)
                                     .toObject()
                                     .value(u"Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings"_s)
                                     .toObject()
                                     .value(u"ProxyEnable"_s);
        if (!value.isObject())
            return std::nullopt;
        return value.toObject().value(u"data"_s).toInteger();
    };

    if (qEnvironmentVariableIsSet("TOVRA_TEST_EXIT_CHILD")) {
        home.root.setAutoRemove(false);
        std::printf("child home: %s\n", qPrintable(home.root.path()));
        usePaths();
        ASSERT_EQ(start(), std::nullopt);
        ASSERT_TRUE(waitAttached());
        // Connected with the system proxy on, so the exit path has it to clear.
        StateContainer& cells = *run->cells();
        cells.update(networkSettingProvider(), [](NetworkProps props) {
            props.systemProxy = true;
            return props;
        });
        if (!cells.read(isStartProvider()))
            cells.notifier(commonActionProvider()).updateStart();
        ASSERT_TRUE(test::waitUntil([&] { return proxyEnable(home.read(home.registryFile())) == 1; }, 20s))
            << home.read(home.registryFile()).toStdString();
        ASSERT_NE(run->tray(), nullptr);
        QAction* exit = nullptr;
        for (QAction* action : run->tray()->menu()->actions())
            if (action->text() == u"退出 tovra"_s)
                exit = action;
        ASSERT_NE(exit, nullptr);
        std::printf("exit entry triggered\n");
        std::fflush(stdout);
        exit->trigger();
        test::waitUntil([] { return false; }, 20s);
        ADD_FAILURE() << "the exit path did not end the process";
        return;
    }

    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"TOVRA_TEST_EXIT_CHILD"_s, u"1"_s);
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(),
                {u"--gtest_filter=ClientRunTest.TheTraysExitEntryEndsTheRunThroughTheExitPath"_s});
    ASSERT_TRUE(child.waitForStarted(30000));
    const bool ended = child.waitForFinished(90000);
    const QString output = QString::fromUtf8(child.readAll());
    const QString childHome = output.section(u"child home: "_s, 1).section(u'\n', 0, 0);
    ASSERT_FALSE(childHome.isEmpty()) << output.toStdString();
    const QByteArray registry = home.read(childHome + u"/config/tovra/registry.json"_s);
    QDir(childHome).removeRecursively();
    ASSERT_TRUE(ended) << output.toStdString();
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
    ASSERT_TRUE(output.contains(u"exit entry triggered"_s)) << output.toStdString();
    EXPECT_TRUE(output.contains(u"[APP] exit\n"_s)) << output.toStdString();
    // The system proxy the run had set is cleared in the key store.
    EXPECT_EQ(proxyEnable(registry), 0) << registry.toStdString();
}

// Start-up errors: the error screen shows, with the error, and the run goes
// on showing it (no exit code).
TEST_F(ClientRunTest, AHomeUnderARegularFileShowsTheErrorScreen)
{
    home.write(home.path(u"blocker"_s), "a file");
    paths = std::make_unique<ScopedAppPath>(
        AppPath(home.path(u"blocker/tovra"_s), home.path(u"cache/tovra/tmp"_s), test::ClientHome::binDir()));
    EXPECT_EQ(start(), std::nullopt);
    EXPECT_EQ(run->cells(), nullptr);
    EXPECT_EQ(run->window(), nullptr);
    EXPECT_FALSE(run->initError().isEmpty());
    QQuickWindow* screen = errorScreen();
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(errorScreenText(screen), run->initError());
    SCOPED_TRACE(run->initError().toStdString());
    expectTraceShownAndCopied(screen);
    EXPECT_FALSE(QFileInfo(home.path(u"blocker"_s)).isDir());
}

TEST_F(ClientRunTest, AKeyStoreThatCannotBeWrittenShowsTheErrorScreen)
{
    usePaths();
    home.write(home.path(u"blocker"_s), "a file");
    qputenv("TOVRA_REGISTRY_FILE", home.path(u"blocker/registry.json"_s).toUtf8());
    EXPECT_EQ(start(), std::nullopt);
    EXPECT_FALSE(run->initError().isEmpty());
    QQuickWindow* screen = errorScreen();
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(errorScreenText(screen), run->initError());
    SCOPED_TRACE(run->initError().toStdString());
    expectTraceShownAndCopied(screen);
    // The main window never showed.
    EXPECT_EQ(run->window(), nullptr);
    EXPECT_EQ(platform::desktopObjects().window(), nullptr);
}

// A failure inside a start-up task that has already waited once (the
// database opens on its own thread) comes out of the wait as the error it is.
TEST_F(ClientRunTest, ADatabaseThatCannotOpenShowsTheErrorScreen)
{
    usePaths();
    ASSERT_TRUE(QDir().mkpath(home.homeFile(u"database.sqlite"_s)));
    EXPECT_EQ(start(), std::nullopt);
    EXPECT_FALSE(run->initError().isEmpty());
    QQuickWindow* screen = errorScreen();
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(errorScreenText(screen), run->initError());
    SCOPED_TRACE(run->initError().toStdString());
    expectTraceShownAndCopied(screen);
    EXPECT_EQ(run->window(), nullptr);
}

// Another program reading the file (a database viewer left open) at the
// start that turns the stored rule keys: the turn's commit waits for it and
// cannot finish. The screen says in plain words that another program holds
// the file and what to do; once the program lets go, Retry starts the
// client without a restart, with the rules as they were matched and a
// database that takes writes.
TEST_F(ClientRunTest, AnotherProgramHoldingTheDatabaseIsToldAndARetryStartsOnceItLetsGo)
{
    usePaths();
    const QString file = home.homeFile(u"database.sqlite"_s);
    const QStringList lines{u"DOMAIN,ads.example.com,REJECT"_s, u"MATCH,DIRECT"_s, u"GEOIP,CN,DIRECT"_s};
    testing::writeVersionTwoRules(file, lines);
    SqlConnection reader(file);
    reader.open();
    reader.execute(u"BEGIN"_s);
    reader.select(u"SELECT count(*) FROM rules"_s, {}, [](const SqlRow&) {});

    EXPECT_EQ(start(), std::nullopt);
    QQuickWindow* screen = errorScreen();
    ASSERT_NE(screen, nullptr);
    const QString told = errorScreenText(screen);
    EXPECT_TRUE(told.startsWith(u"Another program is using the database file "_s + file)) << told.toStdString();
    EXPECT_TRUE(told.contains(u"Close the other program"_s)) << told.toStdString();
    EXPECT_EQ(run->cells(), nullptr);
    auto* retry = screen->findChild<QQuickItem*>(u"retry"_s);
    ASSERT_NE(retry, nullptr);
    ASSERT_TRUE(test::waitUntil([&] { return retry->isVisible() && retry->width() > 0; }));

    reader.execute(u"COMMIT"_s);
    QTest::mouseClick(screen, Qt::LeftButton, {},
                      retry->mapToScene(QPointF(retry->width() / 2, retry->height() / 2)).toPoint());
    ASSERT_TRUE(waitAttached());
    EXPECT_EQ(errorScreen(), nullptr);
    EXPECT_TRUE(run->initError().isEmpty());
    ASSERT_NE(run->cells(), nullptr);
    ASSERT_NE(run->window(), nullptr);
    EXPECT_TRUE(run->window()->isVisible());

    const auto stored = [] {
        QStringList out;
        for (const Rule& rule : test::runTask(database().rulesDao().queryGlobalAddedRules().get()))
            out.append(rule.rawValue());
        return out;
    };
    EXPECT_EQ(stored(), lines);
    test::runTask(database().rulesDao().putGlobalRules({Rule::parse(u"DOMAIN,after.example,DIRECT"_s)}));
    EXPECT_EQ(stored(), QStringList{u"DOMAIN,after.example,DIRECT"_s} + lines);
}

} // namespace
} // namespace tovra
