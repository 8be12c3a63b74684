// The one-time start-up state, as the entry point gets it: the settings
// through the migration, the state container, the stored profiles and the
// catalogue of the chosen locale. Start-up fills process-wide objects once
// (the preferences store, the database, the migration), so each case starts
// this program again for StartupDataChild.Report over a home folder of its
// own, and reads what it found.
#include "app_view/app_startup.h"
#include "common/app_path.h"
#include "database/database.h"
#include "database/profiles_dao.h"
#include "l10n/current_app_localizations.h"
#include "models/setting_props.h"
#include "providers/app_state_cells.h"
#include "providers/database_cells.h"
#include "providers/derived_cells.h"
#include "providers/global_state.h"
#include "providers/state_container.h"
#include "support/fake_desktop.h"

#include <QCoro/QCoroTask>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace tovra;
using namespace Qt::StringLiterals;

namespace {

const char* const childHomeVariable = "TOVRA_STARTUP_DATA_HOME";
// Which desktop colours the child's start-up reads (see desktopColours).
const char* const childColoursVariable = "TOVRA_STARTUP_DATA_COLOURS";

// The desktop's colours by name: a dark desktop with an accent colour and
// no palette unless named otherwise.
const test::FakeColourSource& desktopColours(const QString& name)
{
    static test::FakeColourSource colours;
    colours.dark = true;
    colours.accent = 0xFF2E7D5B;
    if (name == u"palette"_s)
        colours.palette = 0xFF8A3C10;
    else if (name == u"noAccent"_s)
        colours.accent = std::nullopt;
    else if (name == u"failing"_s)
        colours.failing = true;
    return colours;
}

struct Found {
    int exitCode = -1;
    QJsonObject report;
};

// Starts this test program again for the one case below, over `home`, whose
// preferences hold `settings` (a JSON text under "config", version 1) and
// whose database holds `profiles` in that order.
Found startIn(const QString& home, const std::optional<QString>& settings, const QList<Profile>& profiles,
              const QString& colours = u"accent"_s)
{
    QJsonObject stored{{u"version"_s, 1}};
    if (settings)
        stored.insert(u"config"_s, *settings);
    QFile prefs(QDir(home).filePath(u"shared_preferences.json"_s));
    if (!prefs.open(QIODevice::WriteOnly))
        return {};
    prefs.write(QJsonDocument(stored).toJson());
    prefs.close();
    {
        Database seeded(QDir(home).filePath(u"database.sqlite"_s));
        QCoro::waitFor(seeded.profilesDao().setAll(profiles));
    }
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(childHomeVariable), home);
    env.insert(QString::fromLatin1(childColoursVariable), colours);
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationFilePath(), {u"--gtest_filter=StartupDataChild.Report"_s});
    Found found;
    if (!child.waitForFinished(30000)) {
        child.kill();
        child.waitForFinished(2000);
        return found;
    }
    if (child.exitStatus() == QProcess::NormalExit)
        found.exitCode = child.exitCode();
    QFile in(QDir(home).filePath(u"report.json"_s));
    if (in.open(QIODevice::ReadOnly))
        found.report = QJsonDocument::fromJson(in.readAll()).object();
    return found;
}

Profile stored(qint64 id, const QString& label)
{
    Profile p;
    p.id = id;
    p.label = label;
    return p;
}

} // namespace

TEST(StartupDataTest, TheLocaleSettingChoosesTheCatalogueElseThePlatformsLocale)
{
    const struct {
        std::optional<QString> settings;
        QString locale;
        QString cancel;
    } cases[] = {
        {uR"({"appSettingProps":{"locale":"zh_CN"}})"_s, u"zh_CN"_s, u"取消"_s},
        {uR"({"appSettingProps":{"locale":"zh_Hant_TW_x"}})"_s, u"en_US"_s, u"Cancel"_s},
        {uR"({"appSettingProps":{}})"_s, u"en_US"_s, u"Cancel"_s},
        {std::nullopt, u"en_US"_s, u"Cancel"_s},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.settings.value_or(u"(none)"_s).toStdString());
        QTemporaryDir home;
        const Found found = startIn(home.path(), c.settings, {});
        ASSERT_EQ(found.exitCode, 0);
        EXPECT_EQ(found.report.value(u"locale"_s).toString(), c.locale);
        EXPECT_EQ(found.report.value(u"cancel"_s).toString(), c.cancel);
    }
}

TEST(StartupDataTest, TheStateStartsFromTheVersionTheBrightnessAndTheStoredProfilesInTheirOrder)
{
    QTemporaryDir home;
    const Found found = startIn(home.path(), uR"({"appSettingProps":{}})"_s,
                                {stored(9, u"second by id, first in the list"_s), stored(3, u"then this"_s)});
    ASSERT_EQ(found.exitCode, 0);
    EXPECT_EQ(found.report.value(u"version"_s).toInteger(), 10);
    EXPECT_TRUE(found.report.value(u"dark"_s).toBool());
    EXPECT_EQ(found.report.value(u"coreStatus"_s).toInt(), int(CoreStatus::connecting));
    EXPECT_EQ(found.report.value(u"profiles"_s).toArray(), (QJsonArray{u"9"_s, u"3"_s}));
    EXPECT_EQ(found.report.value(u"package"_s).toString(), u"tovra"_s);
}

// The desktop's accent colour, else its palette's primary colour for the
// brightness, seeds the colour scheme while the theme settings name no
// colour (stored theme settings without one); a desktop that gives neither,
// or fails to, leaves the default accent. Settings stored without any theme
// settings name the default colour, which wins.
TEST(StartupDataTest, TheDesktopsAccentOrPaletteSeedsTheColourScheme)
{
    const QString noColour = uR"({"appSettingProps":{},"themeProps":{}})"_s;
    const quint32 fallback = GlobalState::defaultAccentColor;
    const struct {
        QString settings;
        QString colours;
        quint32 accent;
        quint32 lightSeed, darkSeed;
    } cases[] = {
        {noColour, u"accent"_s, 0xFF2E7D5B, 0xFF2E7D5B, 0xFF2E7D5B},
        {noColour, u"palette"_s, 0xFF2E7D5B, 0xFF8A3C10, 0xFF8A3C11},
        {noColour, u"noAccent"_s, fallback, fallback, fallback},
        {noColour, u"failing"_s, fallback, fallback, fallback},
        {uR"({"appSettingProps":{}})"_s, u"palette"_s, 0xFF2E7D5B, quint32(defaultPrimaryColor),
         quint32(defaultPrimaryColor)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE((c.settings + u" "_s + c.colours).toStdString());
        QTemporaryDir home;
        const Found found = startIn(home.path(), c.settings, {}, c.colours);
        ASSERT_EQ(found.exitCode, 0);
        EXPECT_EQ(found.report.value(u"accent"_s).toInteger(), c.accent);
        EXPECT_EQ(found.report.value(u"lightSeed"_s).toInteger(), c.lightSeed);
        EXPECT_EQ(found.report.value(u"darkSeed"_s).toInteger(), c.darkSeed);
        EXPECT_TRUE(found.report.value(u"dark"_s).toBool());
    }
}

// The start-up itself, in the program started by the cases above.
TEST(StartupDataChild, Report)
{
    const QString home = qEnvironmentVariable(childHomeVariable);
    if (home.isEmpty())
        GTEST_SKIP() << "runs in a process of its own, started by StartupDataTest";
    ScopedAppPath paths(AppPath(home, QDir(home).filePath(u"tmp"_s), qEnvironmentVariable("TOVRA_BIN_DIR")));
    StartupData data = QCoro::waitFor(
        initData(10, desktopColours(qEnvironmentVariable(childColoursVariable)), Locale{u"en"_s, {}, u"US"_s}));
    const auto seed = [&](Brightness brightness) {
        return qint64(data.container->read(genColorSchemeProvider()(brightness)).seed);
    };
    QJsonArray ids;
    for (const Profile& p : data.container->read(profilesProvider()))
        ids.append(QString::number(p.id));
    const QJsonObject report{
        {u"locale"_s, data.locale.toString()},
        {u"cancel"_s, currentAppLocalizations().cancel()},
        {u"version"_s, qint64(data.container->read(versionProvider()))},
        {u"dark"_s, data.container->read(systemBrightnessProvider()) == Brightness::dark},
        {u"coreStatus"_s, int(data.container->read(coreStatusProvider()))},
        {u"profiles"_s, ids},
        {u"package"_s, globalState().packageInfo.appName},
        {u"accent"_s, qint64(globalState().accentColor)},
        {u"lightSeed"_s, seed(Brightness::light)},
        {u"darkSeed"_s, seed(Brightness::dark)},
    };
    QFile out(QDir(home).filePath(u"report.json"_s));
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(QJsonDocument(report).toJson());
}
