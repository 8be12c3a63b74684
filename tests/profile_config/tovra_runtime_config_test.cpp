/*
 * Checks the handling of service configurations whose YAML must not lie readable on disk. A save
 * validates the text, asks the core for its verdict, keeps the YAML in memory, writes an encrypted
 * cache and puts a placeholder where the profile file would be. A restore goes the other way, from
 * the cache through the core back into memory. The fixture's fresh() stands for a restart: it
 * replaces the runtime object but keeps the files and the stored key. Other tests cover labels,
 * the check for usable nodes, damaged caches, call order and the scrubbing of old profile files.
 */
#include "profile_config/config_errors.h"
#include "profile_config/tovra_runtime_config.h"

#include "common/file_ext.h"
#include "platform/protected_storage/sealed_file_storage.h"
#include "core/core_fixture.h"
#include "support/file_checks.h"

#include <QDir>

#include <qcoro/qcorotimer.h>

namespace tovra {
namespace {

using namespace Qt::Literals::StringLiterals;
using test::runTask;

// The server name and password double as search texts: the save test looks for them in the files
// under home. The group and node names match the selection made in boundProfile().
const QByteArray serviceYaml = R"(mixed-port: 7890
proxies:
  - name: "香港 01"
    type: ss
    server: hk-node-7.service.example
    port: 443
    cipher: aes-256-gcm
    password: node-secret-1
proxy-groups:
  - name: Proxy
    type: select
    proxies: ["香港 01"]
rules:
  - MATCH,Proxy
)";

// A profile with a URL and user choices already set, so a save can be checked both ways: the URL
// must be emptied, while selection, script and order must be kept.
Profile boundProfile(const QString& label)
{
    Profile p = Profile::normal(label, u"https://sub.example/old"_s);
    p.currentGroupName = u"Proxy"_s;
    p.selectedMap = {{u"Proxy"_s, u"香港 01"_s}};
    p.scriptId = 5;
    p.order = 3;
    return p;
}

Json readJson(const QString& path)
{
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
    return Json::parse(f.readAll().toStdString());
}

// The marker text keeps a file that cannot be opened apart from an empty one, so a comparison
// fails with a readable difference.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

void writeJson(const QString& path, const Json& j) { safeWriteAsBytes(path, QByteArray::fromStdString(j.dump())); }

class TovraRuntimeConfigTest : public test::CoreFixture {
protected:
    void SetUp() override
    {
        CoreFixture::SetUp();
        qunsetenv("TOVRA_FAKE_CORE_RECORD"); // it would keep the YAML in the clear
        qunsetenv("TOVRA_FAKE_CORE_VALIDATE");
    }
    void TearDown() override
    {
        // Environment variables belong to the whole process, so a verdict set by one test would
        // otherwise reach the cores of later tests.
        qunsetenv("TOVRA_FAKE_CORE_VALIDATE");
        CoreFixture::TearDown();
    }

    // A runtime configuration as after a restart: nothing in memory.
    TovraRuntimeConfig& fresh()
    {
        // A controller is started when there is none, so a test that needs a new core resets
        // controller and service before calling fresh(). An empty string from preload() means
        // success.
        if (!controller) {
            controller = std::make_unique<CoreController>(makeService());
            EXPECT_EQ(runTask(controller->preload()), QString()); // the stand-in core runs and answers
        }
        // The assignment destroys the previous object, so references from earlier fresh() calls
        // must not be used any more. The callback looks up controller when it runs, not when it is
        // created, so a controller must exist by then.
        runtime = std::make_unique<TovraRuntimeConfig>(
            secrets, [this](QByteArray yaml) { return controller->validateConfigWithData(std::move(yaml)); });
        return *runtime;
    }

    QString cachePath() const { return home.filePath(u"tovra_runtime_cache.v1"_s); }
    QString profilePath(const Profile& p) const { return appPath().getProfilePath(QString::number(p.id)); }

    // Declared first and left alone by fresh(), so the cache key outlives a simulated restart.
    // Members are destroyed in reverse order: runtime goes before the controller its callback
    // uses.
    platform::SealedFileStorage secrets{home.filePath(u"keys"_s), home.filePath(u"secrets"_s)};
    std::unique_ptr<CoreController> controller;
    std::unique_ptr<TovraRuntimeConfig> runtime;
};

TEST(TovraRuntimeLabels, RuntimeLabelsAndUsableNodes)
{
    // A runtime label is "tovra" in any case, optionally followed by ASCII digits in brackets,
    // with outer blanks ignored. Empty brackets, Arabic-Indic digits and extra text before or
    // after make it an ordinary label.
    const std::pair<std::optional<QString>, bool> labels[] = {
        {u" Tovra(12) "_s, true}, {u"tovra"_s, true},    {u"TOVRA"_s, true},     {u"tovra(0)"_s, true},
        {u"tovra(a)"_s, false},   {u"tovra1"_s, false},  {u"tovra()"_s, false},  {u"tovra(١٢)"_s, false},
        {u"  "_s, false},         {std::nullopt, false}, {u"my tovra"_s, false}, {u"tovra(1) x"_s, false},
    };
    for (const auto& [label, expected] : labels)
        EXPECT_EQ(isTovraRuntimeProfileLabel(label), expected) << label.value_or(u"<none>"_s).toStdString();
    EXPECT_FALSE(isTovraRuntimeProfile(std::nullopt));

    // A text is usable if "proxies" is a list with a mapping whose "name" is not null, or if
    // "proxy-providers" is a mapping that is not empty. The name need not be text: 0 and [] count.
    // A merge key "<<" is not expanded, so a name that comes through it does not count.
    const std::pair<const char*, bool> yamls[] = {
        {"proxies:\n  - name: a\n", true},
        {"proxies:\n  - type: ss\n  - {name: null}\n  - name:\n", false},
        {"proxies: []\nproxy-providers:\n  sub: {type: http}\n", true},
        {"proxies: []\nproxy-providers: {}\n", false},
        {"proxies:\n  - name: 0\n", true},
        {"- name: a\n", false},
        {"proxies: [\n", false},
        {"", false},
        // Flow style, quoted and explicit keys, tags.
        {"{proxies: [{type: ss}, {name: \"a\"}]}\n", true},
        {"\"proxies\":\n  - 'name': a\n", true},
        {"? proxies\n: - ? name\n    : a\n", true},
        {"!!str proxies: !!seq [{!!str name: a}]\n", true},
        {"proxies: [{name: ~}, {name: NULL}, {name: }]\n", false},
        {"proxies: [{name: \"null\"}]\n", true},
        {"proxies: [{name: !!null ''}]\n", true},
        {"proxies: [{name: []}]\n", true},
        {"proxies: [{Name: a}, {\"name \": a}, [{name: a}]]\n", false},
        {"proxies: {name: a}\n", false},
        // A key given twice: the first counts.
        {"proxies: [{name: ~, name: a}]\n", false},
        {"proxies:\n  - name: a\n    name: ~\n", true},
        {"proxies: []\nproxies: [{name: a}]\n", false},
        {"proxy-providers: {}\nproxy-providers: {a: 1}\n", false},
        // Providers alone, without a "proxies" key.
        {"proxy-providers: {a: ~}\n", true},
        {"proxy-providers: [a]\n", false},
        // Anchors and aliases, also into a node still being read.
        {"x: &p {name: a}\nproxies: [*p]\n", true},
        {"x: &p {name: ~}\nproxies: [*p]\n", false},
        {"x: &l [{name: a}]\nproxies: *l\n", true},
        {"x: &n ~\nproxies: [{name: *n}]\n", false},
        {"x: &k name\nproxies: [{*k : a}]\n", true},
        {"x: &k proxies\n*k : [{name: a}]\n", true},
        {"x: &pp {a: 1}\nproxy-providers: *pp\n", true},
        {"&r {proxies: [*r], name: a}\n", true},
        {"&r {proxies: [*r]}\n", false},
        {"proxies: [&m {name: *m}]\n", true},
        {"proxies: &l [*l]\n", false},
        {"base: &b {name: a}\nproxies: [{<<: *b}]\n", false},
        // Only the first document is read, and all of it.
        {"proxies: [{name: a}]\n---\nbroken: [\n", true},
        {"proxies: [{name: a}]\nrules: [\n", false},
        {"proxies: [{name: a}]\nx: *missing\n", false},
        {"\xEF\xBB\xBFproxies: [{name: a}]\n", true},
    };
    for (const auto& [yaml, expected] : yamls) {
        EXPECT_EQ(tovraConfigHasUsableNodes(QString::fromUtf8(yaml)), expected) << yaml;
        EXPECT_EQ(tovraConfigHasUsableNodes(QByteArray(yaml)), expected) << yaml;
    }
    // Nested beyond the reader's limit: no crash, not usable.
    EXPECT_FALSE(tovraConfigHasUsableNodes(QString(100'000, u'[')));
    EXPECT_EQ(tovraRuntimePlaceholder.toUtf8().size(), 193);
}

TEST_F(TovraRuntimeConfigTest, SaveKeepsTheYamlInMemoryAndEncryptedOnly)
{
    auto& config = fresh();
    const Profile given = boundProfile(u" Tovra(12) "_s);
    // A profile with an ordinary label needs no YAML in memory, so the answer is true at once. For
    // a runtime label it is false until a save or restore has filled the memory.
    EXPECT_TRUE(config.hasTovraRuntimeConfig(boundProfile(u"mine"_s)));
    EXPECT_FALSE(config.hasTovraRuntimeConfig(given));
    const SubscriptionInfo info{1, 2, 3, 4};
    const Profile saved = runTask(config.saveTovraRuntimeProfile(serviceYaml, given, info));

    EXPECT_EQ(saved.label, u"Tovra(12)"_s);
    EXPECT_EQ(saved.url, u""_s);
    EXPECT_FALSE(saved.autoUpdate);
    EXPECT_EQ(saved.subscriptionInfo, info);
    EXPECT_TRUE(saved.lastUpdateDate.has_value());
    EXPECT_EQ(saved.selectedMap, given.selectedMap);
    EXPECT_EQ(saved.scriptId, given.scriptId);
    EXPECT_EQ(saved.order, given.order);
    EXPECT_EQ(config.getTovraRuntimeConfig(saved.id), serviceYaml);
    EXPECT_TRUE(config.hasTovraRuntimeConfig(saved));

    EXPECT_EQ(readAll(profilePath(saved)), tovraRuntimePlaceholder.toUtf8());
    EXPECT_EQ(testing::modeOf(profilePath(saved)), 0600u);
    EXPECT_EQ(testing::modeOf(cachePath()), 0600u);
    for (const char* secret : {"hk-node-7.service.example", "node-secret-1"})
        EXPECT_EQ(testing::filesHolding(home.path(), QString::fromLatin1(secret)), QStringList{}) << secret;

    const Json cache = readJson(cachePath());
    std::vector<std::string> keys;
    // The keys are compared in file order, not sorted, so the test also fixes the order in which
    // the cache is written.
    for (auto it = cache.begin(); it != cache.end(); ++it)
        keys.push_back(it.key());
    EXPECT_EQ(keys,
              (std::vector<std::string>{"version", "cachedAt", "nonce", "cipherText", "mac", "subscriptionInfo"}));
    EXPECT_EQ(cache["version"], 1);
    EXPECT_TRUE(cache["cachedAt"].is_number_integer());
    const auto b64 = [&](const char* k) {
        return QByteArray::fromBase64(QByteArray::fromStdString(cache[k].get<std::string>()));
    };
    // The nonce has 12 bytes and the mac 16. The cipher text is as long as the YAML, so nothing is
    // padded or added to it; the mac has its own field.
    EXPECT_EQ(b64("nonce").size(), 12);
    EXPECT_EQ(b64("mac").size(), 16);
    EXPECT_EQ(b64("cipherText").size(), serviceYaml.size());
    EXPECT_EQ(cache["subscriptionInfo"], Json::parse(R"({"upload": 1, "download": 2, "total": 3, "expire": 4})"));

    // Every save draws a new nonce.
    runTask(config.saveTovraRuntimeProfile(serviceYaml, saved, info));
    EXPECT_NE(readJson(cachePath())["nonce"], cache["nonce"]);

    // After a restart the cache brings it back.
    auto& restarted = fresh();
    EXPECT_FALSE(restarted.hasTovraRuntimeConfig(saved));
    // The label "tovra(a)" is no runtime label, so the restored profile is called "tovra". Its
    // update time is taken from cachedAt in milliseconds, not from the moment of the restore.
    const auto restored = runTask(restarted.restoreTovraRuntimeProfileFromCache(boundProfile(u"tovra(a)"_s)));
    ASSERT_TRUE(restored);
    EXPECT_EQ(restored->label, u"tovra"_s);
    EXPECT_EQ(restored->subscriptionInfo, info);
    EXPECT_EQ(restored->lastUpdateDate->toMSecsSinceEpoch(), readJson(cachePath())["cachedAt"].get<qint64>());
    EXPECT_EQ(restarted.getTovraRuntimeConfig(restored->id), serviceYaml);
    EXPECT_EQ(readAll(profilePath(*restored)), tovraRuntimePlaceholder.toUtf8());

    // Memory and cache file are cleared by separate calls, and clearing the file twice must be
    // harmless.
    restarted.clearTovraRuntimeConfig();
    EXPECT_FALSE(restarted.getTovraRuntimeConfig(restored->id));
    restarted.clearTovraRuntimeCache();
    EXPECT_FALSE(QFile::exists(cachePath()));
    restarted.clearTovraRuntimeCache(); // nothing to delete: no failure
}

TEST_F(TovraRuntimeConfigTest, LabelsThatAreNotRuntimeLabelsSaveAsTovra)
{
    auto& config = fresh();
    for (const QString& label : {u"tovra(a)"_s, u"tovra1"_s, u""_s})
        EXPECT_EQ(runTask(config.saveTovraRuntimeProfile(serviceYaml, boundProfile(label), std::nullopt)).label,
                  u"tovra"_s);
}

TEST_F(TovraRuntimeConfigTest, LongConfigurationsAreCheckedToo)
{
    // Long texts are read on a worker; the verdicts are the same.
    QByteArray unnamed = "proxies:\n";
    QByteArray named = "proxies:\n";
    // Each unnamed line has at least 46 bytes, so 3000 of them come to well over 138,000, far past
    // the 51,200 asserted below. Should the text shrink under that size, the worker path would no
    // longer be covered.
    for (int i = 0; i < 3000; ++i) {
        unnamed += "  - {type: ss, server: s" + QByteArray::number(i) + ".example, port: 443}\n";
        named += "  - {name: n" + QByteArray::number(i) + ", type: ss, server: s.example, port: 443}\n";
    }
    ASSERT_GT(unnamed.size(), 51'200);
    auto& config = fresh();
    const Profile p = boundProfile(u"tovra"_s);
    EXPECT_THROW(runTask(config.saveTovraRuntimeProfile(unnamed, p, std::nullopt)), ProfileConfigError);
    EXPECT_FALSE(config.getTovraRuntimeConfig(p.id));
    runTask(config.saveTovraRuntimeProfile(named, p, std::nullopt));
    EXPECT_EQ(config.getTovraRuntimeConfig(p.id), named);
    EXPECT_TRUE(runTask(fresh().restoreTovraRuntimeProfileFromCache(p)));
    // A byte-order mark is not part of the text held and sent.
    auto& marked = fresh();
    runTask(marked.saveTovraRuntimeProfile("\xEF\xBB\xBF" + named, p, std::nullopt));
    EXPECT_EQ(marked.getTovraRuntimeConfig(p.id), named);
    auto& restarted = fresh();
    EXPECT_TRUE(runTask(restarted.restoreTovraRuntimeProfileFromCache(p)));
    EXPECT_EQ(restarted.getTovraRuntimeConfig(p.id), named);
}

TEST_F(TovraRuntimeConfigTest, RefusedSavesChangeNothing)
{
    fresh();
    const Profile given = boundProfile(u"tovra"_s);
    // A null verdict leaves the core as it is. The last row therefore still runs with "bad" in
    // force, and getting the UTF-8 message shows that the encoding is checked before the core's
    // answer counts.
    struct Case {
        QByteArray bytes;
        const char* verdict; // what the core answers
        QString text;
    };
    const Case cases[] = {
        {"proxies:\n  - type: ss\n    server: a.example\n", nullptr, tovraNoUsableNodesText},
        {serviceYaml, "bad", u"bad"_s},
        {QByteArray("proxies:\n  - name: \xff\xfe\n"), nullptr, u"The configuration is not valid UTF-8"_s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        // The variable is set before a new core is started, and the old controller and service are
        // dropped so that fresh() has to start one. The loop uses the runtime member because
        // fresh() replaces the object.
        if (c.verdict) {
            qputenv("TOVRA_FAKE_CORE_VALIDATE", c.verdict);
            controller.reset();
            service.reset();
            fresh();
        }
        try {
            runTask(runtime->saveTovraRuntimeProfile(c.bytes, given, std::nullopt));
            // Without this line a save that wrongly succeeds would pass the message check
            // unnoticed.
            ADD_FAILURE() << "saved";
        } catch (const ProfileConfigError& e) {
            EXPECT_EQ(e.message(), c.text);
        }
        EXPECT_FALSE(runtime->getTovraRuntimeConfig(given.id));
        EXPECT_FALSE(QFile::exists(profilePath(given)));
        EXPECT_FALSE(QFile::exists(cachePath()));
    }
}

TEST_F(TovraRuntimeConfigTest, DamagedCachesRestoreNothing)
{
    auto& config = fresh();
    runTask(config.saveTovraRuntimeProfile(serviceYaml, boundProfile(u"tovra"_s), SubscriptionInfo{1, 2, 3, 4}));
    const Json good = readJson(cachePath());
    const QString key = QString::fromLatin1(*secrets.get(u"tovra_runtime_cache_key_v1"_s));

    // Flips the lowest bit of the first decoded byte, for example 0x41 to 0x40. The field stays
    // valid Base64 of the same length, so the change can be noticed by authentication but not by a
    // check of format or size.
    const auto altered = [&](const char* k) {
        Json j = good;
        QByteArray b = QByteArray::fromBase64(QByteArray::fromStdString(j[k].get<std::string>()));
        b[0] = char(b[0] ^ 1);
        j[k] = b.toBase64().toStdString();
        return j;
    };
    const auto without = [&](const char* k) {
        Json j = good;
        j.erase(k);
        return j;
    };
    Json badTime = good;
    badTime["cachedAt"] = std::numeric_limits<std::int64_t>::max();
    // QByteArray::fromBase64 skips invalid characters by default, so "!!!!" can decode to an empty
    // mac instead of an error. Such a cache must still be refused.
    Json notBase64 = good;
    notBase64["mac"] = "!!!!";
    const std::pair<const char*, Json> damaged[] = {
        {"altered mac", altered("mac")},     {"altered cipher text", altered("cipherText")},
        {"altered nonce", altered("nonce")}, {"no mac", without("mac")},
        {"no nonce", without("nonce")},      {"no cipher text", without("cipherText")},
        {"mac not Base64", notBase64},       {"time out of range", badTime},
        {"not an object", Json::array({1})},
    };
    // The cache is rewritten and the runtime replaced for every row, so a result can come neither
    // from memory nor from the row before.
    for (const auto& [name, cache] : damaged) {
        SCOPED_TRACE(name);
        writeJson(cachePath(), cache);
        EXPECT_FALSE(runTask(fresh().restoreTovraRuntimeProfileFromCache(boundProfile(u"tovra"_s))));
    }
    safeWriteAsBytes(cachePath(), "{\"nonce\": ");
    EXPECT_FALSE(runTask(fresh().restoreTovraRuntimeProfileFromCache(boundProfile(u"tovra"_s))));

    // Without "subscriptionInfo" (and "version") it restores, with none.
    Json lean = good;
    lean.erase("subscriptionInfo");
    lean.erase("version");
    writeJson(cachePath(), lean);
    const auto restored = runTask(fresh().restoreTovraRuntimeProfileFromCache(boundProfile(u"tovra"_s)));
    ASSERT_TRUE(restored);
    EXPECT_FALSE(restored->subscriptionInfo);

    // A lost key makes a new one; the old cache no longer opens.
    writeJson(cachePath(), good);
    // The failed restore itself creates the replacement key, which is why get() can be
    // dereferenced in the last check.
    secrets.remove(u"tovra_runtime_cache_key_v1"_s);
    EXPECT_FALSE(runTask(fresh().restoreTovraRuntimeProfileFromCache(boundProfile(u"tovra"_s))));
    EXPECT_NE(QString::fromLatin1(*secrets.get(u"tovra_runtime_cache_key_v1"_s)), key);
}

TEST_F(TovraRuntimeConfigTest, CoreRefusingTheCacheRestoresNothing)
{
    runTask(fresh().saveTovraRuntimeProfile(serviceYaml, boundProfile(u"tovra"_s), std::nullopt));
    // The cache is intact and its key is present, so the refusal can come only from the restarted
    // core. Decrypted YAML must not reach memory before the core has accepted it.
    qputenv("TOVRA_FAKE_CORE_VALIDATE", "bad");
    controller.reset();
    service.reset();
    auto& restarted = fresh();
    const Profile p = boundProfile(u"tovra"_s);
    EXPECT_FALSE(runTask(restarted.restoreTovraRuntimeProfileFromCache(p)));
    EXPECT_FALSE(restarted.hasTovraRuntimeConfig(p));
}

// Stands in for the core's check: an empty string means accepted, and the delay sets how late the
// answer comes.
QCoro::Task<std::optional<QString>> acceptAfter(std::chrono::milliseconds delay)
{
    co_await QCoro::sleepFor(delay);
    co_return QString();
}

TEST_F(TovraRuntimeConfigTest, SaveAndRestoreRunInCallOrder)
{
    // A restore of an older cache that the core answers slowly must not put
    // its YAML in memory after a newer save.
    runTask(fresh().saveTovraRuntimeProfile(serviceYaml, boundProfile(u"tovra"_s), std::nullopt));
    int calls = 0;
    // The first call, made by the restore, is answered after 300 ms and the next, made by the
    // save, after 0 ms. This is the worst case: unless the two are queued, the save would finish
    // first and the late restore would overwrite port 7891 with 7890.
    TovraRuntimeConfig config(
        secrets, [&calls](QByteArray) { return acceptAfter(std::chrono::milliseconds(++calls == 1 ? 300 : 0)); });
    const Profile p = boundProfile(u"tovra"_s);
    QByteArray newer = serviceYaml;
    newer.replace("mixed-port: 7890", "mixed-port: 7891");
    // QCoro tasks start running when they are called, not when they are awaited, so the order of
    // these two lines sets the order of the work. Waiting for the save first does not change that.
    auto restoring = config.restoreTovraRuntimeProfileFromCache(p);
    auto saving = config.saveTovraRuntimeProfile(newer, p, std::nullopt);
    EXPECT_TRUE(runTask(std::move(saving)).lastUpdateDate);
    EXPECT_TRUE(runTask(std::move(restoring)));
    EXPECT_EQ(config.getTovraRuntimeConfig(p.id), newer);
}

TEST_F(TovraRuntimeConfigTest, ScrubReplacesOldServiceProfilesOnly)
{
    auto& config = fresh();
    EXPECT_EQ(config.scrubLegacyTovraProfileFiles(), 0); // no "profiles" folder yet
    const QString dir = appPath().profilesPath();
    const QByteArray legacy = "proxies:\n  - name: a\n    server: tovra-node-3.example\n";
    const QByteArray notUtf8 = QByteArray("# \xff\xfe\n") + "server: x.tovra.gateway.example\n";
    safeWriteAsBytes(dir + u"/1.yaml"_s, legacy);
    safeWriteAsBytes(dir + u"/2.yaml"_s, notUtf8);
    safeWriteAsBytes(dir + u"/3.yaml"_s, "proxies:\n  - name: mine\n");
    safeWriteAsBytes(dir + u"/4.YAML"_s, legacy);
    safeWriteAsBytes(dir + u"/5.yml"_s, legacy);
    safeWriteAsBytes(dir + u"/6.yaml"_s, QByteArray("\xff\xfe no marker"));
    QDir().mkpath(dir + u"/7.yaml"_s); // a folder is not a file
    // Two files are replaced. 1.yaml holds the marker, and so does 2.yaml, which shows that text
    // that is not valid UTF-8 is searched too. 3.yaml and 6.yaml have no marker, 4.YAML and 5.yml
    // lack the exact ending, and 7.yaml is a folder.
    EXPECT_EQ(config.scrubLegacyTovraProfileFiles(), 2);
    EXPECT_EQ(readAll(dir + u"/1.yaml"_s), tovraRuntimePlaceholder.toUtf8());
    EXPECT_EQ(readAll(dir + u"/2.yaml"_s), tovraRuntimePlaceholder.toUtf8());
    EXPECT_EQ(readAll(dir + u"/3.yaml"_s), QByteArray("proxies:\n  - name: mine\n"));
    EXPECT_EQ(readAll(dir + u"/4.YAML"_s), legacy);
    EXPECT_EQ(readAll(dir + u"/5.yml"_s), legacy);
    EXPECT_EQ(config.scrubLegacyTovraProfileFiles(), 0); // the placeholder holds no marker

    // A file that cannot be read might hold the marker, so the scrub must throw instead of
    // skipping it. Root can read files without permissions, hence the test open first.
    QFile::setPermissions(dir + u"/3.yaml"_s, QFileDevice::Permissions{});
    if (!QFile(dir + u"/3.yaml"_s).open(QIODevice::ReadOnly)) { // not when running as root
        EXPECT_THROW(config.scrubLegacyTovraProfileFiles(), FileError);
    }
}

} // namespace
} // namespace tovra
