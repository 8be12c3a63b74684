/*
 * Checks that the settings cells start from a loaded config, that configProvider() puts their
 * sections together again, and that changes and dropped cells behave as expected. Each test fills
 * a container with buildConfigOverrides(), changes single sections through update() or set(), and
 * compares the assembled config or the section read back.
 */
#include "providers/settings_cells.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

using namespace tovra;

namespace {

// Sets values in several sections, so that a section missing from the overrides makes the
// assembled config differ from this one.
Config loadedConfig()
{
    Config c;
    c.currentProfileId = 7;
    c.overrideDns = true;
    c.appSettingProps.testUrl = QStringLiteral("https://probe.test");
    c.windowProps.width = 900;
    c.patchClashConfig.mixedPort = 7891;
    c.patchClashConfig.globalUa = QStringLiteral("mine");
    c.excludeSSIDs = {QStringLiteral("home")};
    c.davProps = DAVProps{QStringLiteral("https://dav.test"), QStringLiteral("u"), QStringLiteral("p")};
    return c;
}

} // namespace

TEST(SettingsCells, StartFromTheLoadedConfigAndAssembleItAgain)
{
    const Config loaded = loadedConfig();
    StateContainer c(buildConfigOverrides(loaded));
    // One override for each section; a new section changes this number.
    EXPECT_EQ(buildConfigOverrides(loaded).size(), 12);
    EXPECT_EQ(c.read(configProvider()), loaded);
    EXPECT_EQ(c.read(currentProfileIdProvider()), 7);
    EXPECT_EQ(c.read(patchClashConfigProvider()).mixedPort, 7891);

    // Without overrides every section starts from the default settings.
    StateContainer plain;
    EXPECT_EQ(plain.read(configProvider()), defaultConfig());
    EXPECT_EQ(plain.read(patchClashConfigProvider()).mixedPort, 7890);
}

TEST(SettingsCells, OneSectionChangeRebuildsTheConfigOnceAndEqualValuesNotAtAll)
{
    StateContainer c(buildConfigOverrides(loadedConfig()));
    QObject owner;
    QList<Config> told;
    c.listen(configProvider(), &owner, [&](const Config& next) { told.append(next); });

    c.update(patchClashConfigProvider(), [](PatchClashConfig p) {
        p.allowLan = true;
        return p;
    });
    ASSERT_EQ(told.size(), 1);
    EXPECT_TRUE(told[0].patchClashConfig.allowLan);

    // Equal copies wake nobody, through update or set.
    c.update(patchClashConfigProvider(), [](PatchClashConfig p) { return p; });
    c.set(networkSettingProvider(), c.read(networkSettingProvider()));
    // A new list, but equal to the loaded one, so it counts as no change.
    c.set(excludeSSIDsProvider(), QList<QString>{QStringLiteral("home")});
    EXPECT_EQ(told.size(), 1);
}

// The window settings are kept; a dropped section starts again from the
// loaded section, not from its last value.
TEST(SettingsCells, DroppedSectionsStartAgainFromTheLoadedConfig)
{
    StateContainer c(buildConfigOverrides(loadedConfig()));
    c.set(overrideDnsProvider(), false);
    c.set(windowSettingProvider(), WindowProps{1000, 700, std::nullopt, std::nullopt});
    // Nobody listens to these cells, and unused ones are dropped when the posted events run.
    // Without this call the override would still read false.
    QCoreApplication::sendPostedEvents();
    EXPECT_TRUE(c.read(overrideDnsProvider()));
    // The loaded width was 900, so 1000 shows that this cell was not dropped.
    EXPECT_EQ(c.read(windowSettingProvider()).width, 1000);
}
