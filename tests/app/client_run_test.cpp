// One run of the whole client in the test's process, in a home of its own,
// against the stand-in core: the frame it mounts, the layers the global
// state reports through, links from later launches, and the start-up error
// screen.
#include "client_home.h"

#include "client_run.h"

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
#include "support/run_task.h"
#include "support/wait_until.h"
#include "views/dialog_host.h"
#include "views/status_manager.h"

#include <QApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QQmlProperty>
#include <QQuickItem>
#include <QQuickWindow>

#include <gtest/gtest.h>

#include <memory>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace tovra {
namespace {

class ClientRunTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(home.isValid());
        ASSERT_FALSE(test::ClientHome::binDir().isEmpty());
        home.applyHere();
        QDir().mkpath(home.path(u"cache/tovra/tmp"_s));
        ClientRun::prepareApplication();
    }
    void TearDown() override
    {
        // The stand-in core is the run's child: it goes with the run.
        if (run && run->cells())
            test::runTask(run->cells()->read(coreControllerProvider())->destroy());
        run.reset();
    }

    // The process-wide paths over the test's home, with the stand-in core
    // beside the client's executable as an installation has it.
    void usePaths()
    {
        paths = std::make_unique<ScopedAppPath>(
            AppPath(home.home(), home.path(u"cache/tovra/tmp"_s), test::ClientHome::binDir()));
    }

    std::optional<int> start(const QString& link = {})
    {
        run = std::make_unique<ClientRun>(*qobject_cast<QApplication*>(QCoreApplication::instance()));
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
        ASSERT_TRUE(test::waitUntil([&] { return !dialog(u" https://a.test/s?token=x "_s).isEmpty(); }, 10s));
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

    const QString link = u"tovra://install-config?url=https%3A%2F%2Fa.test%2Fs%3Ftoken%3Dx"_s;
    test::ClientHome home;
    std::unique_ptr<ScopedAppPath> paths;
    std::unique_ptr<ClientRun> run;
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

TEST_F(ClientRunTest, ALinkALaterLaunchForwardsIsOfferedAndNoLogLineHoldsItsToken)
{
    usePaths();
    ASSERT_EQ(start(), std::nullopt);
    ASSERT_TRUE(waitAttached());
    ASSERT_TRUE(test::waitUntil([&] { return logLines().contains(u"[APP] initAppLinksListen"_s); }));

    QProcess later;
    later.setProcessEnvironment(home.environment());
    later.start(test::ClientHome::binDir() + u"/tovra"_s, {link});
    ASSERT_TRUE(later.waitForStarted(5000));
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
    EXPECT_EQ(run->window(), nullptr);
}

} // namespace
} // namespace tovra
