/*
 * Runs the cells that read profile configs and setup state against a fake core and a temporary
 * SQLite database, and checks the proxy type map and the provider sync as well. make() preloads a
 * core controller and hands it, the database and four profiles to a new container. The tests then
 * read a cell directly when its answer must be there at once, or go through settled(), which runs
 * the event loop until loading ends. The requests recorded by the fixture show which core method
 * was used. Whatever a test changes in the environment or the database has to be changed before
 * make().
 */
#include "actions/app_container.h"
#include "core/core_fixture.h"
#include "database/database.h"
#include "providers/app_state_cells.h"
#include "providers/config_read_cells.h"
#include "providers/database_cells.h"
#include "providers/derived_cells.h"
#include "providers/service_cells.h"
#include "providers/settings_cells.h"
#include "profile_config/tovra_runtime_config.h"
#include "preferences/preferences.h"
#include "support/fake_protected_storage.h"

#include <QTest>

using namespace tovra;
using namespace tovra::test;
using namespace std::chrono_literals;

namespace {

// The fixed update date lets the setup state test compare profileLastUpdateDate with an exact
// number of milliseconds.
Profile profile(qint64 id, const QString& label, OverwriteType type = OverwriteType::standard)
{
    Profile p;
    p.id = id;
    p.label = label;
    p.overwriteType = type;
    p.lastUpdateDate = QDateTime::fromMSecsSinceEpoch(1700000000000);
    return p;
}

class ConfigReadCells : public CoreFixture {
protected:
    // The container gets raw pointers to the preferences, the controller and the database, so
    // these must exist before it and outlive it. The ids matter to the tests: 1 and 5 are standard
    // profiles, 6 is custom and 7 is script.
    void make(CoreServiceLimits limits = shortLimits())
    {
        controller = std::make_unique<CoreController>(makeService(limits));
        runTask(controller->preload());
        const QList<Profile> profiles{profile(1, QStringLiteral("Work")), profile(5, QStringLiteral("tovra(2)")),
                                      profile(6, QStringLiteral("Custom"), OverwriteType::custom),
                                      profile(7, QStringLiteral("Script"), OverwriteType::script)};
        // As start-up makes it, with the stand-in core and a temporary database.
        cells = createStateContainer(AppState{}, Config{},
                                     {CellOverride::value(preferencesProvider(), &noPreferences),
                                      CellOverride::value(coreControllerProvider(), controller.get()),
                                      CellOverride::value(databaseProvider(), db.get()),
                                      CellOverride::value(profilesProvider(), profiles)});
    }
    void TearDown() override
    {
        // The cells go first because they hold raw pointers into the fixture. The runtime config
        // is reached through a global function, so YAML set for profile 5 would otherwise still be
        // held in the next test.
        cells.reset();
        tovraRuntimeConfig().clearTovraRuntimeConfig();
        CoreFixture::TearDown();
    }
    // Watches the cell until it holds data or an error.
    template <class T, class N>
    AsyncValue<T> settled(const CellDef<N>& def)
    {
        // The watcher keeps the cell listened to during the wait and dies only after the return
        // value has been read. If loading lasts longer than 20 s the expectation fails, and the
        // value returned is still the loading one.
        QObject watcher;
        cells->listen(def, &watcher, [](const AsyncValue<T>&) {});
        EXPECT_TRUE(QTest::qWaitFor([&] { return cells->read(def).state != AsyncState::loading; }, 20000));
        return cells->read(def);
    }
    int requestsFor(const char* method) const
    {
        // The whole method name is compared, so "getConfig" does not count a "getConfigFromData"
        // request.
        int n = 0;
        for (const auto& line : recordedRequests())
            n += Json::parse(line.toStdString())["method"] == method ? 1 : 0;
        return n;
    }

    // The order of these members matters: noPreferences refers to secrets, and db takes its path
    // from dbDir. Destruction runs backwards, so cells goes before everything it points to.
    FakeProtectedStorage secrets;
    Preferences noPreferences{nullptr, secrets}; // saves nothing anywhere
    QTemporaryDir dbDir;
    std::unique_ptr<Database> db = std::make_unique<Database>(dbDir.filePath(QStringLiteral("database.sqlite")));
    std::unique_ptr<CoreController> controller;
    std::unique_ptr<StateContainer> cells;
};

} // namespace

TEST_F(ConfigReadCells, TheRuntimeProfileIsReadFromMemoryAndOthersFromTheirFile)
{
    make();
    // Without its YAML held: empty at once, and the core is not asked.
    const auto none = cells->read(clashConfigProvider()(5));
    EXPECT_EQ(none.state, AsyncState::data);
    EXPECT_EQ(none.value, ClashConfig{});

    const auto work = settled<ClashConfig>(clashConfigProvider()(1));
    ASSERT_EQ(work.state, AsyncState::data);
    ASSERT_EQ(work.value->rules.size(), 1);
    EXPECT_EQ(requestsFor("getConfig"), 1);

    tovraRuntimeConfig().setTovraRuntimeConfig(5, QByteArrayLiteral("mixed-port: 7890\n"));
    // The YAML is held outside the container, so the cell is invalidated to have it built again
    // with the new text.
    cells->invalidate(clashConfigProvider()(5));
    EXPECT_EQ(settled<ClashConfig>(clashConfigProvider()(5)).state, AsyncState::data);
    EXPECT_EQ(requestsFor("getConfigFromData"), 1);
    // Still the one request made for profile 1: the held YAML of profile 5 went through
    // getConfigFromData instead.
    EXPECT_EQ(requestsFor("getConfig"), 1);
}

TEST_F(ConfigReadCells, ACoreThatDoesNotAnswerIsAnError)
{
    qputenv("TOVRA_FAKE_CORE_SCENARIO", "silent");
    CoreServiceLimits limits = shortLimits();
    // Short enough for the missing reply to become an error long before the 20 s limit of
    // settled().
    limits.reply = 300ms;
    make(limits);
    const auto read = settled<ClashConfig>(clashConfigProvider()(1));
    EXPECT_EQ(read.state, AsyncState::error);
    EXPECT_FALSE(read.value);
}

TEST_F(ConfigReadCells, SetupStateReadsWhatTheOverwriteTypeNeeds)
{
    make();
    // No id: standard, empty, no query, at once.
    const auto none = cells->read(setupStateProvider()(std::nullopt));
    ASSERT_EQ(none.state, AsyncState::data);
    EXPECT_EQ(none.value->overwriteType, OverwriteType::standard);
    EXPECT_TRUE(none.value->rules.isEmpty() && none.value->addedRules.isEmpty() && none.value->proxyGroups.isEmpty());
    EXPECT_FALSE(none.value->script);
    EXPECT_EQ(none.value->dns, Dns{});

    const auto work = settled<SetupState>(setupStateProvider()(1));
    ASSERT_EQ(work.state, AsyncState::data);
    EXPECT_EQ(work.value->profileId, 1);
    EXPECT_EQ(work.value->profileLastUpdateDate, 1700000000000);
    EXPECT_EQ(settled<SetupState>(setupStateProvider()(6)).value->overwriteType, OverwriteType::custom);
    const auto script = settled<SetupState>(setupStateProvider()(7));
    EXPECT_EQ(script.value->overwriteType, OverwriteType::script);
    EXPECT_FALSE(script.value->script); // no script id
}

TEST_F(ConfigReadCells, FailingQueriesAreTheErrorButNoIdNeedsNone)
{
    // A database "file" that is a folder: every query fails.
    db = std::make_unique<Database>(dbDir.path());
    // The replaced database must be in place by now, since make() passes on its raw pointer.
    make();
    EXPECT_EQ(cells->read(setupStateProvider()(std::nullopt)).state, AsyncState::data);
    EXPECT_EQ(settled<SetupState>(setupStateProvider()(1)).state, AsyncState::error);
}

// "auto" is both a vmess proxy and a url-test group. They share one key, so the map has two
// entries, not three, and the group's type is the one kept.
TEST(ProxyTypeMap, AGroupOverridesAProxyOfItsName)
{
    ClashConfig config;
    config.proxies = {Proxy{QStringLiteral("a"), QStringLiteral("ss"), {}},
                      Proxy{QStringLiteral("auto"), QStringLiteral("vmess"), {}}};
    ProxyGroup g;
    g.name = QStringLiteral("auto");
    g.type = GroupType::URLTest;
    config.proxyGroups = {g};
    const auto types = buildProxyTypeMap(config);
    EXPECT_EQ(types.value(QStringLiteral("a")), QStringLiteral("ss"));
    EXPECT_EQ(types.value(QStringLiteral("auto")), QStringLiteral("url-test"));
    EXPECT_EQ(types.size(), 2);
}

TEST_F(ConfigReadCells, ProvidersAreSyncedFromTheCore)
{
    make();
    runTask(cells->notifier(providersProvider()).syncProviders());
    ASSERT_EQ(cells->read(providersProvider()).size(), 1);
    EXPECT_EQ(cells->read(providersProvider()).front().name, QStringLiteral("sub"));
}
