/*
 * Checks the cells computed from other cells: visible groups, proxy and tray state, test URLs,
 * delays, selected names, layout, triggers and colour schemes. Most tests call make() for a
 * container built from a small config and a list of profiles, set the source cells, and read the
 * derived cell to see the result. Where it matters that nothing happens, a listener counts what
 * was told and buildCount() counts how often the cell was computed. The colour test builds its own
 * container and also changes the global state, which it has to put back.
 */
#include "providers/app_state_cells.h"
#include "providers/database_cells.h"
#include "providers/derived_cells.h"
#include "providers/global_state.h"
#include "providers/settings_cells.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

using namespace tovra;

namespace {

// The group's current member is also copied into each of its proxies, so a test can tell whether
// it is cleared in both places.
Group group(const QString& name, GroupType type, std::optional<bool> hidden, std::optional<QString> now = {},
            std::optional<QString> testUrl = {}, QList<QString> members = {})
{
    Group g;
    g.name = name;
    g.type = type;
    g.hidden = hidden;
    g.now = now;
    g.testUrl = testUrl;
    for (const auto& m : members)
        g.all.append(Proxy{m, QStringLiteral("ss"), now});
    return g;
}

// The map goes from a group's name to the member chosen in it, as in S -> U.
Profile profile(qint64 id, OrderedMap<QString, QString> selected = {})
{
    Profile p;
    p.id = id;
    p.label = QStringLiteral("p") + QString::number(id);
    p.selectedMap = std::move(selected);
    return p;
}

class DerivedCells : public ::testing::Test {
protected:
    // The settings' test URL has a blank on each side on purpose: the cells are expected to give
    // it back trimmed. Without arguments there are no profiles and no current one.
    void make(QList<Profile> profiles = {}, std::optional<qint64> current = std::nullopt)
    {
        Config config;
        config.currentProfileId = current;
        config.appSettingProps.testUrl = QStringLiteral(" https://settings.test ");
        QList<CellOverride> overrides{CellOverride::value(profilesProvider(), std::move(profiles))};
        overrides.append(buildAppStateOverrides(AppState{}));
        overrides.append(buildConfigOverrides(config));
        c = std::make_unique<StateContainer>(overrides);
    }
    void setMode(Mode mode)
    {
        c->update(patchClashConfigProvider(), [mode](PatchClashConfig p) {
            p.mode = mode;
            return p;
        });
    }
    // owner is declared after the container and so is destroyed before it, which ends the
    // subscriptions while the container still exists.
    std::unique_ptr<StateContainer> c;
    QObject owner;
};

QStringList names(const GroupsState& s)
{
    QStringList out;
    for (const auto& g : s.value)
        out.append(g.name);
    return out;
}

} // namespace

TEST_F(DerivedCells, TheModeChoosesTheGroupsShown)
{
    make();
    // Rule mode leaves out GLOBAL, the hidden B, and C, whose hidden flag is not set. Global mode
    // lists all four and direct mode none.
    c->set(groupsProvider(), {group("GLOBAL", GroupType::Selector, false, QStringLiteral("A")),
                              group("A", GroupType::Selector, false, QStringLiteral("n1"), {}, {"n1", "n2"}),
                              group("B", GroupType::Selector, true), group("C", GroupType::URLTest, std::nullopt)});
    struct Case {
        Mode mode;
        QStringList shown;
    };
    // Global comes last so that the check after the loop runs over all four groups; after direct
    // mode it would have nothing to look at.
    for (const auto& k :
         {Case{Mode::direct, {}}, Case{Mode::rule, {"A"}}, Case{Mode::global, {"GLOBAL", "A", "B", "C"}}}) {
        setMode(k.mode);
        EXPECT_EQ(names(c->read(currentGroupsStateProvider())), k.shown) << enumQText(k.mode).toStdString();
    }
    // No current member survives anywhere.
    for (const Group& g : c->read(currentGroupsStateProvider()).value) {
        EXPECT_EQ(g.now, QString());
        for (const Proxy& p : g.all)
            EXPECT_EQ(p.now, QString());
    }
}

// Selecting another member publishes nothing, and a change of the mixed port
// does not even compute the groups again.
TEST_F(DerivedCells, CurrentGroupsIgnoreTheCurrentMemberAndOtherSettings)
{
    make();
    c->set(groupsProvider(), {group("A", GroupType::Selector, false, QStringLiteral("n1"), {}, {"n1", "n2"})});
    int told = 0;
    c->listen(currentGroupsStateProvider(), &owner, [&](const GroupsState&) { ++told; });
    // The listener has already caused the first build, so the counts below are compared with this
    // number and not with zero.
    const auto builds = c->buildCount(currentGroupsStateProvider());

    // Moving the current member from n1 to n2 does rebuild the cell, but the result has its
    // current members blanked and equals the last one, so the listener is not told.
    c->set(groupsProvider(), {group("A", GroupType::Selector, false, QStringLiteral("n2"), {}, {"n1", "n2"})});
    EXPECT_EQ(told, 0);
    c->update(patchClashConfigProvider(), [](PatchClashConfig p) {
        p.mixedPort = 9999;
        return p;
    });
    EXPECT_EQ(c->buildCount(currentGroupsStateProvider()), builds + 1); // only for the groups
    setMode(Mode::global);
    EXPECT_EQ(c->buildCount(currentGroupsStateProvider()), builds + 2);
    EXPECT_EQ(told, 0); // the same one group in both modes
}

// A set run time means started, and an excluded SSID that is also the current one means suspended.
// Both are set here, so the proxy state reports stopped while the tray still reports started.
// Clearing the SSID lifts the suspension, and clearing the run time stops the tray too.
TEST_F(DerivedCells, SuspensionStopsTheSystemProxyButNotTheTray)
{
    make();
    c->set(runTimeProvider(), 1000);
    c->set(excludeSSIDsProvider(), {QStringLiteral("home")});
    c->set(currentSSIDProvider(), QStringLiteral("home"));
    EXPECT_TRUE(c->read(suspendProvider()));
    EXPECT_TRUE(c->read(isStartProvider()));
    EXPECT_FALSE(c->read(proxyStateProvider()).isStart);
    EXPECT_TRUE(c->read(trayStateProvider()).isStart);
    EXPECT_EQ(c->read(proxyStateProvider()).port, 7890);

    c->set(currentSSIDProvider(), std::nullopt);
    EXPECT_FALSE(c->read(suspendProvider()));
    EXPECT_TRUE(c->read(proxyStateProvider()).isStart);
    c->set(runTimeProvider(), std::nullopt);
    EXPECT_FALSE(c->read(trayStateProvider()).isStart);
}

TEST_F(DerivedCells, BlankTestUrlsFallBackToTheSettingsThenToNothing)
{
    make();
    EXPECT_EQ(c->read(realTestUrlProvider()(QStringLiteral("  "))), QStringLiteral("https://settings.test"));
    EXPECT_EQ(c->read(realTestUrlProvider()(std::nullopt)), QStringLiteral("https://settings.test"));
    EXPECT_EQ(c->read(realTestUrlProvider()(QStringLiteral(" https://own "))), QStringLiteral("https://own"));
    c->update(appSettingProvider(), [](AppSettingProps a) {
        a.testUrl = QStringLiteral("   ");
        return a;
    });
    EXPECT_EQ(c->read(realTestUrlProvider()(QStringLiteral(""))), QString());
}

// A selector whose choice is a url-test group shows the delay of the url-test
// group's current member, under that group's test URL when it has one.
TEST_F(DerivedCells, DelayFollowsTheSelectionIntoAUrlTestGroup)
{
    // Profile 1 chooses U in the selector S, and this choice is what leads the delay lookup from S
    // into the url-test group.
    make({profile(1, {{QStringLiteral("S"), QStringLiteral("U")}})}, 1);
    c->set(groupsProvider(),
           {group("S", GroupType::Selector, false, {}, {}, {"U", "x"}),
            group("U", GroupType::URLTest, false, QStringLiteral("n1"), QStringLiteral("https://u"), {"n1", "n2"})});
    auto& delays = c->notifier(delayDataSourceProvider());
    // Delays are kept per member and test URL, so the two values for n1 stand side by side and the
    // result shows which URL was used.
    delays.setDelay(Delay{QStringLiteral("n1"), QStringLiteral("https://u"), 80});
    delays.setDelay(Delay{QStringLiteral("n1"), QStringLiteral("https://settings.test"), 120});
    EXPECT_EQ(c->read(delayProvider()(DelayArgs{QStringLiteral("S"), std::nullopt})), 80);

    // Without a test URL of its own, the requested (or the settings') one.
    c->set(groupsProvider(), {group("S", GroupType::Selector, false, {}, {}, {"U", "x"}),
                              group("U", GroupType::URLTest, false, QStringLiteral("n1"), std::nullopt, {"n1", "n2"})});
    // U has no URL now and none is requested, so the trimmed settings' URL is used, under which n1
    // has 120.
    EXPECT_EQ(c->read(delayProvider()(DelayArgs{QStringLiteral("S"), std::nullopt})), 120);
    // A requested URL comes before the settings' one. Nothing was measured for n1 under it, so
    // there is no delay, not the 120 of the other URL.
    EXPECT_EQ(c->read(delayProvider()(DelayArgs{QStringLiteral("S"), QStringLiteral("https://other")})), std::nullopt);
    EXPECT_EQ(c->notifier(delayProvider()(DelayArgs{QStringLiteral("S"), std::nullopt})).name(),
              QStringLiteral("delayProvider(S, null)"));
}

TEST_F(DerivedCells, SelectedProxyNamesComeFromGroupsOnly)
{
    make({profile(1, {{QStringLiteral("S"), QStringLiteral("b")}, {QStringLiteral("U"), QStringLiteral("n2")}})}, 1);
    c->set(groupsProvider(), {group("S", GroupType::Selector, false, QStringLiteral("a"), {}, {"a", "b"}),
                              group("U", GroupType::URLTest, false, QStringLiteral("n1"), {}, {"n1", "n2"}),
                              group("E", GroupType::Selector, false, QStringLiteral("a"))});
    struct Case {
        const char* group;
        std::optional<QString> selected;
    };
    // For the selector S the profile's choice b wins over the group's current a. For the url-test
    // group U the current n1 wins over the stored n2. E has no stored choice and falls back to its
    // current a, and n1 is a proxy and not a group, so it has no selection.
    for (const auto& k : {Case{"S", QStringLiteral("b")}, Case{"U", QStringLiteral("n1")},
                          Case{"E", QStringLiteral("a")}, Case{"n1", std::nullopt}}) {
        EXPECT_EQ(c->read(selectedProxyNameProvider()(QString::fromUtf8(k.group))), k.selected) << k.group;
    }
    EXPECT_EQ(c->read(proxyNameProvider()(QStringLiteral("S"))), QStringLiteral("b"));
    EXPECT_EQ(c->read(currentProfileProvider())->id, 1);
    EXPECT_EQ(c->read(profileProvider()(std::nullopt)), std::nullopt);
    EXPECT_EQ(c->read(profileProvider()(5)), std::nullopt);
    EXPECT_EQ(c->read(trayStateProvider()).selectedMap, c->read(selectedMapProvider()));

    // No current profile: an empty map.
    c->set(currentProfileIdProvider(), 42);
    // Id 42 belongs to no profile in the list, so the stored choices are gone.
    EXPECT_TRUE(c->read(selectedMapProvider()).isEmpty());
    // This cell does not fall back to the group's current member: S still has a as its current
    // one, yet the answer is none.
    EXPECT_EQ(c->read(proxyNameProvider()(QStringLiteral("S"))), std::nullopt);
}

TEST_F(DerivedCells, LayoutTriggersAndCoreParameters)
{
    make();
    c->set(viewSizeProvider(), QSizeF(1000, 700));
    EXPECT_EQ(c->read(contentWidthProvider()), 1000); // side width 0
    EXPECT_EQ(c->read(overlayTopOffsetProvider()), 96);
    EXPECT_EQ(c->read(dashboardStateProvider()).contentWidth, 1000);

    // Taken from the default widgets instead of written as true or false, so the test holds
    // whichever way the defaults go.
    const bool detects = defaultDashboardWidgets().contains(DashboardWidget::networkDetection);
    EXPECT_EQ(c->read(checkIpProvider()), (VM3<bool, qint64, bool>{false, 0, detects}));
    c->set(initProvider(), true);
    c->notifier(checkIpNumProvider()).add();
    // The first field follows initProvider and the second the counter, which add() raised from 0
    // to 1.
    EXPECT_EQ(c->read(checkIpProvider()), (VM3<bool, qint64, bool>{true, 1, detects}));

    EXPECT_EQ(c->read(needUpdateGroupsProvider()),
              (VM3<bool, qint64, ProxiesSortType>{false, 0, ProxiesSortType::none}));
    c->set(currentPageLabelProvider(), PageLabel::proxies);
    // The first field turns true when the proxies page becomes the current one.
    EXPECT_TRUE(c->read(needUpdateGroupsProvider()).a);

    // Only the fields sent with "updateConfig" change the update parameters.
    int told = 0;
    c->listen(updateParamsProvider(), &owner, [&](const UpdateParams&) { ++told; });
    EXPECT_TRUE(c->read(updateParamsProvider()).tun.autoRoute);
    c->update(patchClashConfigProvider(), [](PatchClashConfig p) {
        p.hosts.insert(QStringLiteral("a"), QStringLiteral("1.1.1.1"));
        return p;
    });
    EXPECT_EQ(told, 0);
    setMode(Mode::global);
    EXPECT_EQ(told, 1);
    EXPECT_EQ(c->read(updateParamsProvider()).mode, Mode::global);
}

TEST_F(DerivedCells, TheColourSeedIsThePrimaryColourElseThePaletteElseTheAccent)
{
    // The recorder writes into this list by reference, so it is declared before the container and
    // outlives it.
    QList<ColorScheme> generated;
    Config config;
    auto recorder = [&](qint64 seed, Brightness b, DynamicSchemeVariant v) {
        generated.append(ColorScheme{seed, b, v});
        return ColorScheme{seed, b, v};
    };
    StateContainer sc({CellOverride::value(colorSchemeGeneratorProvider(), ColorSchemeGenerator(recorder))});
    GlobalState& state = globalState();
    state.accentColor = 0xFF112233;
    state.corePalette = [](Brightness b) -> std::optional<quint32> {
        // Dark and light give different seeds, so the reads below show that the brightness reaches
        // the palette.
        return b == Brightness::dark ? 0xFF000001u : 0xFF000002u;
    };
    sc.update(themeSettingProvider(), [](ThemeProps t) {
        t.primaryColor = 0xFFABCDEF;
        t.schemeVariant = DynamicSchemeVariant::vibrant;
        return t;
    });
    // The palette and the accent are both set as well, so this shows that the primary colour comes
    // before them.
    EXPECT_EQ(sc.read(genColorSchemeProvider()(Brightness::dark)).seed, 0xFFABCDEF);
    EXPECT_EQ(generated.last(), (ColorScheme{0xFFABCDEF, Brightness::dark, DynamicSchemeVariant::vibrant}));

    sc.update(themeSettingProvider(), [](ThemeProps t) {
        t.primaryColor = std::nullopt;
        return t;
    });
    EXPECT_EQ(sc.read(genColorSchemeProvider()(Brightness::dark)).seed, 0xFF000001);
    EXPECT_EQ(sc.read(genColorSchemeProvider()(Brightness::light)).seed, 0xFF000002);
    state.corePalette = nullptr;
    // The palette is a plain field of the global state and not a cell. Clearing it wakes nothing,
    // so the light scheme is invalidated by hand before the accent can show.
    sc.invalidate(genColorSchemeProvider()(Brightness::light));
    EXPECT_EQ(sc.read(genColorSchemeProvider()(Brightness::light)).seed, 0xFF112233);
    // The global state outlives this test, so the palette is left empty and the accent is set
    // again for whatever runs next.
    state.accentColor = 0xFF52648A;
}
