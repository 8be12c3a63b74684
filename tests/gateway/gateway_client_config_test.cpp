/*
 * Checks how loosely shaped server settings become a client config, how a fresh config merges with
 * the cached one, and what happens when a fetch fails. The first tests call the parsing, merging
 * and cache functions directly on literal JSON. The fetch tests drive one client against one
 * loopback gateway, so each result depends on what earlier fetches left in the preferences. Values
 * are read as sent and normalised separately, which is why a first fetch and its cached copy can
 * differ.
 */
#include "gateway_fixture.h"

#include "gateway/gateway_client_config.h"

#include <QDateTime>

using namespace Qt::StringLiterals;

namespace tovra::test {
namespace {

using fake::FakeAnswer;
using gateway::clientConfigFromServerData;

Json json(const char* text) { return Json::parse(text); }

TEST(GatewayClientConfig, ReadingTheServersSettings)
{
    // An absent text is nullopt, which the cases keep apart from one that is present but empty.
    const std::optional<QString> none;
    // Rows pair the value as read with its normalised form: a timeout of 40000 becomes 30000 and
    // one of 200 becomes 1000, while multipliers of 0 and -2 become 1.0.
    struct Case {
        const char* name;
        const char* data;
        double multiplier;
        double normalizedMultiplier;
        qint64 timeout;
        qint64 normalizedTimeout;
        std::optional<QString> groupUrl;
        std::optional<QString> supportUrl;
    } cases[] = {
        {"defaults", "{}", 1.0, 1.0, 5000, 5000, none, none},
        {"timeout in delay", R"({"delay":{"timeout":40000}})", 1.0, 1.0, 40000, 30000, none, none},
        {"short timeout", R"({"delay_timeout_ms":"200"})", 1.0, 1.0, 200, 1000, none, none},
        {"top level before delay", R"({"delayTimeout":7000,"delay":{"timeoutMs":9000}})", 1.0, 1.0, 7000, 7000, none,
         none},
        {"multiplier text", R"({"delayMultiplier":"1.5"})", 1.5, 1.5, 5000, 5000, none, none},
        {"multiplier 0", R"({"delayMultiplier":0})", 0.0, 1.0, 5000, 5000, none, none},
        {"negative multiplier", R"({"delay":{"multiplier":-2}})", -2.0, 1.0, 5000, 5000, none, none},
        // An alternative that gives no value makes way for the next.
        {"unreadable, then readable", R"({"delayMultiplier":"fast","delay_multiplier":2})", 2.0, 2.0, 5000, 5000, none,
         none},
        {"group from links", R"({"links":{"tg":"https://t.me/g"}})", 1.0, 1.0, 5000, 5000, u"https://t.me/g"_s, none},
        {"empty top-level group wins", R"({"group_url":"","links":{"tg":"https://t.me/g"}})", 1.0, 1.0, 5000, 5000,
         u""_s, none},
        {"null top-level group gives way", R"({"groupUrl":null,"links":{"telegram":"t"}})", 1.0, 1.0, 5000, 5000,
         u"t"_s, none},
        {"support section", R"({"support":{"url":"https://help"}})", 1.0, 1.0, 5000, 5000, none, u"https://help"_s},
        {"support text", R"({"support":"https://chat"})", 1.0, 1.0, 5000, 5000, none, u"https://chat"_s},
        {"support before its section", R"({"chat_url":"c","support":{"url":"s"}})", 1.0, 1.0, 5000, 5000, none, u"c"_s},
        {"support from links", R"({"support":{},"links":{"customer_service":"l"}})", 1.0, 1.0, 5000, 5000, none,
         u"l"_s},
        {"wrong kinds", R"({"links":"x","delay":[1],"support":null,"delayMultiplier":[2],"delayTimeoutMs":{}})", 1.0,
         1.0, 5000, 5000, none, none},
        {"huge timeout", R"({"delayTimeoutMs":1e300})", 1.0, 1.0, 5000, 5000, none, none},
    };
    for (const auto& c : cases) {
        // All cases run through the same expectations, so only this trace tells which row failed.
        SCOPED_TRACE(c.name);
        const GatewayClientConfig config = clientConfigFromServerData(json(c.data));
        // Comparing doubles exactly works because the multipliers used (0, 1, 1.5, 2, -2) have
        // exact binary forms.
        EXPECT_EQ(config.delayMultiplier, c.multiplier);
        EXPECT_EQ(config.normalizedDelayMultiplier(), c.normalizedMultiplier);
        EXPECT_EQ(config.delayTimeoutMs, c.timeout);
        EXPECT_EQ(config.normalizedDelayTimeoutMs(), c.normalizedTimeout);
        EXPECT_EQ(config.groupUrl, c.groupUrl);
        EXPECT_EQ(config.supportUrl, c.supportUrl);
    }

    // Two more rules in one object: the top-level website_url beats the one under links, and a
    // number where a text is expected is taken as its digits, 12 as "12".
    const auto links = clientConfigFromServerData(
        json(R"({"website_url":"w","links":{"official":"o","register":"r"},"inviteUrl":12})"));
    EXPECT_EQ(links.officialUrl, u"w"_s);
    EXPECT_EQ(links.inviteUrl, u"12"_s);
}

TEST(GatewayClientConfig, ErrorTexts)
{
    // The key is trimmed and "_" becomes "-"; the first part goes to lower case and later parts to
    // upper case, so " zh-Hant-TW " gives "zh-HANT-TW" and "pt_br_x" gives "pt-BR-X".
    struct LocaleCase {
        QString key;
        QString expected;
    } locales[] = {
        {u"zh_cn"_s, u"zh-CN"_s}, {u" zh-Hant-TW "_s, u"zh-HANT-TW"_s}, {u"EN"_s, u"en"_s},          {u"*"_s, u"*"_s},
        {u""_s, u""_s},           {u"pt_br_x"_s, u"pt-BR-X"_s},         {u"Default"_s, u"default"_s}};
    for (const auto& c : locales)
        EXPECT_EQ(gateway::normalizeLocaleKey(c.key), c.expected) << c.key.toStdString();

    // An object here is a locale's section, while a bare text is a flat pair that lands in
    // "default". Codes are trimmed and upper-cased and texts trimmed; blank texts, nulls and blank
    // codes are dropped, and a section left with nothing, like "ja", does not appear.
    const GatewayClientConfig config = clientConfigFromServerData(json(R"({"errorMessages":{
        "zh_cn":{" bad_request ":"  请求有误  ","empty":"  ","nothing":null},
        "RATE_LIMITED":"太频繁",
        "ja":{},
        "  ":"nameless",
        "auth_expired":null,
        "en":{"BAD_REQUEST":"Bad request"}}})"));
    GatewayErrorMessages expected;
    expected.insert(u"zh-CN"_s, {{u"BAD_REQUEST"_s, u"请求有误"_s}});
    expected.insert(u"en"_s, {{u"BAD_REQUEST"_s, u"Bad request"_s}});
    expected.insert(u"default"_s, {{u"RATE_LIMITED"_s, u"太频繁"_s}});
    EXPECT_EQ(config.errorMessages, expected);
    // Comparing the key lists also pins the order in which the sections are listed.
    EXPECT_EQ(config.errorMessages.keys(), expected.keys());

    // Both "zh-CN" and "en" hold this code, and the Chinese section answers. The code is trimmed
    // and upper-cased before the look-up, so callers may pass it as the server sent it.
    EXPECT_EQ(config.errorMessageFor(u" bad_request "_s), u"请求有误"_s);
    EXPECT_EQ(config.errorMessageFor(u"rate_limited"_s), u"太频繁"_s); // "zh-CN" lacks it: "default" has it
    EXPECT_EQ(config.errorMessageFor(u"UNKNOWN"_s), std::nullopt);
    EXPECT_EQ(config.errorMessageFor(u"  "_s), std::nullopt);
    EXPECT_EQ(config.errorMessageFor(std::nullopt), std::nullopt);
    // Codes are tried in the order given: AUTH_EXPIRED had only a null text and HTTP_401 none at
    // all, so the third one answers.
    EXPECT_EQ(config.errorMessageForAny({u"AUTH_EXPIRED"_s, u"HTTP_401"_s, u"BAD_REQUEST"_s}), u"请求有误"_s);

    // "*" answers for every locale, after the named sections.
    const auto any = clientConfigFromServerData(json(R"({"messages":{"*":{"HTTP_401":"请重新登录"}}})"));
    EXPECT_EQ(any.errorMessageFor(u"http_401"_s), u"请重新登录"_s);
    EXPECT_EQ(any.errorMessageForAny({u"AUTH_EXPIRED"_s, u"HTTP_401"_s}), u"请重新登录"_s);
    EXPECT_EQ(any.errorMessageForAny({u"AUTH_EXPIRED"_s}), std::nullopt);

    // The flat pairs replace a section named "default"; a later section of
    // the same key replaces an earlier one in its place.
    const auto replaced = clientConfigFromServerData(
        json(R"({"error_text":{"default":{"A":"section"},"zh":{"B":"first"},"X":"flat","ZH":{"C":"second"}}})"));
    // "zh" and "ZH" normalise to one key, so the four entries in the text leave two sections.
    EXPECT_EQ(replaced.errorMessages.keys(), (QList<QString>{u"default"_s, u"zh"_s}));
    EXPECT_EQ(replaced.errorMessageFor(u"A"_s), std::nullopt);
    EXPECT_EQ(replaced.errorMessageFor(u"X"_s), u"flat"_s);
    EXPECT_EQ(replaced.errorMessageFor(u"C"_s), u"second"_s);

    // The first key holding a value is the one read, even when it is no
    // object.
    EXPECT_TRUE(
        clientConfigFromServerData(json(R"({"errorMessages":"x","messages":{"A":"a"}})")).errorMessages.isEmpty());
    // A null does not count as a value, so reading moves on to "messages".
    EXPECT_FALSE(
        clientConfigFromServerData(json(R"({"errorMessages":null,"messages":{"A":"a"}})")).errorMessages.isEmpty());
}

TEST(GatewayClientConfig, MergeAndCacheForm)
{
    // The official URL and the messages are set on this side only, so the merge must take them
    // from here; groupUrl is set on both sides to show which one wins.
    GatewayClientConfig cached;
    cached.officialUrl = u"https://old"_s;
    cached.groupUrl = u"https://old-group"_s;
    cached.errorMessages.insert(u"default"_s, {{u"A"_s, u"old"_s}});
    cached.delayMultiplier = 3;
    cached.delayTimeoutMs = 9000;

    GatewayClientConfig fresh;
    fresh.groupUrl = u""_s;
    fresh.delayMultiplier = 0;
    fresh.delayTimeoutMs = 40000;
    const GatewayClientConfig merged = gateway::mergeClientConfig(cached, fresh);
    // The delays come from the fresh record and are normalised on the way: 0 turns into 1.0 rather
    // than the cached 3, and 40000 into 30000 rather than the cached 9000.
    EXPECT_EQ(merged.delayMultiplier, 1.0);
    EXPECT_EQ(merged.delayTimeoutMs, 30000);
    EXPECT_EQ(merged.officialUrl, u"https://old"_s);
    EXPECT_EQ(merged.groupUrl, u""_s); // present, though empty
    EXPECT_EQ(merged.errorMessages, cached.errorMessages);
    // Without a cached copy the fresh record comes back as read.
    EXPECT_EQ(gateway::mergeClientConfig(std::nullopt, fresh), fresh);

    const Json full = gateway::clientConfigToCacheData(merged, 1'700'000'000'123);
    // Comparing the dumped text pins the order of the keys too. Unset fields such as inviteUrl are
    // left out, while the empty groupUrl is written, so that the difference survives the cache.
    EXPECT_EQ(full.dump(), R"({"delayMultiplier":1.0,"delayTimeoutMs":30000,"officialUrl":"https://old",)"
                           R"("groupUrl":"","errorMessages":{"default":{"A":"old"}},"cachedAt":1700000000123})");
    EXPECT_EQ(gateway::clientConfigToCacheData(GatewayClientConfig{}, 5).dump(),
              R"({"delayMultiplier":1.0,"delayTimeoutMs":5000,"cachedAt":5})");
    // cachedAt belongs to the stored form and not to the record, so the round trip still compares
    // equal.
    EXPECT_EQ(gateway::clientConfigFromCacheData(full), merged);
    // Reading the cache accepts other spellings and numbers held as text, and does not normalise:
    // 700 stays 700 although it is below the minimum of 1000.
    EXPECT_EQ(gateway::clientConfigFromCacheData(json(R"({"delay_multiplier":"2","delay_timeout_ms":"700"})")),
              (GatewayClientConfig{2.0, 700, {}, {}, {}, {}, {}}));
}

// Gives each test one gateway and one client, plus a view of the raw stored text, so that what was
// saved can be checked apart from what the client returns.
class ClientConfigFetchTest : public GatewayFixture {
protected:
    void SetUp() override
    {
        // The gateway has to be up first, since its address is not known before it listens.
        startGateways(1);
        client = makeClient();
    }
    // Gives nullopt when nothing was saved, which is how the failure test tells that the cache was
    // left alone.
    std::optional<QString> cacheText() const
    {
        return prefs->getString(QString::fromLatin1(gateway::clientConfigCacheKey));
    }
    // As a member of the derived class it is destroyed before the fixture's gateways and
    // preferences.
    std::unique_ptr<GatewayClient> client;
};

TEST_F(ClientConfigFetchTest, FetchesMergesAndCaches)
{
    EXPECT_EQ(client->cachedClientConfig(), std::nullopt);
    gateway(0).setData("/client/app-config", R"({"delay":{"timeout":40000,"multiplier":0},"links":{"tg":"t1"},)"
                                             R"("supportUrl":"s1","errorMessages":{"zh_cn":{"bad_request":"错"}}})");
    // The first fetch gives the record as read; the cache holds it normalised.
    const GatewayClientConfig first = runTask(client->clientConfig(false));
    EXPECT_EQ(first.delayTimeoutMs, 40000);
    EXPECT_EQ(first.delayMultiplier, 0.0);
    EXPECT_EQ(first.groupUrl, u"t1"_s);
    const Json stored = Json::parse(cacheText().value_or(QString()).toStdString());
    QStringList keys;
    for (const auto& [key, value] : stored.items())
        keys.append(QString::fromStdString(key));
    // The list follows the stored order. The URLs the server did not send have no entry.
    EXPECT_EQ(keys, (QStringList{u"delayMultiplier"_s, u"delayTimeoutMs"_s, u"groupUrl"_s, u"supportUrl"_s,
                                 u"errorMessages"_s, u"cachedAt"_s}));
    EXPECT_EQ(stored["delayTimeoutMs"], 30000);
    EXPECT_EQ(stored["delayMultiplier"], 1.0);
    // The exact moment of saving is unknown here, so a minute either way is allowed.
    EXPECT_NEAR(double(stored["cachedAt"].get<qint64>()), double(QDateTime::currentMSecsSinceEpoch()), 60'000.0);
    const auto cached = client->cachedClientConfig();
    ASSERT_TRUE(cached);
    EXPECT_EQ(cached->delayTimeoutMs, 30000);
    EXPECT_EQ(cached->errorMessageFor(u"BAD_REQUEST"_s), u"错"_s);

    // A fetch without links or texts keeps the cached ones.
    gateway(0).setData("/client/app-config", R"({"officialUrl":"o2","errorMessages":{}})");
    const GatewayClientConfig second = runTask(client->clientConfig(false));
    EXPECT_EQ(second.officialUrl, u"o2"_s);
    EXPECT_EQ(second.groupUrl, u"t1"_s);
    EXPECT_EQ(second.supportUrl, u"s1"_s);
    EXPECT_EQ(second.errorMessageFor(u"bad_request"_s), u"错"_s);
    // Delays do not carry over as links and texts do: this answer has none, so the default 5000
    // replaces the cached 30000.
    EXPECT_EQ(second.delayTimeoutMs, 5000);
    // With a cached copy to merge with, the fetch returns the merged and normalised record, so
    // this time the result and the cache agree.
    EXPECT_EQ(client->cachedClientConfig(), second);
}

TEST_F(ClientConfigFetchTest, FailuresGiveTheCachedOrTheDefaultSettings)
{
    // Each of these must end in a usable config: neither an error status, a wrong shape, an
    // unreadable body nor a lost connection may reach the caller as an exception.
    const QList<FakeAnswer> failures{
        FakeAnswer::with(500, R"({"ok":false,"error":{"code":"X","message":"down"}})"),
        FakeAnswer::with(200, R"({"ok":false})"),
        FakeAnswer::with(200, R"({"ok":true,"data":[1]})"),
        FakeAnswer::with(200, "not json", "text/plain"),
        FakeAnswer::with(401, R"({"ok":false})"),
        FakeAnswer::closing(),
    };
    for (const auto& failure : failures) {
        gateway(0).setOperationAnswer("/client/app-config", failure);
        for (bool forced : {false, true})
            EXPECT_EQ(runTask(client->clientConfig(forced)), GatewayClientConfig{}) << failure.status;
    }
    EXPECT_EQ(cacheText(), std::nullopt); // nothing was saved

    // 8000 lies within the limits and the multiplier is the default, so normalising changes
    // nothing and the record as read can be compared with the cached one below.
    gateway(0).setData("/client/app-config", R"({"groupUrl":"g","delayTimeoutMs":8000})");
    const GatewayClientConfig good = runTask(client->clientConfig(false));
    for (const auto& failure : failures) {
        gateway(0).setOperationAnswer("/client/app-config", failure);
        EXPECT_EQ(runTask(client->clientConfig(true)), good) << failure.status;
    }

    // A cache that does not read is no cache.
    for (const QString& broken : {u"not json"_s, u"[1,2]"_s, u""_s, u"\"text\""_s, QString(300, u'[')}) {
        // The gateway still closes connections, the last failure set above, so once the stored
        // text is broken only the defaults are left to return.
        ASSERT_TRUE(prefs->setString(QString::fromLatin1(gateway::clientConfigCacheKey), broken));
        EXPECT_EQ(client->cachedClientConfig(), std::nullopt) << broken.toStdString();
        EXPECT_EQ(runTask(client->clientConfig(false)), GatewayClientConfig{});
    }
    // A value of another type under the key must count as no cache as well.
    ASSERT_TRUE(prefs->setInt(QString::fromLatin1(gateway::clientConfigCacheKey), 5));
    EXPECT_EQ(client->cachedClientConfig(), std::nullopt);
}

} // namespace
} // namespace tovra::test
