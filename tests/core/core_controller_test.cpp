#include "core_fixture.h"

#include "support/log_capture.h"

#include <QDir>
#include <QElapsedTimer>

using namespace tovra;
using namespace tovra::test;
using namespace std::chrono_literals;

namespace {

using CoreControllerTest = CoreFixture;

// Short enough for a silent core to be tested quickly. The delay floor stays above a 100 ms test
// plus its extra 100 ms, so that the floor is what decides.
CoreRequestLimits shortRequestLimits()
{
    CoreRequestLimits l;
    l.setupConfig = 300ms;
    l.updateConfig = 300ms;
    l.initClash = 300ms;
    l.delayFloor = 300ms;
    l.delayExtra = 100ms;
    return l;
}

TEST(CoreRequestLimits, delayTestsWaitTheLargerOfTheLimitPlusOneSecondAndSixSeconds)
{
    struct Case {
        int timeoutMs;
        std::chrono::milliseconds expected;
    };
    // A 3000 ms test would need 4000 ms, so the floor of 6000 applies. At 5000 both sides give
    // 6000, and 5001 is the first value where the added second wins.
    for (const auto& c : {Case{3000, 6000ms}, Case{10000, 11000ms}, Case{5000, 6000ms}, Case{5001, 6001ms}}) {
        EXPECT_EQ(CoreController::delayLimit(c.timeoutMs, CoreRequestLimits{}), c.expected) << c.timeoutMs;
    }
}

TEST_F(CoreControllerTest, everyRequestReadsThePlausibleAnswersOfTheCore)
{
    auto& core = makeService();
    CoreController controller(core);
    ASSERT_EQ(runTask(controller.preload()), QString());

    // Geodata: the missing files are copied before "initClash"; an existing
    // one stays as it is.
    QFile existing(home.filePath(u"GEOIP.dat"_qs));
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    existing.write("mine");
    existing.close();
    EXPECT_TRUE(runTask(controller.init(10)));
    for (const auto& name : CoreController::geoFileNames)
        EXPECT_TRUE(QFile::exists(home.filePath(name))) << name.toStdString();
    QFile kept(home.filePath(u"GEOIP.dat"_qs));
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), "mine");
    // Being first in the record shows that neither preload() nor the copying of files put a
    // request ahead of it.
    const Json init = Json::parse(recordedRequests().first().toStdString());
    EXPECT_EQ(init["method"], "initClash");
    // The data field is itself JSON text inside the JSON request, so it is parsed a second time.
    EXPECT_EQ(Json::parse(init["data"].get<std::string>()),
              Json({{"home-dir", home.path().toStdString()}, {"version", 10}}));

    EXPECT_TRUE(runTask(controller.isInit()));
    const auto groups = runTask(controller.getProxiesGroups(u"https://t"_qs, {}, {}, ProxiesSortType::name));
    // An assertion, because the lines below index into the list.
    ASSERT_EQ(groups.size(), 3);
    EXPECT_EQ(groups[1].name, u"Proxy"_qs);
    QStringList members;
    for (const auto& p : groups[1].all)
        members.append(p.name);
    EXPECT_EQ(members, (QStringList{u"DIRECT"_qs, u"auto"_qs, u"node-a"_qs, u"node-b"_qs}));

    const Json config = runTask(controller.getConfig(u"42"_qs));
    EXPECT_EQ(config["rules"], Json::array({"MATCH,DIRECT"}));
    // The rules must be under "rules" alone, with no second copy under "rule".
    EXPECT_FALSE(config.contains("rule"));
    QFile accepted(home.filePath(u"accepted.yaml"_qs));
    ASSERT_TRUE(accepted.open(QIODevice::WriteOnly));
    accepted.write("proxies: []\n");
    accepted.close();
    // An empty string means accepted, and an error comes back as its text. No answer at all is a
    // third result, nullopt, which the silent core test checks.
    EXPECT_EQ(runTask(controller.validateConfig(accepted.fileName())), QString());
    EXPECT_EQ(runTask(controller.validateConfig(u"/x.yaml"_qs)), u"configuration error: cannot open /x.yaml"_qs);
    EXPECT_EQ(runTask(controller.setupConfig(u"mixed-port: 7890\n"_qs, SetupParams{})), QString());
    EXPECT_EQ(runTask(controller.updateConfig(UpdateParams{})), QString());
    EXPECT_EQ(runTask(controller.getDelay(u"https://t"_qs, u"node-a"_qs, 3000)),
              (Delay{u"node-a"_qs, u"https://t"_qs, 42}));
    EXPECT_EQ(runTask(controller.getTraffic(true)), (Traffic{100, 200}));
    EXPECT_EQ(runTask(controller.getExternalProviders()).size(), 1);
    EXPECT_EQ(runTask(controller.getExternalProvider(u"sub"_qs))->name, u"sub"_qs);
    EXPECT_EQ(runTask(controller.getMemory()), 1048576);
    EXPECT_TRUE(runTask(controller.startListener()));
}

// A configuration of megabytes is written out off the UI thread; a request
// issued after it still reaches the core after it.
TEST_F(CoreControllerTest, aLargeConfigurationKeepsItsPlaceAmongTheRequests)
{
    auto& core = makeService();
    CoreController controller(core);
    ASSERT_EQ(runTask(controller.preload()), QString());
    QString config = u"mixed-port: 7890\nrules:\n"_qs;
    // The quotes, the backslash and the accented letter make the writer escape and encode on each
    // line, so the final comparison covers more than plain letters.
    while (config.size() < 3 * 1024 * 1024)
        config += u"  - DOMAIN-SUFFIX,\"quoted\\\u00e9.example\",DIRECT\n"_qs;
    // Both requests are started before either is awaited. The small one is then awaited first,
    // which would let it overtake if the order were not kept.
    auto setup = controller.setupConfig(config, SetupParams{});
    auto traffic = controller.getTraffic(true);
    EXPECT_EQ(runTask(std::move(traffic)), (Traffic{100, 200}));
    EXPECT_EQ(runTask(std::move(setup)), QString());

    QStringList methods;
    Json sentSetup;
    for (const QString& line : recordedRequests()) {
        const Json request = Json::parse(line.toStdString());
        methods.append(QString::fromStdString(request["method"].get<std::string>()));
        if (request["method"] == "setupConfig")
            sentSetup = Json::parse(request["data"].get<std::string>());
    }
    EXPECT_LT(methods.indexOf(u"setupConfig"_qs), methods.indexOf(u"getTraffic"_qs))
        << methods.join(u' ').toStdString();
    // The text must survive two layers of JSON, the data string and the request around it.
    EXPECT_EQ(QString::fromStdString(sentSetup["config"].get<std::string>()), config);
}

TEST_F(CoreControllerTest, aSilentCoreGivesEachRequestItsDefault)
{
    qputenv("TOVRA_FAKE_CORE_SCENARIO", "silent");
    auto limits = shortLimits();
    limits.reply = 300ms;
    auto& core = makeService(limits);
    CoreController controller(core, shortRequestLimits());
    ASSERT_EQ(runTask(controller.preload()), QString());
    QElapsedTimer timer;
    timer.start();
    EXPECT_EQ(runTask(controller.getDelay(u"https://t"_qs, u"node-a"_qs, 100)),
              (Delay{u"node-a"_qs, u"https://t"_qs, -1}));
    // The test's 100 ms plus the extra 100 would end at 200, below the floor of 300. The bound of
    // 280 leaves 20 ms of play for the timers.
    EXPECT_GE(timer.elapsed(), 280); // the floor, not the test's own limit
    EXPECT_EQ(runTask(controller.setupConfig(u"x"_qs, SetupParams{})), CoreController::setupTimeoutText);
    EXPECT_EQ(runTask(controller.updateConfig(UpdateParams{})), CoreController::updateTimeoutText);
    EXPECT_FALSE(runTask(controller.init(10)));
    EXPECT_EQ(runTask(controller.validateConfig(u"/x"_qs)), std::nullopt) << "no answer is not acceptance";
    EXPECT_THROW(runTask(controller.getConfig(u"1"_qs)), CoreConfigError) << "no answer is not an empty configuration";
}

// A configuration that got no reply because the core went (the helper
// service stopped under it, say) says so; it did not time out. Nor did one
// issued while no core is connected to take it.
TEST_F(CoreControllerTest, aConfigurationWhoseCoreWentSaysTheLinkDroppedNotATimeOut)
{
    struct Case {
        const char* method;
        std::function<QCoro::Task<QString>(CoreController&)> send;
    };
    const Case cases[] = {
        {"setupConfig", [](CoreController& c) { return c.setupConfig(u"x"_qs, SetupParams{}); }},
        {"updateConfig", [](CoreController& c) { return c.updateConfig(UpdateParams{}); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.method);
        qputenv("TOVRA_FAKE_CORE_SCENARIO", "crash");
        // Names the request on which the core exits, so in each round the link drops while that
        // same request is waiting for its reply.
        qputenv("TOVRA_FAKE_CORE_EXIT_ON", c.method);
        auto limits = shortLimits();
        limits.gate = 300ms;
        auto& core = makeService(limits);
        // Limits far beyond the drop: only the drop ends the request.
        CoreRequestLimits requestLimits;
        requestLimits.setupConfig = 60s;
        requestLimits.updateConfig = 60s;
        CoreController controller(core, requestLimits);
        ASSERT_EQ(runTask(controller.preload()), QString());
        EXPECT_EQ(runTask(c.send(controller)), CoreController::linkDroppedText);
        // Confirms that the link is down before the second send, which would otherwise repeat the
        // first case.
        ASSERT_FALSE(core.isCompleted());
        EXPECT_EQ(runTask(c.send(controller)), CoreController::linkDroppedText) << "no core to take it";
        // The service is taken down within the round, since the next one makes its own with a
        // different exit method.
        runTask(core.destroy());
    }
    // The environment belongs to the whole process, so a value left here would reach the tests
    // that run later.
    qunsetenv("TOVRA_FAKE_CORE_EXIT_ON");
}

TEST_F(CoreControllerTest, aReplyOfTheWrongTypeEndsTheRequestAtOnce)
{
    qputenv("TOVRA_FAKE_CORE_SCENARIO", "wrong");
    auto& core = makeService();
    CoreController controller(core);
    ASSERT_EQ(runTask(controller.preload()), QString());
    // Has to exist before the requests, or the line counted below would be missed.
    LogCapture log;
    QElapsedTimer timer;
    timer.start();
    EXPECT_FALSE(runTask(controller.startListener()));
    EXPECT_EQ(runTask(controller.changeProxy(ChangeProxyParams{})), QString());
    // Shows that the mistyped replies ended both requests, not a time limit running out.
    EXPECT_LT(timer.elapsed(), 2000);
    EXPECT_EQ(log.count(u"Core reply to startListener is not a boolean"_qs), 1);
}

TEST_F(CoreControllerTest, aConfigurationErrorOfTheCoreIsThrownWithItsMessage)
{
    auto& core = makeService();
    CoreController controller(core);
    QuorTestPeer peer(core.transport().pipeName());
    // The controller was not preloaded here, so the test itself waits for the link before asking.
    ASSERT_TRUE(runTask(core.transport().waitConnected(5s)));
    std::exception_ptr error;
    bool done = false;
    // The pointers are passed as parameters because a coroutine keeps its parameters in its own
    // frame, while captures would die with the temporary lambda. The request cannot go through
    // runTask, as this same thread has to read it and send the reply.
    auto ask = [](CoreController* c, std::exception_ptr* e, bool* d) -> QCoro::Task<void> {
        try {
            co_await c->getConfigFromData("bad");
        } catch (...) {
            *e = std::current_exception();
        }
        *d = true;
    }(&controller, &error, &done);
    // The id in this message is needed to address the replies, and the optional is dereferenced
    // next.
    const auto request = peer.readMessage();
    ASSERT_TRUE(request);
    const Json sent = Json::parse(*request);
    // An unknown id and a reply without id change nothing; then the answer.
    peer.sendMessage(Json({{"method", "getConfigFromData"}, {"data", "x"}, {"id", "nope"}}).dump());
    peer.sendMessage(Json({{"method", "getConfigFromData"}, {"data", "x"}}).dump());
    peer.sendMessage(
        Json({{"method", "getConfigFromData"}, {"data", "bad config"}, {"id", sent["id"]}, {"code", -1}}).dump());
    // A second reply with the same id, this time a success, arrives after the error has answered
    // the request and must not replace it.
    peer.sendMessage(Json({{"method", "getConfigFromData"}, {"data", {}}, {"id", sent["id"]}, {"code", 0}}).dump());
    ASSERT_TRUE(waitUntil([&] { return done; }));
    // Rethrowing a null exception pointer is undefined, so the test stops here if the request
    // ended without an error.
    ASSERT_TRUE(error);
    try {
        std::rethrow_exception(error);
    } catch (const CoreConfigError& e) {
        EXPECT_EQ(e.message(), u"bad config"_qs);
    }
}

} // namespace
