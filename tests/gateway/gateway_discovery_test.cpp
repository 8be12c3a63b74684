/*
 * Drives gateway discovery over loopback: manifests arrive over HTTPS or DNS TXT, the instances
 * they name are probed together with the fallback, and the quickest healthy one is kept in memory
 * and in the preferences while unhealthy ones cool down. Preferences and request logs last for a
 * whole test, so rounds that need a fresh start clear them first. Probes and fetches can outlast
 * the look-up that started them, which is why several tests wait for isIdle() before reading
 * results. Cool-downs and probe intervals are tested by moving advanceMs, not by waiting.
 */
#include "discovery_fixture.h"

#include "support/loopback_http_server.h"

#include <QElapsedTimer>

using namespace Qt::StringLiterals;

namespace tovra::test {
namespace {

using fake::FakeAnswer;
using fake::ManifestForm;

// These are the plain names. A discovery with manifests also stores the choice, its time and the
// manifest URL under the name plus "." and its scope, and the last probe time under the scoped
// name only.
const QString baseUrlKey = u"gateway_base_url"_s;
const QString updatedAtKey = u"gateway_base_url_updated_at"_s;
const QString manifestUrlKey = u"gateway_manifest_url"_s;
const QString lastProbeKey = u"gateway_last_probe_at"_s;

class GatewayDiscoveryTest : public DiscoveryFixture {
protected:
    // Meant for discoveries that have manifests: with an empty scope this would leave a trailing
    // ".", where stored() falls back to the plain key.
    QString scoped(const GatewayDiscovery& d, const QString& key) { return key + u'.' + d.cacheScope(); }
};

TEST_F(GatewayDiscoveryTest, TheStoredChoiceIsUsedAtOnceOrSkipped)
{
    startDiscoveryGateways(3);
    gateway(0).serveManifest("/m.json", manifestNaming({1, 2}));
    // A usable stored choice is returned at once and refreshed in the background. Its age only
    // decides how: at 10 minutes the refresh is a normal one, at 31 minutes it is forced. A choice
    // that is cooling down or retired is passed over, and the look-up waits for discovery instead.
    const struct {
        const char* name;
        qint64 ageMs; // -1: stored with time 0
        bool coolingDown;
        bool retired;
        bool used;
        bool forcedWarmUp;
    } cases[] = {
        {"10 minutes old", 600'000, false, false, true, false},
        {"31 minutes old", 31 * 60'000, false, false, true, true},
        {"time 0", -1, false, false, true, true},
        {"cooling down", 60'000, true, false, false, false},
        {"retired", 60'000, false, true, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        GatewaySettings s = discoverySettings({manifestUrl("/m.json")});
        // The retired entry ends in "/" and the stored choice does not; the two must still match.
        if (c.retired)
            s.retiredBaseUrls = {gateway(1).baseUrl() + u"/"_s};
        GatewayDiscovery& d = makeDiscovery(s);
        // The previous round left a choice behind, and this round has to start from the one stored
        // below.
        for (const QString& key : prefs->keys())
            if (key.startsWith(u"gateway_"_s))
                prefs->remove(key);
        clearLogs();
        // clock() returns the time function, and the second pair of parentheses calls it.
        const qint64 now = clock()();
        prefs->setString(scoped(d, baseUrlKey), gateway(1).baseUrl());
        // An age of -1 is only a marker for storing 0. That time makes the choice count as old,
        // not as missing: it is still used, and the refresh is forced.
        prefs->setInt(scoped(d, updatedAtKey), c.ageMs < 0 ? 0 : now - c.ageMs);
        if (c.coolingDown)
            d.markGatewayFailure(gateway(1).baseUrl());

        const QString chosen = runTask(d.resolveBaseUrl(false));
        if (c.used) {
            EXPECT_EQ(chosen, gateway(1).baseUrl());
            EXPECT_EQ(gateway(0).requests().size(), 0); // chosen before anything was fetched
        } else {
            EXPECT_EQ(chosen, gateway(2).baseUrl());
            // The manifest names instance 1 as well, so a count of 0 shows that it was dropped
            // before probing and did not merely lose.
            EXPECT_EQ(probes(1), 0);
            EXPECT_EQ(stored(d, baseUrlKey), gateway(2).baseUrl());
            EXPECT_EQ(prefs->getString(baseUrlKey), gateway(2).baseUrl());
        }
        // For a used choice the warm-up runs on after the look-up has returned, so its fetch and
        // its probe time are complete only once the discovery is idle.
        ASSERT_TRUE(QTest::qWaitFor([&] { return d.isIdle(); }, 10'000));
        ASSERT_EQ(gateway(0).count("/m.json"), 1);
        const auto fetch = firstTo(0, "/m.json");
        if (c.forcedWarmUp) {
            // A forced fetch puts the current time into the query so that no cache on the way can
            // answer it. The value must lie between the start of the round and now; a missing one
            // reads as 0 and fails the first check.
            const qint64 busted = fetch.query("_").value_or("0").toLongLong();
            EXPECT_GE(busted, now);
            EXPECT_LE(busted, clock()());
            EXPECT_EQ(fetch.header("cache-control"), "no-cache");
            EXPECT_EQ(fetch.header("pragma"), "no-cache");
        } else {
            EXPECT_FALSE(fetch.query("_"));
            EXPECT_FALSE(fetch.header("cache-control"));
        }
        if (c.used) {
            EXPECT_GE(prefs->getInt(scoped(d, lastProbeKey)).value_or(0), now); // a warm-up ran
            EXPECT_EQ(probes(1) + probes(2), 2);
        }
    }
}

TEST_F(GatewayDiscoveryTest, ManifestsOverHttpsAndDnsTxt)
{
    startDiscoveryGateways(4);
    LoopbackHttpServer plain; // a plain-HTTP manifest: never asked
    plain.answer("/m.json", {200, manifestNaming({3}), "application/json"});

    // Over HTTPS as base64 with line breaks: instance 1 with a trailing "/",
    // and a plain-HTTP base URL that is no candidate.
    const QByteArray first =
        R"({"gateways":[")" + gateway(1).baseUrl().toUtf8() + R"(/","http://127.0.0.1:1"],"api":[5]})";
    gateway(0).serveManifest("/m.b64", first, ManifestForm::base64);
    // Through DNS: the first resolver fails, the second answers with a CNAME
    // entry (type 5, naming instance 3: ignored) and an entry without a type
    // whose base64 is split into two quoted chunks (naming instance 2).
    gateway(0).setAnswer("/dns-query", FakeAnswer::with(500, "{}"));
    const std::string b64 = manifestNaming({2}).toBase64().toStdString();
    // The cut at 21 is no multiple of 4, so the first chunk is not whole base64 by itself: the
    // chunks must be joined before decoding, without the quotes and the blank between them.
    const std::string chunks = "\"" + b64.substr(0, 21) + "\" \"" + b64.substr(21) + "\"";
    const std::string cname = "\"" + manifestNaming({3}).toBase64().toStdString() + "\"";
    gateway(0).setDnsTxtAnswer("_gw.test", QByteArray::fromStdString(nlohmann::json{
                                               {"Status", 0},
                                               {"Answer",
                                                {{{"name", "_gw.test"}, {"type", 5}, {"data", cname}},
                                                 {{"name", "_gw.test"},
                                                  {"data", chunks}}}}}.dump()));

    GatewayDiscovery& d =
        makeDiscovery(discoverySettings({plain.url(u"/m.json"_s), manifestUrl("/m.b64"), u"dns-txt://_gw.test"_s}));
    const QString chosen = runTask(d.resolveBaseUrl(true));
    // Both instances are healthy and answer without delay, so either may win. The probe counts
    // below show that each source gave its candidate.
    EXPECT_TRUE(chosen == gateway(1).baseUrl() || chosen == gateway(2).baseUrl()) << chosen.toStdString();
    EXPECT_EQ(plain.requests().size(), 0);
    // The trailing "/" in the manifest must not make a second candidate of instance 1.
    EXPECT_EQ(probes(1), 1);
    EXPECT_EQ(probes(2), 1);
    EXPECT_EQ(probes(3), 0);
    // Of the three sources it is the HTTPS manifest that gets recorded, neither the plain-HTTP one
    // listed before it nor the DNS name after it.
    EXPECT_EQ(stored(d, manifestUrlKey), manifestUrl("/m.b64"));

    // One request per resolver: the one that failed is not asked again.
    ASSERT_EQ(gateway(0).count("/dns-query"), 1);
    ASSERT_EQ(gateway(0).count("/resolve"), 1);
    for (const auto& entry : gateway(0).requests())
        if (entry.path() == "/resolve" || entry.path() == "/dns-query") {
            EXPECT_EQ(entry.query("name"), "_gw.test");
            EXPECT_EQ(entry.query("type"), "TXT");
            EXPECT_EQ(entry.header("accept"), "application/dns-json");
        }
}

TEST_F(GatewayDiscoveryTest, HostileManifestsAndResolversAreLeftOut)
{
    startDiscoveryGateways(2);
    // Leading blanks are valid JSON, so without a size limit this would parse and name instance 1.
    // That no probe reaches instance 1 shows the body was refused for its size.
    gateway(0).serveManifest("/huge.json", QByteArray(300 * 1024, ' ') + manifestNaming({1}));
    // Nesting this deep could exhaust the stack of a recursive parser that sets no limit.
    gateway(0).serveManifest("/deep.json", QByteArray(100'000, '[') + QByteArray(100'000, ']'));
    // Only the manifest receive timeout, 1500 ms in these settings, ends this fetch.
    gateway(0).setAnswer("/slow.json", FakeAnswer::never());
    gateway(0).setAnswer("/closed.json", FakeAnswer::closing());
    gateway(0).setAnswer("/resolve", FakeAnswer::with(200, QByteArray(300 * 1024, '{'), "application/dns-json"));
    GatewaySettings s =
        discoverySettings({manifestUrl("/huge.json"), manifestUrl("/deep.json"), manifestUrl("/slow.json"),
                           manifestUrl("/closed.json"), u"txt://big.test"_s});
    GatewayDiscovery& d = makeDiscovery(s);
    QElapsedTimer timer;
    timer.start();
    // Nothing usable: the fallback (instance 0, unhealthy) is still given.
    EXPECT_EQ(runTask(d.resolveBaseUrl(true)), gateway(0).baseUrl());
    // The manifest timeouts of 1500 ms each and the probe budget of 2500 ms add up to 5500 ms.
    // Several stalled sources handled one after another would not fit under this bound.
    EXPECT_LT(timer.elapsed(), 6'000);
    EXPECT_EQ(probes(1), 0);
    EXPECT_FALSE(stored(d, manifestUrlKey));
}

TEST_F(GatewayDiscoveryTest, HealthProbes)
{
    // Here instance 0 is itself the one being probed, so it must not be made unhealthy as
    // startDiscoveryGateways() would do.
    startGateways(1);
    const QString base = gateway(0).baseUrl();
    // The column of asked paths shows when a probe goes on: a 404 or an unconvincing body leads to
    // the next path, while a timeout, a closed connection or an oversized body ends the probe at
    // once.
    const struct {
        const char* name;
        std::vector<std::pair<QByteArray, FakeAnswer>> answers;
        bool healthy;
        QList<QByteArray> asked;
    } cases[] = {
        {"default: pong", {}, true, {"/ping"}},
        {"/ping 404, then OK",
         {{"/ping", FakeAnswer::with(404, "{}")}, {"/client/bootstrap", FakeAnswer::text("OK")}},
         true,
         {"/ping", "/client/bootstrap"}},
        {"/ping never answers", {{"/ping", FakeAnswer::never()}}, false, {"/ping"}},
        {"/ping closes", {{"/ping", FakeAnswer::closing()}}, false, {"/ping"}},
        {"text pong", {{"/ping", FakeAnswer::text(" Pong\n")}}, true, {"/ping"}},
        {"text TRUE", {{"/ping", FakeAnswer::text("TRUE")}}, true, {"/ping"}},
        {"ok true", {{"/ping", FakeAnswer::with(200, R"({"ok":true})")}}, true, {"/ping"}},
        {"service name", {{"/ping", FakeAnswer::with(200, R"({"service":"client-api-gateway"})")}}, true, {"/ping"}},
        {"only health proves it",
         {{"/ping", FakeAnswer::with(200, R"({"ok":"true","pong":1})")},
          {"/client/bootstrap", FakeAnswer::with(200, "")}},
         true,
         {"/ping", "/client/bootstrap", "/health"}},
        {"nothing proves it",
         {{"/ping", FakeAnswer::with(200, R"({"ok":false})")},
          {"/client/bootstrap", FakeAnswer::text("healthy")},
          {"/health", FakeAnswer::with(500, R"({"ok":true})")}},
         false,
         {"/ping", "/client/bootstrap", "/health"}},
        {"oversized", {{"/ping", FakeAnswer::text(QByteArray(100 * 1024, 'k'))}}, false, {"/ping"}},
    };
    // What proves health depends on value and type: {"ok":true} does, {"ok":"true","pong":1} does
    // not. The words pong, ok and true count in either case and with blanks around them, but
    // "healthy" does not, and a 500 fails even with {"ok":true} in its body.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Answers set by the previous case would otherwise stay; with none set, the instance
        // answers as healthy.
        gateway(0).clearAnswers();
        gateway(0).clearLog();
        // The check below reads a missing key as "not healthy", so a choice from an earlier case
        // must not remain.
        prefs->remove(baseUrlKey);
        for (const auto& [path, answer] : c.answers)
            gateway(0).setAnswer(path, answer);
        // Without manifests the fallback is the only candidate, and its choice is stored under the
        // plain key.
        GatewaySettings s = discoverySettings({});
        s.fallbackBaseUrl = base;
        GatewayDiscovery& d = makeDiscovery(s);
        QElapsedTimer timer;
        timer.start();
        EXPECT_EQ(runTask(d.resolveBaseUrl(true)), base); // the fallback either way
        // An unanswered /ping costs the 1000 ms receive timeout once. Waiting as long on all three
        // paths would take 3 s and fail here.
        EXPECT_LT(timer.elapsed(), 2'000);
        EXPECT_EQ(d.isGatewayCoolingDown(base), !c.healthy);
        // The caller gets the fallback even when its probe failed, but only a healthy one is
        // stored.
        EXPECT_EQ(prefs->getString(baseUrlKey), c.healthy ? std::optional(base) : std::nullopt);
        // (The HTTP stack itself may send a request again on a connection
        // closed before any answer.)
        QList<QByteArray> asked;
        for (const auto& entry : gateway(0).requests())
            if (!asked.contains(entry.path()))
                asked.append(entry.path());
        EXPECT_EQ(asked, c.asked);
        EXPECT_EQ(gateway(0).requests().first().header("user-agent"), "tovra/v1.0.0 Platform/windows");
    }
}

TEST_F(GatewayDiscoveryTest, TheQuickestHealthyWinsAndTheUnhealthyCoolDown)
{
    startDiscoveryGateways(4);
    // 600 ms is within the probe's receive timeout of 1000 ms, so instance 1 loses the race
    // without failing its probe.
    gateway(1).setAnswer("/ping", FakeAnswer::with(200, R"({"pong":true})").after(600));
    setUnhealthy(2);
    gateway(0).serveManifest("/m.json", manifestNaming({1, 2, 3}));
    GatewayDiscovery& d = makeDiscovery(discoverySettings({manifestUrl("/m.json")}));
    EXPECT_EQ(runTask(d.resolveBaseUrl(true)), gateway(3).baseUrl());
    // The look-up returned with the first healthy answer while instance 1 was still due to reply,
    // so its state can be judged only after this wait.
    ASSERT_TRUE(QTest::qWaitFor([&] { return d.isIdle(); }, 10'000));
    EXPECT_FALSE(d.isGatewayCoolingDown(gateway(1).baseUrl())); // healthy, only late
    // The clock moves to one second short of the 600 s cool-down, and then to its end.
    advanceMs = 599'000;
    EXPECT_TRUE(d.isGatewayCoolingDown(gateway(0).baseUrl()));
    EXPECT_TRUE(d.isGatewayCoolingDown(gateway(2).baseUrl()));
    advanceMs = 600'000;
    EXPECT_FALSE(d.isGatewayCoolingDown(gateway(2).baseUrl()));

    // Nothing healthy: a first lookup still gets the fallback, a failover
    // gets nothing.
    for (int i = 1; i < 4; ++i)
        setUnhealthy(i);
    // A stored choice would be handed out before any probe could find the instances unhealthy.
    for (const QString& key : gatewayKeys())
        prefs->remove(key);
    // A new object is needed, since the first one still holds instance 3 in memory.
    GatewayDiscovery& none = makeDiscovery(discoverySettings({manifestUrl("/m.json")}));
    EXPECT_EQ(runTask(none.resolveBaseUrl(false)), gateway(0).baseUrl());
    EXPECT_EQ(runTask(none.resolveBaseUrlSkipping({gateway(0).baseUrl()})), std::nullopt);
    // A fallback handed out as a last resort is not remembered as the choice.
    EXPECT_FALSE(none.resolvedBaseUrl());
}

// The choice kept in memory answers every later look-up, not only the
// first: handing it out leaves it in place.
TEST_F(GatewayDiscoveryTest, TheChoiceInMemoryAnswersEveryLaterLookUp)
{
    startDiscoveryGateways(2);
    gateway(0).serveManifest("/m.json", manifestNaming({1}));
    for (const QString& key : gatewayKeys())
        prefs->remove(key);
    GatewayDiscovery& d = makeDiscovery(discoverySettings({manifestUrl("/m.json")}));
    prefs->setString(scoped(d, baseUrlKey), gateway(1).baseUrl());
    // One minute old, so the first look-up can take it from the preferences; that look-up leaves
    // it in memory for the next two.
    prefs->setInt(scoped(d, updatedAtKey), clock()() - 60'000);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(runTask(d.resolveBaseUrl(false)), gateway(1).baseUrl()) << "look-up " << i;
    EXPECT_EQ(d.resolvedBaseUrl(), gateway(1).baseUrl());
    ASSERT_TRUE(QTest::qWaitFor([&] { return d.isIdle(); }, 10'000));
}

// Starts all the requests before waiting for one: a QCoro task runs as soon as it is called, up to
// its first suspension, so the requests overlap. The client is held by pointer and must outlive
// the returned task.
QCoro::Task<int> startedTogether(GatewayClient* client, int count)
{
    std::vector<QCoro::Task<Json>> running;
    for (int i = 0; i < count; ++i)
        running.push_back(client->requestJson(u"GET"_s, u"/client/notices"_s));
    int answered = 0;
    for (auto& task : running) {
        // A request that throws ends the loop here, so the full count comes back only if each one
        // was answered.
        co_await std::move(task);
        ++answered;
    }
    co_return answered;
}

TEST_F(GatewayDiscoveryTest, ManifestsAndProbesRunAtOnceAndABurstDiscoversOnce)
{
    startDiscoveryGateways(4);
    QStringList manifests;
    for (int i = 1; i <= 3; ++i) {
        const QByteArray path = "/m" + QByteArray::number(i) + ".json";
        gateway(0).setAnswer(path, FakeAnswer::with(200, manifestNaming({i})).after(300));
        gateway(i).setAnswer("/ping", FakeAnswer::text("ok").after(100));
        manifests.append(manifestUrl(path));
    }
    GatewayDiscovery& d = makeDiscovery(discoverySettings(manifests));
    QElapsedTimer timer;
    timer.start();
    const QString chosen = runTask(d.resolveBaseUrl(true));
    // One after another, three manifests at 300 ms and three probes at 100 ms would take 1200 ms;
    // run together they take about 400 ms.
    EXPECT_LT(timer.elapsed(), 1'000);
    EXPECT_NE(chosen, gateway(0).baseUrl());

    // Without this the burst would find the stored choice and have no need to discover before
    // answering.
    for (const QString& key : prefs->keys())
        if (key.startsWith(u"gateway_base_url"_s))
            prefs->remove(key);
    clearLogs();
    GatewayDiscovery* discovery = nullptr;
    GatewayClient& client = makeDiscoveringClient(discoverySettings(manifests), &discovery);
    // Twenty requests start with no gateway known, yet each manifest is fetched once: they all
    // wait for the same discovery.
    EXPECT_EQ(runTask(startedTogether(&client, 20)), 20);
    for (int i = 1; i <= 3; ++i)
        EXPECT_EQ(gateway(0).count("/m" + QByteArray::number(i) + ".json"), 1) << i;
    // Any of the three instances may have won, so the check is only that memory and preferences
    // name the same one.
    EXPECT_EQ(discovery->resolvedBaseUrl(), stored(*discovery, baseUrlKey));
}

TEST_F(GatewayDiscoveryTest, NormalWarmUpsProbeOnceInTenMinutesForcedOnesAlways)
{
    startDiscoveryGateways(2);
    gateway(0).serveManifest("/m.json", manifestNaming({1}));
    GatewayDiscovery& d = makeDiscovery(discoverySettings({manifestUrl("/m.json")}));
    {
        auto first = d.warmUpGateways(false);
        auto second = d.warmUpGateways(false); // started meanwhile: returns at once
        // Both warm-ups have to be started before either is awaited. Finishing the first
        // beforehand would test the ten-minute interval instead of the overlap.
        runTask(std::move(first));
        runTask(std::move(second));
    }
    EXPECT_EQ(probes(1), 1);
    EXPECT_EQ(d.resolvedBaseUrl(), gateway(1).baseUrl());
    EXPECT_EQ(stored(d, baseUrlKey), gateway(1).baseUrl());
    // Nine minutes after the first probe a normal warm-up is still held back, while the two forced
    // ones below each probe again, which brings the count from 1 to 3.
    advanceMs = 9 * 60'000;
    runTask(d.warmUpGateways(false));
    EXPECT_EQ(probes(1), 1);
    runTask(d.warmUpGateways(true));
    runTask(d.warmUpGateways(true));
    EXPECT_EQ(probes(1), 3);
    // The last forced probe ran at 9 minutes, so 11 minutes have passed and a normal warm-up may
    // probe again.
    advanceMs = 20 * 60'000;
    runTask(d.warmUpGateways(false));
    EXPECT_EQ(probes(1), 4);
}

TEST_F(GatewayDiscoveryTest, StoredKeysAreScopedToTheBuildsEndpoints)
{
    // The scope of one build's endpoints (no request is made here).
    GatewaySettings named;
    named.fallbackBaseUrl = u"https://gw.example"_s;
    named.manifestUrls = {u"https://m.example/m.json"_s, u"dns-txt://_gw.example"_s};
    GatewayDiscovery& example = makeDiscovery(named);
    // The value is pinned because stored keys contain it: deriving the scope differently would
    // leave choices stored earlier unread.
    EXPECT_EQ(example.cacheScope(), u"88908c26c3c6e01a"_s);
    example.markGatewaySuccess(u"https://gw.example"_s);
    EXPECT_EQ(prefs->getString(u"gateway_base_url.88908c26c3c6e01a"_s), u"https://gw.example"_s);
    EXPECT_EQ(prefs->getString(baseUrlKey), u"https://gw.example"_s);
    EXPECT_TRUE(prefs->getInt(u"gateway_base_url_updated_at.88908c26c3c6e01a"_s));
    // Clears the scoped and the plain entries alike.
    example.refreshDiscovery();
    EXPECT_EQ(gatewayKeys(), QStringList{});

    startDiscoveryGateways(2);
    gateway(0).serveManifest("/m.json", manifestNaming({1}));
    GatewayDiscovery& d = makeDiscovery(discoverySettings({manifestUrl("/m.json")}));
    runTask(d.warmUpGateways(false));
    const QString scope = d.cacheScope();
    // gatewayKeys() sorts, so this list must be in sorted order too; "." comes before "_", which
    // puts a scoped key ahead of longer names with the same start.
    EXPECT_EQ(gatewayKeys(),
              (QStringList{baseUrlKey, baseUrlKey + u'.' + scope, updatedAtKey, updatedAtKey + u'.' + scope,
                           lastProbeKey + u'.' + scope, manifestUrlKey, manifestUrlKey + u'.' + scope}));
    EXPECT_EQ(prefs->getString(manifestUrlKey), manifestUrl("/m.json"));
    EXPECT_EQ(stored(d, manifestUrlKey), manifestUrl("/m.json"));

    d.refreshDiscovery();
    EXPECT_EQ(gatewayKeys(), QStringList{});
    EXPECT_FALSE(d.resolvedBaseUrl());
    clearLogs();
    const qint64 before = clock()();
    // The argument asks for a normal look-up, yet the fetch is a forced one, with the time in its
    // query and no-cache headers, because refreshDiscovery() came before it.
    EXPECT_EQ(runTask(d.resolveBaseUrl(false)), gateway(1).baseUrl());
    ASSERT_EQ(gateway(0).count("/m.json"), 1);
    const auto fetch = firstTo(0, "/m.json");
    EXPECT_GE(fetch.query("_").value_or("0").toLongLong(), before);
    EXPECT_EQ(fetch.header("cache-control"), "no-cache");
    EXPECT_EQ(fetch.header("pragma"), "no-cache");

    // Without manifests the plain keys serve.
    for (const QString& key : gatewayKeys())
        prefs->remove(key);
    GatewaySettings plain = discoverySettings({});
    // Instance 0 is unhealthy and would not be stored, so the fallback moves to a healthy
    // instance.
    plain.fallbackBaseUrl = gateway(1).baseUrl();
    GatewayDiscovery& unscoped = makeDiscovery(plain);
    EXPECT_EQ(unscoped.cacheScope(), QString());
    runTask(unscoped.warmUpGateways(false));
    EXPECT_EQ(gatewayKeys(), (QStringList{baseUrlKey, updatedAtKey, lastProbeKey}));
}

TEST_F(GatewayDiscoveryTest, PinnedHostsMustShowTheirLeafCertificate)
{
    startDiscoveryGateways(2);
    // Its certificate passes the ordinary chain check through extraCaCertificates, so any refusal
    // below comes from the pin alone.
    fake::FakeGateway unpinned(u"unpinned"_s);
    unpinned.setTlsConfiguration(unpinnedTlsServerConfiguration());
    ASSERT_TRUE(unpinned.listen());
    unpinned.serveManifest("/m.json", manifestNaming({1}));

    for (const QString& host : {u"localhost"_s, u"127.0.0.1"_s}) {
        SCOPED_TRACE(host.toStdString());
        const bool pinned = host == u"localhost"_s;
        unpinned.clearLog();
        clearLogs();
        for (const QString& key : gatewayKeys())
            prefs->remove(key);

        // As a probe.
        GatewaySettings probe = discoverySettings({});
        probe.fallbackBaseUrl = unpinned.baseUrlFor(host);
        GatewayDiscovery& d = makeDiscovery(probe);
        runTask(d.resolveBaseUrl(true));
        // A refused certificate counts as a failed probe and starts the cool-down.
        EXPECT_EQ(d.isGatewayCoolingDown(unpinned.baseUrlFor(host)), pinned);
        // As a manifest.
        GatewayDiscovery& m = makeDiscovery(discoverySettings({unpinned.baseUrlFor(host) + u"/m.json"_s}));
        runTask(m.resolveBaseUrl(true));
        // If the manifest's host is refused, nothing names instance 1, so it is not probed.
        EXPECT_EQ(probes(1), pinned ? 0 : 1);
        // In the pipeline: instance 1, on its pinned name, answers instead.
        GatewaySettings pipeline = settings();
        pipeline.pinnedLeafSha256 = testPinTable();
        pipeline.extraCaCertificates.append(unpinnedTlsCertificate());
        pipeline.fallbackBaseUrl = unpinned.baseUrlFor(host);
        // The second choice also goes by the pinned name, so its own leaf has to match for the
        // request to succeed.
        pipeline.baseUrls = {gateway(1).baseUrlFor(u"localhost"_s)};
        auto client = makeClient(pipeline, devices);
        const Json answer = runTask(client->requestJson(u"GET"_s, u"/client/notices"_s));
        EXPECT_EQ(gateway::requireData(answer)["instance"], pinned ? "g1" : "unpinned");

        // Under the unpinned name each of the three uses above sends at least one request: the
        // probe, the manifest fetch and the client's call.
        if (pinned)
            EXPECT_EQ(unpinned.requests().size(), 0); // refused before a request was written
        else
            EXPECT_GE(unpinned.requests().size(), 3);
    }
}

TEST_F(GatewayDiscoveryTest, FailoverFindsTheNextHealthyInstanceOfTheManifest)
{
    startDiscoveryGateways(3);
    // The delay lets instance 1 win the first discovery, so it is known which instance the failing
    // answer must be set on.
    gateway(2).setAnswer("/ping", FakeAnswer::with(200, R"({"pong":true})").after(300));
    gateway(0).serveManifest("/m.json", manifestNaming({1, 2}));
    GatewayDiscovery* d = nullptr;
    GatewayClient& client = makeDiscoveringClient(discoverySettings({manifestUrl("/m.json")}), &d);
    EXPECT_EQ(gateway::requireData(runTask(client.requestJson(u"GET"_s, u"/client/notices"_s)))["instance"], "g1");

    // Only this path fails; /ping on instance 1 still answers quickly. What keeps it from winning
    // again is the cool-down that the failed request started.
    gateway(1).setAnswer("/client/invite/records", FakeAnswer::with(502, "<html>Bad Gateway</html>", "text/html"));
    // From here on the log holds only what the failover itself asks for.
    gateway(0).clearLog();
    const Json answer = runTask(client.requestJson(u"GET"_s, u"/client/invite/records?current=1"_s));
    EXPECT_EQ(gateway::requireData(answer)["instance"], "g2");
    EXPECT_EQ(stored(*d, baseUrlKey), gateway(2).baseUrl());
    EXPECT_EQ(prefs->getString(baseUrlKey), gateway(2).baseUrl());
    ASSERT_EQ(gateway(0).count("/m.json"), 1);
    EXPECT_TRUE(firstTo(0, "/m.json").query("_")); // the failover's discovery is forced

    runTask(client.requestJson(u"GET"_s, u"/client/invite/records"_s));
    // The count stays at the one failed try: the second call goes to the new choice without asking
    // instance 1 again.
    EXPECT_EQ(gateway(1).count("/client/invite/records"), 1);
    advanceMs = 599'000;
    EXPECT_TRUE(d->isGatewayCoolingDown(gateway(1).baseUrl()));
    advanceMs = 600'000;
    EXPECT_FALSE(d->isGatewayCoolingDown(gateway(1).baseUrl()));
}

} // namespace
} // namespace tovra::test
