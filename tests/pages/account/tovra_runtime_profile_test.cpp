// The runtime profile kept in step with the plan: downloaded from the
// stand-in gateway, checked and applied through the stand-in core, reused
// while fresh, replaced by the cached copy when the download fails, removed
// without a plan; and the user's refresh with its messages.
#include "actions/road_fixture.h"
#include "pages/common/test_page_context.h"
#include "pages/tovra/account/tovra_account_snapshot.h"
#include "pages/tovra/home/connect_control.h"
#include "pages/tovra/account/tovra_session_store.h"
#include "pages/tovra/account/tovra_shell_services.h"
#include "pages/tovra/shell/shell_run_services.h"
#include "pages/tovra/account/tovra_shell_state.h"
#include "pages/tovra/checkout/order_completion.h"
#include "pages/tovra/checkout/payment_web_dialog_state.h"

#include "fake_gateway.h"
#include "gateway/gateway_client.h"
#include "gateway/gateway_device_store.h"
#include "helper/system.h"
#include "helper/windows.h"
#include "l10n/app_localizations.h"
#include "platform/protected_storage/sealed_file_storage.h"
#include "providers/app_state_cells.h"
#include "providers/config_read_cells.h"
#include "database/rules_dao.h"
#include "providers/derived_cells.h"
#include "providers/settings_cells.h"
#include "shell_state_fixture.h"
#include "support/loopback_http_server.h"
#include "support/test_tls.h"
#include "support/wait_until.h"

#include <QDirIterator>
#include <QElapsedTimer>

#include <csignal>

#include <gtest/gtest.h>

using namespace tovra;
using namespace tovra::pages::account;
using namespace tovra::pages::home;
using namespace tovra::pages::shell;
using namespace tovra::test;
using namespace Qt::StringLiterals;
using tovra::fake::FakeAnswer;
using namespace std::chrono_literals;

namespace {

const QByteArray server = "hk-node-7.service.example";
const QByteArray serviceYaml = "mixed-port: 7890\n"
                               "proxies:\n"
                               "  - {name: \"香港 01\", type: ss, server: hk-node-7.service.example, port: 443,"
                               " cipher: aes-256-gcm, password: node-secret-1}\n"
                               "proxy-groups:\n"
                               "  - {name: Proxy, type: select, proxies: [\"香港 01\"]}\n"
                               "rules:\n"
                               "  - MATCH,Proxy\n";
const QString cachedProfileUsed = u"网络波动，已使用上次可用配置"_s;
constexpr qint64 minute = 60'000;
constexpr qint64 hour = 60 * minute;

GatewayAccount activeAccount()
{
    GatewayAccount a;
    a.email = u"a@b.c"_s;
    a.transferEnable = 100;
    a.planName = u"月卡"_s;
    return a;
}

// The road of the core link (stand-in core, cells, profiles 1 "Work" and 5
// "tovra(2)") with a shell state on a stand-in gateway. The runtime
// configuration lives in a holder of the test's home, validated by the
// stand-in core; what it keeps in memory is mirrored into the process-wide
// holder, which the core's set-up reads.
class RuntimeProfileTest : public SetupActionTest {
protected:
    void SetUp() override
    {
        SetupActionTest::SetUp();
        ASSERT_TRUE(gateway.listen());
        GatewaySettings s;
        s.appVersion = u"1.0.0"_s;
        s.fallbackBaseUrl = gateway.baseUrl();
        s.extraCaCertificates = {testTlsCertificate()};
        s.connectTimeout = std::chrono::milliseconds(3000);
        s.receiveTimeout = std::chrono::milliseconds(3000);
        s.maxBytesBody = 256 * 1024;
        client =
            std::make_unique<GatewayClient>(s, devices, std::make_unique<InterimGatewayBaseUrls>(s, clock()), clock());
        sessions = std::make_unique<TovraSessionStore>(prefs.get(), sealed, *client);
        answerDownload(serviceYaml);
    }
    void TearDown() override
    {
        // The shell's work ends on the road before the road goes.
        settleShell(state.get());
        state.reset();
        qunsetenv("TOVRA_FAKE_CORE_VALIDATE");
        qunsetenv("TOVRA_SCM_DIR");
        qunsetenv("TOVRA_ELEVATION");
        globalState().setDialogPresenter(nullptr);
        SetupActionTest::TearDown();
    }
    static GatewayClock clock()
    {
        return [] { return QDateTime::currentMSecsSinceEpoch(); };
    }

    // The core link's road and a mounted shell on it, signed out.
    void road(std::optional<qint64> currentId, QList<CellOverride> extra = {})
    {
        make(currentId, true, {}, std::move(extra));
        runtime = std::make_unique<TovraRuntimeConfig>(
            sealed, [this](QByteArray yaml) { return controller->validateConfigWithData(std::move(yaml)); });
        services = std::make_unique<TovraShellServices>(*client, *sessions, frame::runFrame());
        services->setProfiles(std::make_unique<Profiles>(*this));
        services->setFrameHooks(std::make_unique<Clock>(*this));
        services->setRuntimeProfiles(std::make_unique<RuntimeProfiles>(*this));
        state = std::make_unique<TovraShellState>();
        state->setServices(services.get());
        QObject::connect(state.get(), &TovraShellState::stepStarted, [this](const QString& s) { steps.append(s); });
        // Nothing stored: the start-up ends on the sign-in view.
        state->initState();
        ASSERT_TRUE(waitUntil([this] { return !state->booting(); }));
        cells->set(currentProfileIdProvider(), currentId);
        stops = 0;
        steps.clear();
        queue.shown.clear();
    }

    // The same road with the user signed in (a stored session the start-up
    // takes up, an account with an active plan), once the start-up's own
    // work has settled.
    void signedInRoad(std::optional<qint64> currentId, QList<CellOverride> extra = {})
    {
        gateway.setData("/client/account", R"({"email":"a@b.c","transferEnable":100,"planName":"月卡"})");
        ASSERT_TRUE(sessions->saveSession(session, u"a@b.c"_s));
        road(currentId, std::move(extra));
        ASSERT_TRUE(state->session()->signedIn());
        ASSERT_TRUE(runTask(state->settled(hangGuard)));
        cells->set(currentProfileIdProvider(), currentId);
        queue.shown.clear();
        queue.kinds.clear();
    }

    QCoro::Task<Profile> save(QByteArray bytes, Profile p, std::optional<SubscriptionInfo> info)
    {
        auto saving = runtime->saveTovraRuntimeProfile(std::move(bytes), std::move(p), std::move(info));
        Profile saved = co_await saving;
        tovraRuntimeConfig().setTovraRuntimeConfig(saved.id, *runtime->getTovraRuntimeConfig(saved.id));
        co_return saved;
    }
    QCoro::Task<std::optional<Profile>> restore(Profile p)
    {
        auto restoring = runtime->restoreTovraRuntimeProfileFromCache(std::move(p));
        std::optional<Profile> restored = co_await restoring;
        if (restored)
            tovraRuntimeConfig().setTovraRuntimeConfig(restored->id, *runtime->getTovraRuntimeConfig(restored->id));
        co_return restored;
    }
    // The run's profile control on the road's cells, its stops counted.
    struct Profiles : RunProfileControl {
        explicit Profiles(RuntimeProfileTest& t) : RunProfileControl(*t.cells), t(t) {}
        QCoro::Task<void> stopProxy() override
        {
            ++t.stops;
            return RunProfileControl::stopProxy();
        }
        RuntimeProfileTest& t;
    };
    // The clock, shiftMs ahead.
    struct Clock : FrameHooks {
        explicit Clock(RuntimeProfileTest& t) : t(t) {}
        qint64 nowMs() const override { return QDateTime::currentMSecsSinceEpoch() + t.shiftMs; }
        RuntimeProfileTest& t;
    };
    // The test's own holder, and the process-wide one the core link reads.
    struct RuntimeProfiles : RuntimeProfileStore {
        explicit RuntimeProfiles(RuntimeProfileTest& t) : t(t) {}
        QCoro::Task<Profile> saveRuntimeProfile(QByteArray bytes, Profile p,
                                                std::optional<SubscriptionInfo> info) override
        {
            return t.save(std::move(bytes), std::move(p), std::move(info));
        }
        QCoro::Task<std::optional<Profile>> restoreRuntimeProfile(Profile p) override
        {
            return t.restore(std::move(p));
        }
        bool hasRuntimeConfig(const std::optional<Profile>& p) const override
        {
            return t.runtimeConfigPresent && tovraRuntimeConfig().hasTovraRuntimeConfig(p);
        }
        void clearRuntimeConfig() override
        {
            t.runtime->clearTovraRuntimeConfig();
            tovraRuntimeConfig().clearTovraRuntimeConfig();
        }
        void clearRuntimeCache() override { t.runtime->clearTovraRuntimeCache(); }
        void scrubLegacyProfileFiles() override {}
        RuntimeProfileTest& t;
    };

    void answerDownload(const QByteArray& yaml)
    {
        gateway.setOperationAnswer(
            "/client/config/mihomo",
            FakeAnswer::text(yaml).withHeader("subscription-userinfo", "upload=1; download=2; total=300; expire=0"));
    }
    bool sync(const GatewayAccount& account, bool apply = true, bool autoTestDelay = true, bool force = false,
              bool silent = false)
    {
        return runTask(state->runtimeProfile()->syncRuntimeProfileForAccount(session, account,
                                                                             {.apply = apply,
                                                                              .autoTestDelay = autoTestDelay,
                                                                              .forceRuntimeRefresh = force,
                                                                              .silent = silent}))
            .inPlace;
    }
    std::optional<Profile> current() const { return cells->read(currentProfileProvider()); }
    std::optional<qint64> currentId() const { return cells->read(currentProfileIdProvider()); }
    QString cacheFile() const { return home.filePath(tovraRuntimeCacheFileName); }
    // Restarted: nothing in memory.
    void forgetMemory()
    {
        runtime->clearTovraRuntimeConfig();
        tovraRuntimeConfig().clearTovraRuntimeConfig();
    }

    // The run's TUN control, the helper service checked through `control`
    // (the run's asks the process-wide one).
    struct CheckedTun : RunTunControl {
        CheckedTun(StateContainer& cells, Windows& control) : RunTunControl(cells), control(control) {}
        QCoro::Task<WindowsHelperServiceStatus> ensureHelperServiceReady() override
        {
            return control.ensureHelperServiceReady();
        }
        Windows& control;
    };
    // A helper service on loopback that answers its ping and status.
    struct AnsweringHelper {
        AnsweringHelper()
        {
            server.answer("/ping", {200, "ok"});
            server.answer("/status", {200, R"({"tokenMatched":true})", "application/json"});
        }
        LoopbackHttpServer server;
        HelperClient client{QString(64, u'a'), server.baseUrl(), std::chrono::milliseconds(500)};
    };
    // The helper checks and installation, scaled down.
    static WindowsLimits quickLimits()
    {
        WindowsLimits limits;
        limits.settle = std::chrono::milliseconds(10);
        limits.installPoll = std::chrono::milliseconds(10);
        limits.installPolls = 1;
        return limits;
    }

    fake::FakeGateway gateway{u"g0"_s};
    platform::SealedFileStorage sealed{home.filePath(u"keyring"_s), home.filePath(u"protected"_s)};
    std::unique_ptr<PreferencesStore> prefs = PreferencesStore::open(home.filePath(u"shared_preferences.json"_s));
    GatewayDeviceStore devices{prefs.get(), sealed};
    std::unique_ptr<GatewayClient> client;
    std::unique_ptr<TovraSessionStore> sessions;
    std::unique_ptr<TovraRuntimeConfig> runtime;
    std::unique_ptr<TovraShellServices> services;
    std::unique_ptr<TovraShellState> state;
    GatewaySession session{u"A-1"_s, QDateTime::currentSecsSinceEpoch() + 3600, u"u-1"_s, u"R-1"_s, {}};
    qint64 shiftMs = 0;
    int stops = 0;
    bool runtimeConfigPresent = true;
    QStringList steps;
};

TEST_F(RuntimeProfileTest, ADownloadIsInstalledAppliedAndReusedWhileFresh)
{
    // The user's own profile is current: it needs the runtime profile.
    road(1);
    EXPECT_TRUE(state->runtimeProfile()->runtimeProfileNeedsRefresh());
    ASSERT_TRUE(sync(activeAccount()));
    const std::optional<Profile> installed = current();
    ASSERT_TRUE(installed);
    EXPECT_EQ(installed->label, u"tovra"_s);
    EXPECT_NE(installed->id, 1);
    EXPECT_NE(installed->id, 5);
    EXPECT_EQ(currentId(), installed->id);
    EXPECT_EQ(installed->subscriptionInfo, (SubscriptionInfo{1, 2, 300, 0}));
    ASSERT_EQ(sentConfigs().size(), 1);
    EXPECT_TRUE(methods().contains(u"getConfigFromData"_s)); // the core read it from memory
    EXPECT_TRUE(QFile::exists(cacheFile()));
    EXPECT_EQ(steps.count(u"autoTestNodeDelay"_s), 1);
    EXPECT_FALSE(state->runtimeProfile()->runtimeProfileNeedsRefresh());

    // Fresh and in memory: no download, no apply, the same profile.
    const struct {
        qint64 age;
        int downloads;
    } ages[] = {{0, 1}, {7 * hour + 59 * minute, 1}, {8 * hour, 2}};
    for (const auto& a : ages) {
        SCOPED_TRACE(a.age);
        const int configs = sentConfigs().size();
        shiftMs = a.age;
        EXPECT_EQ(state->runtimeProfile()->runtimeProfileNeedsRefresh(), a.downloads == 2);
        ASSERT_TRUE(sync(activeAccount()));
        EXPECT_EQ(gateway.count("/client/config/mihomo"), a.downloads);
        EXPECT_EQ(sentConfigs().size(), configs + (a.downloads == 2 ? 1 : 0));
        EXPECT_EQ(current()->id, installed->id); // rebuilt on the current runtime profile
    }
    shiftMs = 0;
    // The delay test starts only where the profile is applied and asked for.
    steps.clear();
    sync(activeAccount(), false);
    sync(activeAccount(), true, false);
    EXPECT_EQ(steps.count(u"autoTestNodeDelay"_s), 0);
    runTask(state->runtimeProfile()->syncRuntimeProfileForAccount(session, activeAccount(), {.forceDelayTest = true}));
    EXPECT_EQ(steps.count(u"autoTestNodeDelay(force)"_s), 1);
    EXPECT_TRUE(queue.shown.isEmpty());
}

TEST_F(RuntimeProfileTest, ARestartReusesTheFreshCacheWithoutADownload)
{
    road(std::nullopt);
    ASSERT_TRUE(sync(activeAccount()));
    const qint64 id = current()->id;
    forgetMemory();
    EXPECT_TRUE(state->runtimeProfile()->runtimeProfileNeedsRefresh());
    ASSERT_TRUE(sync(activeAccount()));
    EXPECT_EQ(gateway.count("/client/config/mihomo"), 1);
    EXPECT_EQ(currentId(), id);
    EXPECT_EQ(sentConfigs().size(), 2); // applied again
    EXPECT_FALSE(state->runtimeProfile()->runtimeProfileNeedsRefresh());
}

TEST_F(RuntimeProfileTest, AFailedDownloadFallsBackToTheCachedCopy)
{
    road(std::nullopt);
    ASSERT_TRUE(sync(activeAccount()));
    const qint64 id = current()->id;
    gateway.setOperationAnswer("/client/config/mihomo", FakeAnswer::with(500, R"({"ok":false})"));
    for (const bool silent : {false, true}) {
        SCOPED_TRACE(silent);
        queue.shown.clear();
        forgetMemory();
        const int configs = sentConfigs().size();
        EXPECT_TRUE(sync(activeAccount(), true, true, true, silent));
        EXPECT_EQ(currentId(), id);
        EXPECT_TRUE(tovraRuntimeConfig().hasTovraRuntimeConfig(current()));
        EXPECT_EQ(sentConfigs().size(), configs + 1);
        EXPECT_EQ(queue.shown, silent ? QStringList{} : QStringList{cachedProfileUsed});
    }
    // No cache either: the failure's text, and false.
    QFile::remove(cacheFile());
    queue.shown.clear();
    EXPECT_FALSE(sync(activeAccount(), true, true, true));
    ASSERT_EQ(queue.shown.size(), 1);
    EXPECT_NE(queue.shown[0], cachedProfileUsed);
}

TEST_F(RuntimeProfileTest, AHostileConfigurationIsRefusedAndNothingIsLost)
{
    road(std::nullopt);
    ASSERT_TRUE(sync(activeAccount()));
    const std::optional<Profile> before = current();
    const std::optional<QByteArray> yaml = tovraRuntimeConfig().getTovraRuntimeConfig(before->id);
    // Without the cache the refusal itself is what the user reads.
    QFile::remove(cacheFile());
    const struct {
        const char* name;
        QByteArray body;
        std::optional<QString> message;
    } answers[] = {
        {"malformed", "proxies: [\n  - {name: a\n", tovraNoUsableNodesText},
        {"no nodes", "mixed-port: 7890\nproxies: []\n", tovraNoUsableNodesText},
        {"deeply nested", QByteArray(200'000, '['), tovraNoUsableNodesText},
        {"not UTF-8", "proxies:\n  - name: \xff\xfe\n", std::nullopt},
        {"huge", "proxies:\n  - name: a\n" + QByteArray(1024 * 1024, '#'), std::nullopt},
    };
    for (const auto& a : answers) {
        SCOPED_TRACE(a.name);
        answerDownload(a.body);
        queue.shown.clear();
        const int configs = sentConfigs().size();
        EXPECT_FALSE(sync(activeAccount(), true, true, true));
        ASSERT_EQ(queue.shown.size(), 1);
        EXPECT_FALSE(queue.shown[0].isEmpty());
        if (a.message) {
            EXPECT_EQ(queue.shown[0], *a.message);
        }
        // The runtime profile in use stays as it was.
        EXPECT_EQ(current(), before);
        EXPECT_EQ(tovraRuntimeConfig().getTovraRuntimeConfig(before->id), yaml);
        EXPECT_EQ(sentConfigs().size(), configs);
    }
}

TEST_F(RuntimeProfileTest, WithoutAnActivePlanTheRuntimeProfileIsRemoved)
{
    GatewayAccount expired = activeAccount();
    expired.expiredAt = QDateTime::currentSecsSinceEpoch() - 10;
    for (const bool apply : {true, false}) {
        SCOPED_TRACE(apply);
        gateway.clearLog();
        road(std::nullopt);
        ASSERT_TRUE(sync(activeAccount()));
        const qint64 id = current()->id;
        cells->set(groupsProvider(), QList<Group>{Group{}});
        EXPECT_FALSE(sync(expired, apply));
        EXPECT_FALSE(tovraRuntimeConfig().hasTovraRuntimeConfig(cells->read(profileProvider()(id))));
        EXPECT_FALSE(QFile::exists(cacheFile()));
        EXPECT_TRUE(cells->read(groupsProvider()).isEmpty());
        EXPECT_EQ(stops, apply ? 1 : 0);
        EXPECT_EQ(gateway.count("/client/config/mihomo"), 1);
        state.reset();
        end();
    }
}

TEST_F(RuntimeProfileTest, NoServerOfTheRuntimeProfileLiesInAPlainFile)
{
    road(std::nullopt);
    ASSERT_TRUE(sync(activeAccount()));
    forgetMemory();
    ASSERT_TRUE(runTask(state->runtimeProfile()->restoreRuntimeProfileFromCache(true)));
    saveAccountSnapshot(prefs.get(), activeAccount());
    ASSERT_GE(sentConfigs().size(), 2);
    QDirIterator files(home.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    int seen = 0;
    while (files.hasNext()) {
        const QString path = files.next();
        if (path == recordPath()) // the stand-in core's request log is the test's
            continue;
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
        const QByteArray bytes = f.readAll();
        EXPECT_FALSE(bytes.contains(server)) << path.toStdString();
        EXPECT_FALSE(bytes.contains("node-secret-1")) << path.toStdString();
        ++seen;
    }
    EXPECT_GE(seen, 3); // the cache, the placeholder, the preferences at least
}

// The shell's TUN switch on the run's cells, over the runtime profile in
// memory. The switch checks the helper service on loopback; the set-up then
// asks it through the run's System, which grants TUN when the helper answers
// its ping, and refuses it when the helper is silent and the installation is
// declined. The set-up lets go of the state it decided long before the
// switch's wait ends, and the wait still reads what was decided.
TEST_F(RuntimeProfileTest, TheTunSwitchSaysWhatTheSetUpGranted)
{
    using namespace std::chrono_literals;
    qputenv("TOVRA_ELEVATION", "decline");
    qputenv("TOVRA_SCM_DIR", home.filePath(u"scm"_s).toUtf8()); // no service installed
    AnsweringHelper helper;
    HelperClient& answering = helper.client;
    HelperClient silent(QString(64, u'a'), deadHelper(), 500ms);
    const WindowsLimits limits = quickLimits();
    Windows checked(answering, limits);
    const struct {
        HelperClient* asked;
        bool granted;
        QString said;
    } cases[] = {{&answering, true, u"TUN 已开启"_s}, {&silent, false, u"TUN 已提交，后台正在启动"_s}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.said.toStdString());
        Windows installer(*c.asked, limits);
        System setUp(*c.asked, installer);
        road(std::nullopt, {CellOverride::value(systemProvider(), &setUp)});
        ASSERT_TRUE(sync(activeAccount()));
        services->tunWaitLimit = 2500ms;
        services->setTun(std::make_unique<CheckedTun>(*cells, checked));
        queue.shown.clear();

        runTask(state->tun()->switchTun(true));
        EXPECT_EQ(queue.shown, (QStringList{u"正在检查 TUN 后台服务..."_s, u"正在开启 TUN..."_s, c.said}));
        // A declined installation may still be ending.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !sent("updateConfig").isEmpty(); }, 20000));
        const QList<Json> updates = sent("updateConfig");
        ASSERT_EQ(updates.size(), 1);
        EXPECT_EQ(updates[0]["tun"]["enable"], c.granted);
        EXPECT_EQ(cells->read(realTunEnableProvider()), c.granted);
        state.reset();
        services.reset();
        end();
    }
}

// A signed-in user with a plan switches TUN on while the service's
// configuration is not in memory (a restart): the switch gets it, from the
// fresh cache or else from the service, without handing it to the core or
// saying anything about it, and TUN comes on.
TEST_F(RuntimeProfileTest, TheTunSwitchOfAUserWithAPlanFetchesTheConfigurationItNeeds)
{
    AnsweringHelper helper;
    Windows checked(helper.client, quickLimits());
    System setUp(helper.client, checked);
    const struct {
        const char* name;
        bool cacheKept;
        int downloads;
    } cases[] = {{"the fresh cache", true, 1}, {"a download", false, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        gateway.clearLog();
        // The runtime profile 5 current, as the start-up left it.
        signedInRoad(5, {CellOverride::value(systemProvider(), &setUp)});
        ASSERT_TRUE(isTovraRuntimeProfile(current()));
        forgetMemory();
        if (!c.cacheKept) {
            ASSERT_TRUE(QFile::remove(cacheFile()));
        }
        services->setTun(std::make_unique<CheckedTun>(*cells, checked));
        const int configs = sentConfigs().size();

        runTask(state->tun()->switchTun(true));
        EXPECT_EQ(queue.shown, (QStringList{u"正在检查 TUN 后台服务..."_s, u"正在开启 TUN..."_s, u"TUN 已开启"_s}));
        EXPECT_TRUE(tovraRuntimeConfig().hasTovraRuntimeConfig(current()));
        EXPECT_EQ(gateway.count("/client/config/mihomo"), c.downloads);
        EXPECT_EQ(sentConfigs().size(), configs) << "the configuration went to the core before TUN did";
        ASSERT_TRUE(QTest::qWaitFor([&] { return !sent("updateConfig").isEmpty(); }, 20000));
        EXPECT_EQ(sent("updateConfig").back()["tun"]["enable"], true);
        state.reset();
        services.reset();
        end();
        QFile::remove(cacheFile());
        ASSERT_TRUE(sessions->clear());
    }
}

// Without a plan, what was read for the runtime profile is let go: its core
// configuration is built again (now without the service's), and its set-up
// state is read again from the database.
TEST_F(RuntimeProfileTest, TheNoPlanClearReadsTheRuntimeProfilesConfigurationAndSetUpAnew)
{
    road(std::nullopt);
    ASSERT_TRUE(sync(activeAccount()));
    const qint64 id = current()->id;
    QObject watching;
    cells->listen(clashConfigProvider()(id), &watching, [](const AsyncValue<ClashConfig>&) {});
    cells->listen(setupStateProvider()(id), &watching, [](const AsyncValue<SetupState>&) {});
    const auto config = [&] { return cells->read(clashConfigProvider()(id)).value; };
    const auto addedRules = [&]() -> std::optional<QList<Rule>> {
        const std::optional<SetupState> setUp = cells->read(setupStateProvider()(id)).value;
        return setUp ? std::optional(setUp->addedRules) : std::nullopt;
    };
    ASSERT_TRUE(waitUntil([&] { return config() && *config() != ClashConfig{}; }));
    ASSERT_TRUE(waitUntil([&] { return addedRules().has_value(); }));
    const qsizetype rulesBefore = addedRules()->size();
    // A rule stored since the set-up state was read.
    runTask(db->rulesDao().putGlobalRule(Rule::parse(u"DOMAIN-SUFFIX,example.org,DIRECT"_s)));

    GatewayAccount expired = activeAccount();
    expired.expiredAt = QDateTime::currentSecsSinceEpoch() - 10;
    EXPECT_FALSE(sync(expired, false));
    EXPECT_TRUE(waitUntil([&] { return config() == ClashConfig{}; }));
    EXPECT_TRUE(waitUntil([&] { return addedRules() && addedRules()->size() == rulesBefore + 1; }));
}

TEST_F(RuntimeProfileTest, APaymentIsConfirmedWhileTheCoreIsGoneAndTheNewPlanReachesItWhenItIsBack)
{
    // A request waits for a core to connect far longer than this test does.
    serviceLimits.gate = std::chrono::hours(1);
    ASSERT_TRUE(sessions->saveSession(session, u"a@b.c"_s));
    gateway.setData("/client/account", R"({"email":"a@b.c","transferEnable":100,"planName":"月卡"})");
    road(std::nullopt);
    ASSERT_TRUE(state->session()->current());
    ASSERT_TRUE(runTask(state->settled(hangGuard)));
    const int configs = sentConfigs().size();

    // The core goes, as the helper service's stop in the diagnostics ends
    // it; starting the service again starts no core.
    cue({{"signal", SIGTERM}});
    ASSERT_TRUE(waitUntil([&] { return !controller->isCompleted(); }));

    // The service has the order paid: the user's check confirms it, with
    // no core to take the new plan's configuration.
    gateway.setData("/client/store/orders", R"({"orders":[{"tradeNo":"T-1","status":"1","paidAt":1750000000}]})");
    pages::checkout::OrderCompletion completion;
    completion.setShellState(state.get());
    GatewayOrder order;
    order.tradeNo = u"T-1"_s;
    pages::checkout::PaymentWebDialogState payment(
        order, u"https://pay.example/T-1"_s, [&] { return completion.syncOrderCompletion(u"T-1"_s); }, false);
    payment.checkStatus(true);
    ASSERT_TRUE(waitUntil([&] { return payment.completed(); })) << payment.statusText().toStdString();
    EXPECT_EQ(completion.completionText(), u"支付完成，套餐信息已刷新"_s);

    // The core back (its cue read anew, without the stop): the plan's
    // configuration reaches it.
    QFile::remove(cuePath());
    runTask(controller->preload());
    ASSERT_TRUE(runTask(state->settled(hangGuard)));
    EXPECT_EQ(sentConfigs().size(), configs + 1);
}

TEST_F(RuntimeProfileTest, ACoreThatRefusesTheConfigurationIsQuotedAndNothingPassesForKept)
{
    // The core's reason reads like a gateway's lost session: it is the
    // core's, the user stays signed in, and only a profile the core runs
    // counts as kept.
    qputenv("TOVRA_FAKE_CORE_VALIDATE", "token expired");
    const auto failure = platform::MessageKind::failure;
    const struct {
        std::optional<qint64> current;
        QStringList said;
    } cases[] = {
        {std::nullopt, {u"token expired"_s, u"节点更新失败，请稍后重试。"_s}},
        {1, {u"token expired"_s}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.current.value_or(-1));
        signedInRoad(c.current);
        EXPECT_FALSE(runTask(state->session()->refreshProfileForHome()));
        EXPECT_EQ(queue.shown, c.said);
        EXPECT_EQ(queue.kinds, QList<platform::MessageKind>(c.said.size(), failure));
        EXPECT_TRUE(state->session()->signedIn());
        EXPECT_EQ(currentId(), c.current);
        state.reset();
        services.reset();
        end();
        QFile::remove(cacheFile());
        ASSERT_TRUE(sessions->clear());
    }
}

TEST_F(RuntimeProfileTest, ACoreThatNeverGivesItsVerdictLeavesItToTheLocalCheckAndTheConnectGoesOn)
{
    // The verdict's bound, scaled down; the core would answer after 200 s.
    requestLimits.validateConfig = 1500ms;
    qputenv("TOVRA_FAKE_CORE_DELAYS", R"({"validateConfigFromData": 200000})");
    signedInRoad(std::nullopt);
    cells->set(initProvider(), true); // the start-up has ended
    // The home page's connect, pressed while no nodes are shown: the
    // nodes are refreshed first.
    ConnectControl::Hooks hooks;
    hooks.refreshProfile = [this] { return state->session()->refreshProfileForHome(); };
    hooks.changeStatus = [this](bool on) {
        return on ? services->profiles()->startProxy() : services->profiles()->stopProxy();
    };
    TestPageContext page;
    ConnectControl control(cells.get(), hooks);
    page.adopt(control);
    QElapsedTimer took;
    took.start();
    runTask(control.handleConnectPressed(true, false));
    EXPECT_LT(took.elapsed(), 60'000);
    // The service's configuration passed the client's own check: stored,
    // current and running.
    ASSERT_TRUE(isTovraRuntimeProfile(current()));
    EXPECT_TRUE(tovraRuntimeConfig().hasTovraRuntimeConfig(current()));
    EXPECT_TRUE(cells->read(isStartProvider())) << queue.shown.join(u" | "_s).toStdString();
    EXPECT_EQ(queue.shown.value(0), connect_texts::refreshingNodes);
}

// The user's refresh, on the shell's own fixture.
class RefreshProfileTest : public ShellStateFixture {
protected:
    void SetUp() override
    {
        ShellStateFixture::SetUp();
        AppLocalizations::load(Locale{u"en"_s, {}, QString()});
        globalState().setDialogPresenter(&dialogs);
    }
    void TearDown() override
    {
        globalState().setDialogPresenter(nullptr);
        ShellStateFixture::TearDown();
    }
    void signIn()
    {
        answerAccount();
        storeSession(3600);
        startAndBoot();
        ASSERT_TRUE(waitUntil([this] { return state->accountState()->current().has_value(); }));
        waitUntil([] { return false; }, std::chrono::milliseconds(50));
        toasts.shown.clear();
        steps.clear();
    }
    FakeDialogPresenter dialogs;
};

TEST_F(RefreshProfileTest, TheRefreshReportsWhatItFound)
{
    // Signed out: nothing.
    EXPECT_FALSE(runTask(state->session()->refreshProfile()));

    signIn();
    // A fresh runtime profile and an active plan: true, quietly.
    EXPECT_TRUE(runTask(state->session()->refreshProfile(false)));
    EXPECT_TRUE(toasts.shown.isEmpty());
    EXPECT_TRUE(steps.contains(u"loadOrders"_s) && steps.contains(u"loadInviteRecords"_s));

    // No plan: the modal message, and the runtime profile is let go.
    gateway(0).setData("/client/account", R"({"email":"acc@b.c"})");
    gateway(0).setData("/client/subscription", R"({"transferEnable":0})");
    outside.clear();
    EXPECT_FALSE(runTask(state->session()->refreshProfile()));
    ASSERT_EQ(dialogs.shown.size(), 1);
    EXPECT_EQ(dialogs.shown[0].title, u"暂无套餐"_s);
    EXPECT_EQ(dialogs.shown[0].body, u"请先购买套餐，购买成功后再更新节点配置。"_s);
    EXPECT_TRUE(outside.contains(u"stopProxy"_s));
    EXPECT_FALSE(runTask(state->session()->refreshProfile(true, true)));
    EXPECT_EQ(dialogs.shown.size(), 1);

    // An active plan whose download cannot be installed: the current
    // configuration is kept.
    answerAccount();
    current->lastUpdateDate = QDateTime::fromMSecsSinceEpoch(nowMs - 9 * 3'600'000);
    toasts.shown.clear();
    EXPECT_FALSE(runTask(state->session()->refreshProfile()));
    EXPECT_EQ(toasts.shown.last(), u"网络波动，已保留当前可用配置"_s);
    runtimeConfigPresent = false;
    EXPECT_FALSE(runTask(state->session()->refreshProfile()));
    EXPECT_EQ(toasts.shown.last(), u"节点更新失败，请稍后重试。"_s);
    EXPECT_TRUE(state->session()->signedIn());
}

TEST_F(RefreshProfileTest, ALostSessionSignsOutUnlessSilent)
{
    signIn();
    gateway(0).setOperationAnswer("/client/account", refusal(401, "AUTH_EXPIRED", "refresh token expired"));
    gateway(0).setOperationAnswer("/client/auth/refresh", refusal(401, "INVALID_REFRESH_TOKEN"));
    EXPECT_FALSE(runTask(state->session()->refreshProfile(true, true)));
    EXPECT_TRUE(state->session()->signedIn());
    EXPECT_TRUE(toasts.shown.isEmpty());
    EXPECT_TRUE(dialogs.shown.isEmpty());

    outside.clear();
    EXPECT_FALSE(runTask(state->session()->refreshProfile()));
    EXPECT_FALSE(state->session()->signedIn());
    EXPECT_TRUE(outside.contains(u"stopProxy"_s));
    ASSERT_EQ(dialogs.shown.size(), 1);
    EXPECT_EQ(dialogs.shown[0].title, u"登录已失效"_s);
    EXPECT_EQ(dialogs.shown[0].body, u"请重新登录后继续使用。"_s);
}

TEST_F(RefreshProfileTest, OtherFailuresAreShownAsTheirTexts)
{
    signIn();
    gateway(0).setOperationAnswer("/client/account", FakeAnswer::closing());
    EXPECT_FALSE(runTask(state->session()->refreshProfile()));
    ASSERT_EQ(toasts.shown.size(), 1);
    EXPECT_TRUE(dialogs.shown.isEmpty());

    // Expired, and the refresh refused whatever the account's own error
    // says: that session can never work again, so the user is signed out.
    gateway(0).setOperationAnswer("/client/account", refusal(401, "AUTH_EXPIRED"));
    gateway(0).setOperationAnswer("/client/auth/refresh", refusal(401, "INVALID_REFRESH_TOKEN"));
    EXPECT_FALSE(runTask(state->session()->refreshProfile()));
    ASSERT_EQ(dialogs.shown.size(), 1);
    EXPECT_EQ(dialogs.shown[0].title, u"登录已失效"_s);
    EXPECT_FALSE(state->session()->signedIn());
    EXPECT_EQ(toasts.shown.size(), 1);
}

} // namespace
