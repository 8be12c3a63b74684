/*
 * Checks the action cells against a container built by the fixture: that a cell keeps handing out
 * one action object, that a mode change leaves the other core settings alone, that saves wait for
 * a quiet spell, and that theme values wait for a frame. Actions are driven through their
 * notifiers, and the results are read back from the settings and state cells or from the fakes.
 */
#include "actions/common_action.h"
#include "actions/core_action.h"
#include "actions/profiles_action.h"
#include "actions/proxies_action.h"
#include "actions/setup_action.h"
#include "actions/store_action.h"
#include "actions/system_action.h"
#include "actions/theme_action.h"
#include "actions_fixture.h"
#include "providers/app_state_cells.h"
#include "providers/settings_cells.h"

#include <QElapsedTimer>
#include <QTest>

using namespace tovra;
using namespace tovra::test;

namespace {

// Two lookups must give the same address; the cell's name marks which one failed.
template <class A>
void expectOneObject(StateContainer& c, const CellDef<A>& def)
{
    A& first = c.notifier(def);
    EXPECT_EQ(&first, &c.notifier(def)) << def.name().toStdString();
}

} // namespace

TEST_F(ActionsFixture, EachActionCellHoldsOneObjectForTheRun)
{
    StateContainer& c = *container;
    expectOneObject(c, setupActionProvider());
    expectOneObject(c, coreActionProvider());
    expectOneObject(c, proxiesActionProvider());
    expectOneObject(c, profilesActionProvider());
    expectOneObject(c, systemActionProvider());
    expectOneObject(c, commonActionProvider());
    expectOneObject(c, storeActionProvider());
    expectOneObject(c, themeActionProvider());
    StoreAction* store = &c.notifier(storeActionProvider());
    // Pending posted events run between the lookups, so a replacement made by one of them would
    // show as a different address.
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(store, &c.notifier(storeActionProvider()));
}

TEST_F(ActionsFixture, UpdateModeCyclesTheModeAndNothingElse)
{
    StateContainer& c = *container;
    const PatchClashConfig before = c.read(patchClashConfigProvider());
    QList<Mode> modes;
    for (int i = 0; i < 3; ++i) {
        c.notifier(commonActionProvider()).updateMode();
        modes.append(c.read(patchClashConfigProvider()).mode);
    }
    // The fixture loads direct mode, so three steps pass rule and global and end at direct again.
    EXPECT_EQ(modes, (QList<Mode>{Mode::rule, Mode::global, Mode::direct}));
    PatchClashConfig after = c.read(patchClashConfigProvider());
    // Mode is evened out so that the comparison covers the remaining fields.
    after.mode = before.mode;
    EXPECT_EQ(after, before);
}

// The container's own listener saves the settings 600 ms after the last
// change, once, with the value they have then.
TEST_F(ActionsFixture, SettingsChangesWithin600MsSaveOnceWithTheLastValue)
{
    StateContainer& c = *container;
    EXPECT_EQ(c.read(configProvider()), loadedConfig());

    // An equal value saves nothing.
    c.set(patchClashConfigProvider(), loadedConfig().patchClashConfig);
    QTest::qWait(700);
    EXPECT_EQ(secrets.removals, 0);
    EXPECT_FALSE(savedConfig());

    QElapsedTimer sinceLast;
    // Ten changes 40 ms apart span about 360 ms, and each falls inside the 600 ms wait of the one
    // before; the last sets port 8010.
    for (int i = 1; i <= 10; ++i) {
        if (i > 1)
            QTest::qWait(40);
        c.update(patchClashConfigProvider(), [i](PatchClashConfig p) {
            p.mixedPort = 8000 + i;
            return p;
        });
        sinceLast.start();
    }
    EXPECT_EQ(secrets.removals, 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return secrets.removals > 0; }, 20000));
    EXPECT_GE(sinceLast.elapsed(), 560); // a coarse timer may fire up to 5 % early
    // Longer than the save delay, so a second save would be counted by now.
    QTest::qWait(700);
    EXPECT_EQ(secrets.removals, 1);
    ASSERT_TRUE(savedConfig());
    EXPECT_EQ(savedConfig()->patchClashConfig.mixedPort, 8010);
    EXPECT_EQ(*savedConfig(), c.read(configProvider()));
}

TEST_F(ActionsFixture, ViewSizeAndBrightnessChangeOnlyAfterTheNextFrame)
{
    StateContainer& c = *container;
    ThemeAction& theme = c.notifier(themeActionProvider());
    theme.updateViewSize(QSizeF(800, 600));
    // Two sizes before one frame: the later one is expected.
    theme.updateViewSize(QSizeF(1024, 700));
    colours.dark = true;
    theme.updateBrightness();
    EXPECT_EQ(c.read(viewSizeProvider()), QSizeF(0, 0));
    EXPECT_EQ(c.read(systemBrightnessProvider()), Brightness::light);
    frames.frame();
    EXPECT_EQ(c.read(viewSizeProvider()), QSizeF(1024, 700));
    EXPECT_EQ(c.read(systemBrightnessProvider()), Brightness::dark);
}
