// The tray menu follows the tray state; its entries run their actions and a
// left click on the icon shows the window.
#include "desktop_fixture.h"

#include "actions/system_action.h"
#include "managers/system_tray.h"
#include "providers/settings_cells.h"

#include <QMenu>
#include <QSystemTrayIcon>

using namespace Qt::StringLiterals;

namespace tovra::test {
namespace {

// Builds a TrayManager on the desktop fixture's cells and reads its tray back as plain text. Each
// test calls start() itself instead of relying on SetUp(), so that it can choose the settings the
// first menu is drawn from.
class TrayManagerTest : public DesktopFixture {
protected:
    // The window is registered before the manager exists. The ASSERT below leaves only this
    // helper, not the test that called it.
    void start(Config config = {})
    {
        make(config);
        objects.setWindow(&window);
        // The callback captures the fixture, which outlives the manager, and only counts its runs
        // in afterEntries.
        manager = std::make_unique<TrayManager>(*cells, [this] { ++afterEntries; });
        ASSERT_NE(manager->tray(), nullptr) << "a widget application has a tray";
        // The first-frame start-up makes the first update.
        cells->notifier(systemActionProvider()).updateTray();
    }
    void TearDown() override
    {
        // The manager was built on *cells, so it goes before the base fixture takes its own
        // objects down.
        manager.reset();
        DesktopFixture::TearDown();
    }
    // The menu as text: a separator is "—", a checked entry ends in " ✓".
    QStringList menu()
    {
        QStringList out;
        for (QAction* action : manager->tray()->menu()->actions()) {
            if (action->isSeparator())
                out.append(u"—"_s);
            else
                out.append(action->text() + (action->isChecked() ? u" ✓"_s : QString()));
        }
        return out;
    }
    // Matches the whole label without the mark that menu() adds, and gives nullptr when there is
    // none. Tests look an entry up again after each step, because a rebuild may replace the
    // QAction.
    QAction* entry(const QString& label)
    {
        for (QAction* action : manager->tray()->menu()->actions())
            if (action->text() == label)
                return action;
        return nullptr;
    }

    FakeWindow window{&journal};
    int afterEntries = 0;
    std::unique_ptr<TrayManager> manager;
};

TEST_F(TrayManagerTest, MenuFollowsTheState)
{
    Config config;
    // One switch on and one off: the connected menu must mark the system proxy and leave the other
    // entry unmarked.
    config.networkProps.systemProxy = true;
    config.patchClashConfig.tun.enable = false;
    start(config);
    EXPECT_EQ(objects.tray(), manager->tray()) << "registered as the desktop's tray";
    EXPECT_EQ(manager->tray()->icon()->toolTip(), u"tovra"_s);
    EXPECT_FALSE(manager->tray()->icon()->icon().isNull());

    const QStringList disconnected{u"打开主窗口"_s, u"连接"_s, u"—"_s,          u"智能分流 ✓"_s, u"全局代理"_s,
                                   u"直连模式"_s,   u"—"_s,    u"开机自启动"_s, u"—"_s,          u"退出 tovra"_s};
    EXPECT_EQ(menu(), disconnected);

    connect();
    const QStringList connected{u"打开主窗口"_s, u"断开连接"_s, u"—"_s,         u"智能分流 ✓"_s, u"全局代理"_s,
                                u"直连模式"_s,   u"—"_s,        u"虚拟网卡"_s,  u"系统代理 ✓"_s, u"—"_s,
                                u"开机自启动"_s, u"—"_s,        u"退出 tovra"_s};
    // Connecting turns 10 lines into 13: the two switches and one more separator.
    EXPECT_EQ(menu(), connected);

    // Separators are disabled, every other entry enabled.
    for (QAction* action : manager->tray()->menu()->actions())
        EXPECT_EQ(action->isEnabled(), !action->isSeparator()) << action->text().toStdString();

    disconnect();
    EXPECT_EQ(menu(), disconnected);
}

TEST_F(TrayManagerTest, EntriesChangeStateAndTheRebuildMovesTheMarks)
{
    start();
    // A check box's mark follows the state, not the click.
    entry(u"全局代理"_s)->trigger();
    EXPECT_EQ(cells->read(patchClashConfigProvider()).mode, Mode::global);
    EXPECT_EQ(afterEntries, 1) << "the window draws the change";
    // The state is already changed at this point; the marks are read only after the event loop has
    // had its turn.
    QCoreApplication::processEvents();
    EXPECT_FALSE(entry(u"智能分流"_s)->isChecked());
    EXPECT_TRUE(entry(u"全局代理"_s)->isChecked());

    entry(u"开机自启动"_s)->trigger();
    EXPECT_TRUE(cells->read(appSettingProvider()).autoLaunch);
    EXPECT_TRUE(entry(u"开机自启动"_s)->isChecked());

    // The start entry is a check box that is never checked.
    connect();
    entry(u"系统代理"_s)->trigger();
    EXPECT_FALSE(cells->read(networkSettingProvider()).systemProxy);
    EXPECT_FALSE(entry(u"系统代理"_s)->isChecked());
    EXPECT_FALSE(entry(u"断开连接"_s)->isChecked());
}

TEST_F(TrayManagerTest, LanguageSwitchRelabels)
{
    start();
    // The two entries that get new labels exist only while connected.
    connect();
    ASSERT_NE(entry(u"虚拟网卡"_s), nullptr);
    // The texts are loaded before the setting changes, so a relabel caused by the change finds the
    // English ones.
    AppLocalizations::load(Locale{u"en"_qs, {}, QString()});
    cells->update(appSettingProvider(), [](AppSettingProps props) {
        props.locale = u"en"_s;
        return props;
    });
    EXPECT_NE(entry(u"TUN"_s), nullptr);
    EXPECT_NE(entry(u"System proxy"_s), nullptr);
    EXPECT_NE(entry(u"退出 tovra"_s), nullptr) << "the fixed labels stay";
}

TEST_F(TrayManagerTest, LeftClickShowsAHiddenWindowAndOpenEntryToo)
{
    start();
    window.visible = false;
    Q_EMIT manager->tray()->icon()->activated(QSystemTrayIcon::Context);
    // Also shows that start() left nothing in the journal, so the exact comparison below counts
    // only the click.
    EXPECT_TRUE(journal.isEmpty()) << "a right click only opens the menu";
    Q_EMIT manager->tray()->icon()->activated(QSystemTrayIcon::Trigger);
    EXPECT_EQ(journal, QStringList{u"window.show"_s});
    EXPECT_TRUE(window.visible);

    entry(u"打开主窗口"_s)->trigger();
    // The window is visible by now, yet the entry still makes its own call.
    EXPECT_EQ(journal.size(), 2);
}

TEST_F(TrayManagerTest, FailingEntryIsLoggedAndTheMenuStaysUsable)
{
    start();
    window.behaviour = FakeDesktopStep::Behaviour::fail;
    Q_EMIT manager->tray()->icon()->activated(QSystemTrayIcon::Trigger);
    entry(u"打开主窗口"_s)->trigger();
    // One line for the click and one for the entry: neither failure leaves its handler, and the
    // second is not swallowed.
    EXPECT_EQ(logged(u"window.show failed"_s).size(), 2);
    entry(u"直连模式"_s)->trigger();
    EXPECT_TRUE(entry(u"直连模式"_s)->isChecked());
}

TEST_F(TrayManagerTest, DestroyRemovesTheIconAndTheManagerUnregisters)
{
    start();
    // The result is only held, so the icon and the entries must be gone as soon as destroy()
    // returns.
    auto removing = manager->tray()->destroy();
    Q_UNUSED(removing);
    EXPECT_FALSE(manager->tray()->icon()->isVisible());
    EXPECT_TRUE(manager->tray()->menu()->actions().isEmpty());
    // Undoes the registration made in start(). TearDown() resets the pointer again, which does
    // nothing on an empty one.
    manager.reset();
    EXPECT_EQ(objects.tray(), nullptr);
}

} // namespace
} // namespace tovra::test
