#include "actions/app_container.h"
#include "actions/setup_action.h"
#include "core/core_fixture.h"
#include "database/database.h"
#include "preferences/preferences.h"
#include "profile_config/tovra_runtime_config.h"
#include "providers/app_state_cells.h"
#include "providers/database_cells.h"
#include "providers/global_state.h"
#include "providers/service_cells.h"
#include "support/fake_desktop.h"
#include "support/fake_protected_storage.h"

#include <QFile>
#include <QTest>

#include <yaml-cpp/yaml.h>

using namespace tovra;
using namespace tovra::test;

namespace {

Profile profile(qint64 id, const QString& label)
{
    Profile p;
    p.id = id;
    p.label = label;
    p.lastUpdateDate = QDateTime::fromMSecsSinceEpoch(1700000000000);
    return p;
}

const QString resyncText = u"节点配置需要重新同步，请刷新节点或重新登录"_s;

// The set-up as start-up wires it: the stand-in core over the bridge, a
// temporary database, two profiles (1 from a file, 5 the runtime profile).
class SetupActionTest : public CoreFixture {
protected:
    void make(std::optional<qint64> current)
    {
        controller = std::make_unique<CoreController>(makeService());
        runTask(controller->preload());
        Config config;
        config.currentProfileId = current;
        config.patchClashConfig.mixedPort = 7899;
        cells =
            createStateContainer(AppState{}, config,
                                 {CellOverride::value(preferencesProvider(), &noPreferences),
                                  CellOverride::value(coreControllerProvider(), controller.get()),
                                  CellOverride::value(databaseProvider(), db.get()),
                                  CellOverride::value(profilesProvider(), QList<Profile>{profile(1, u"Work"_s),
                                                                                         profile(5, u"tovra(2)"_s)})});
        globalState().setContainer(cells.get());
        globalState().setStatusQueue(&queue);
        globalState().lastConfigMd5.reset();
    }
    // Ends the run's core and cells, so that a case can start another.
    void end()
    {
        globalState().setStatusQueue(nullptr);
        globalState().setContainer(nullptr);
        cells.reset();
        if (service) {
            runTask(service->destroy());
            service.reset();
        }
        controller.reset();
        QFile::remove(recordPath());
        queue.shown.clear();
    }
    void TearDown() override
    {
        end();
        qunsetenv("TOVRA_FAKE_CORE_SETUP");
        tovraRuntimeConfig().clearTovraRuntimeConfig();
        globalState().lastConfigMd5.reset();
        CoreFixture::TearDown();
    }

    void apply(bool force, bool silence = false, SetupAction::Preload preload = {})
    {
        runTask(cells->notifier(setupActionProvider()).applyProfile(force, silence, std::move(preload)));
    }
    QStringList methods() const
    {
        QStringList out;
        for (const auto& line : recordedRequests())
            out.append(QString::fromStdString(Json::parse(line.toStdString())["method"].get<std::string>()));
        return out;
    }
    // The configuration texts sent with "setupConfig", in order.
    QStringList sentConfigs() const
    {
        QStringList out;
        for (const auto& line : recordedRequests()) {
            const Json request = Json::parse(line.toStdString());
            if (request["method"] == "setupConfig")
                out.append(QString::fromStdString(
                    Json::parse(request["data"].get<std::string>())["config"].get<std::string>()));
        }
        return out;
    }
    qint64 checkIpNum() const { return cells->read(checkIpNumProvider()); }
    QString configFile() const { return home.filePath(u"config.yaml"_s); }

    FakeProtectedStorage secrets;
    Preferences noPreferences{nullptr, secrets};
    QTemporaryDir dbDir;
    std::unique_ptr<Database> db = std::make_unique<Database>(dbDir.filePath(u"database.sqlite"_s));
    std::unique_ptr<CoreController> controller;
    std::unique_ptr<StateContainer> cells;
    FakeStatusQueue queue;
};

} // namespace

TEST_F(SetupActionTest, NoProfileSendsTheEmptyConfigurationOnceUnlessForced)
{
    make(std::nullopt);
    int preloads = 0;
    auto preload = [&]() -> QCoro::Task<void> {
        ++preloads;
        co_return;
    };
    apply(false, false, preload);
    EXPECT_EQ(sentConfigs(), QStringList{QString()});
    EXPECT_EQ(preloads, 1);
    EXPECT_EQ(checkIpNum(), 1);
    // The providers are read back after the configuration, never before.
    const QStringList sent = methods();
    ASSERT_TRUE(sent.contains(u"getExternalProviders"_s));
    EXPECT_LT(sent.indexOf(u"setupConfig"_s), sent.indexOf(u"getExternalProviders"_s));

    apply(false, false, preload);
    EXPECT_EQ(sentConfigs().size(), 1);
    EXPECT_EQ(preloads, 1);
    EXPECT_EQ(checkIpNum(), 1);

    apply(true);
    EXPECT_EQ(sentConfigs().size(), 2);
    EXPECT_EQ(checkIpNum(), 2);
    EXPECT_TRUE(queue.shown.isEmpty());
}

TEST_F(SetupActionTest, AProfileIsBuiltAndSentButOnlyThePlaceholderReachesTheDisk)
{
    make(1);
    apply(false);
    const QStringList configs = sentConfigs();
    ASSERT_EQ(configs.size(), 1);
    // The core's map with the local overrides merged in.
    const YAML::Node doc = YAML::Load(configs[0].toStdString());
    EXPECT_EQ(doc["mixed-port"].as<int>(), 7899);
    EXPECT_FALSE(doc["tun"]["enable"].as<bool>());
    EXPECT_EQ(globalState().lastConfigMd5.value_or(QString()).size(), 32);

    QFile file(configFile());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray written = file.readAll();
    file.close();
    EXPECT_EQ(written.size(), 193);
    EXPECT_EQ(written, tovraRuntimePlaceholder.toUtf8());

    // Unchanged and unforced: nothing sent, the file not written again.
    ASSERT_TRUE(QFile::remove(configFile()));
    apply(false);
    EXPECT_EQ(sentConfigs().size(), 1);
    EXPECT_FALSE(QFile::exists(configFile()));
}

TEST_F(SetupActionTest, TheRuntimeProfileNeedsItsConfigurationInMemory)
{
    make(5);
    apply(false);
    EXPECT_EQ(queue.shown, QStringList{resyncText});
    apply(true, true); // silent: not even the message
    EXPECT_EQ(queue.shown.size(), 1);
    EXPECT_TRUE(sentConfigs().isEmpty());
    EXPECT_FALSE(methods().contains(u"getConfigFromData"_s));

    tovraRuntimeConfig().setTovraRuntimeConfig(5, u"mixed-port: 7890\n"_s);
    apply(false);
    EXPECT_EQ(sentConfigs().size(), 1);
    const QStringList sent = methods();
    EXPECT_TRUE(sent.contains(u"getConfigFromData"_s));
    EXPECT_FALSE(sent.contains(u"getConfig"_s)); // its file is never read
}

TEST_F(SetupActionTest, TheCoresReplyDecidesSuccess)
{
    struct Case {
        const char* reply;
        bool accepted;
    };
    const Case cases[] = {
        {"", true},
        {"proxies is empty", true},
        {"proxies is empty.", false},
        {"yaml: line 3: mapping values are not allowed", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reply);
        qputenv("TOVRA_FAKE_CORE_SETUP", c.reply);
        make(1);
        apply(false);
        EXPECT_EQ(sentConfigs().size(), 1);
        EXPECT_EQ(checkIpNum(), c.accepted ? 1 : 0);
        EXPECT_EQ(methods().contains(u"getExternalProviders"_s), c.accepted);
        EXPECT_EQ(queue.shown, c.accepted ? QStringList{} : QStringList{QString::fromUtf8(c.reply)});
        EXPECT_EQ(globalState().lastConfigMd5.has_value(), c.accepted);
        // A refused configuration is sent again by the next unforced apply;
        // an accepted one is not.
        apply(false);
        EXPECT_EQ(sentConfigs().size(), c.accepted ? 1 : 2);
        end();
    }
}

TEST_F(SetupActionTest, UpdateConfigCallsWithin600MsSendOnce)
{
    make(1);
    SetupAction& setup = cells->notifier(setupActionProvider());
    setup.updateConfigDebounce();
    QTest::qWait(300);
    setup.updateConfigDebounce();
    QTest::qWait(200);
    EXPECT_FALSE(methods().contains(u"updateConfig"_s)); // 600 ms of quiet not yet over
    ASSERT_TRUE(QTest::qWaitFor([&] { return methods().contains(u"updateConfig"_s); }, 3000));
    QTest::qWait(700);
    int sent = 0;
    for (const auto& line : recordedRequests()) {
        const Json request = Json::parse(line.toStdString());
        if (request["method"] != "updateConfig")
            continue;
        ++sent;
        EXPECT_FALSE(Json::parse(request["data"].get<std::string>())["tun"]["enable"].get<bool>());
    }
    EXPECT_EQ(sent, 1);
    EXPECT_TRUE(queue.shown.isEmpty());
}

TEST_F(SetupActionTest, FullSetupWaitsForStartUpThenForcesAFreshStart)
{
    make(1);
    apply(false);
    ASSERT_EQ(sentConfigs().size(), 1);
    cells->set(delayDataSourceProvider(), DelayMap{{u"https://t"_s, {{u"hk-1"_s, 80}}}});
    cells->set(requestsProvider(), FixedList<TrackerInfo>(1000, {TrackerInfo{}}));
    SetupAction& setup = cells->notifier(setupActionProvider());

    setup.fullSetup(); // before start-up has finished: nothing
    QTest::qWait(300);
    EXPECT_EQ(sentConfigs().size(), 1);
    EXPECT_FALSE(cells->read(delayDataSourceProvider()).isEmpty());

    cells->set(initProvider(), true);
    setup.fullSetup();
    EXPECT_TRUE(cells->read(delayDataSourceProvider()).isEmpty());
    EXPECT_TRUE(cells->read(requestsProvider()).list().isEmpty());
    EXPECT_EQ(cells->read(requestsProvider()).maxLength(), 500);
    EXPECT_EQ(cells->read(logsProvider()).maxLength(), 500);
    // The same configuration, sent again all the same.
    EXPECT_TRUE(QTest::qWaitFor([&] { return sentConfigs().size() == 2; }, 5000));
    EXPECT_TRUE(queue.shown.isEmpty());
}
