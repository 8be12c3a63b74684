/*
 * Covers the JSON reading of proxy groups, proxies and the reduced view of a core configuration
 * that contains them. Absent optional fields stay empty and are written as null, while a missing
 * required field or a wrong type throws JsonReadError. Groups and rules without an id receive a
 * new one on each reading, so two readings of the same text are not equal. A fault in one nested
 * element fails the reading of the whole configuration.
 */
#include "models/clash_config.h"
#include "models/proxy.h"
#include "models/proxy_group.h"

#include <gtest/gtest.h>

namespace tovra {
namespace {

TEST(ProxyGroup, MinimalObjectGetsAFreshIdAndNothingElse)
{
    // The same text is read twice to show that the id is made by the reading and not derived from
    // the content.
    const Json j = Json::parse(R"({"name":"PROXY","type":"select"})");
    const ProxyGroup a = fromJson<ProxyGroup>(j);
    const ProxyGroup b = fromJson<ProxyGroup>(j);
    EXPECT_NE(a.id, b.id);
    EXPECT_FALSE(a.profileId);
    EXPECT_FALSE(a.proxies);
    EXPECT_FALSE(a.interval);
    EXPECT_FALSE(a.order);
    EXPECT_EQ(a.type, GroupType::Selector);

    // Written back with all keys, absent ones as null; read again it is equal.
    const Json written = toJson(a);
    EXPECT_EQ(written.size(), 22u);
    EXPECT_TRUE(written.at("proxies").is_null());
    EXPECT_EQ(written.at("disable-udp"), nullptr);
    // The written form includes the generated id, so this reading keeps it instead of making a new
    // one; without that the records would differ.
    EXPECT_EQ(fromJson<ProxyGroup>(written), a);
}

TEST(ProxyGroup, ReadsKebabKeysAndIntegerParts)
{
    // The JSON keys use hyphens, apart from profileId. The interval 300.5 loses its fraction and
    // becomes 300, and order is text here, not a number.
    const auto g = fromJson<ProxyGroup>(Json::parse(R"({"profileId":3,"id":8,"name":"auto","type":"url-test",
        "proxies":["a","b"],"interval":300.5,"max-failed-times":2,"exclude-filter":"x","include-all":true,"order":"a1"})"));
    EXPECT_EQ(g.profileId, 3);
    EXPECT_EQ(g.id, 8);
    EXPECT_EQ(g.type, GroupType::URLTest);
    EXPECT_EQ(g.proxies, QList<QString>({"a", "b"}));
    EXPECT_EQ(g.interval, 300);
    EXPECT_EQ(g.maxFailedTimes, 2);
    EXPECT_EQ(g.excludeFilter, QStringLiteral("x"));
    EXPECT_EQ(g.includeAll, true);
    EXPECT_EQ(g.order, QStringLiteral("a1"));
}

TEST(ProxyGroup, BadObjectsFail)
{
    // The type must be the exact configuration word: "select" is accepted, but "Select" and
    // "selector" are not, even though the enum value is called Selector. The remaining rows drop a
    // required key or give a wrong type, including one bad element in an otherwise sound list.
    for (const char* text : {
             R"({"name":"g","type":"Select"})",
             R"({"name":"g","type":"selector"})",
             R"({"name":"g"})",
             R"({"type":"select"})",
             R"({"name":1,"type":"select"})",
             R"({"name":"g","type":"select","interval":"300"})",
             R"({"name":"g","type":"select","proxies":["a",1]})",
             R"({"name":"g","type":"select","lazy":"yes"})",
         })
        EXPECT_THROW(fromJson<ProxyGroup>(Json::parse(text)), JsonReadError) << text;
}

TEST(Proxy, NowIsOptionalNameAndTypeAreNot)
{
    const auto p = fromJson<Proxy>(Json::parse(R"({"name":"a","type":"Shadowsocks"})"));
    EXPECT_EQ(p, (Proxy{"a", "Shadowsocks", std::nullopt}));
    // An absent now is written as an explicit null, so the key is present in the output either
    // way.
    EXPECT_EQ(toJson(p).dump(), R"({"name":"a","type":"Shadowsocks","now":null})");
    EXPECT_THROW(fromJson<Proxy>(Json::parse(R"({"name":"a"})")), JsonReadError);
}

TEST(ClashConfig, EmptyObjectIsTheDefault)
{
    EXPECT_EQ(fromJson<ClashConfig>(Json::object()), ClashConfig{});
    // The text comparison pins the names and order of the seven keys, and shows that empty lists
    // are written rather than left out.
    EXPECT_EQ(
        toJson(ClashConfig{}).dump(),
        R"({"proxy-groups":[],"rules":[],"proxies":[],"proxy-providers":[],"rule-providers":[],"sub-rules":[],"proxyTypeMap":{}})");
}

TEST(ClashConfig, ReadsTheReducedView)
{
    // Keys outside the view, such as mixed-port, are present to show that they do no harm. The
    // null sub-rules must read as an empty list.
    const Json j = Json::parse(R"({
        "mixed-port": 7890,
        "proxies": [{"name":"a","type":"ss","server":"x"}],
        "proxy-groups": [{"name":"PROXY","type":"select","proxies":["a"]}],
        "rules": ["DOMAIN,a.com,PROXY", "MATCH,DIRECT"],
        "rule-providers": {"zeta": {"type":"http"}, "alpha": {"type":"file"}},
        "sub-rules": null,
        "proxyTypeMap": {"a":"ss"}
    })");
    const ClashConfig a = fromJson<ClashConfig>(j);
    // The size is asserted before rules[1] is touched.
    ASSERT_EQ(a.rules.size(), 2);
    EXPECT_EQ(a.rules[1].rawValue(), QStringLiteral("MATCH,DIRECT"));
    // Providers come as an object, of which only the key names are kept, in document order: zeta
    // before alpha.
    EXPECT_EQ(a.ruleProviders, QList<QString>({"zeta", "alpha"}));
    EXPECT_TRUE(a.subRules.isEmpty());
    EXPECT_EQ(a.proxies.size(), 1);
    EXPECT_EQ(a.proxyTypeMap.value("a"), QStringLiteral("ss"));

    // Rules and groups without ids get fresh ones at every reading.
    const ClashConfig b = fromJson<ClashConfig>(j);
    EXPECT_NE(a, b);
    ClashConfig c = b;
    // With the rules and groups of the first reading put in, the two become equal, so the
    // generated ids are the only kind of difference between readings of the same text.
    c.rules = a.rules;
    c.proxyGroups = a.proxyGroups;
    EXPECT_EQ(a, c);
}

TEST(ClashConfig, OneBadElementFailsTheWhole)
{
    // "MATCH" alone has no target and so is no valid rule; Rule::parse reports that as
    // std::invalid_argument, but a configuration reading has to report JsonReadError. The other
    // rows hold an unknown group type, a proxy without a name, or a value of the wrong JSON type.
    for (const char* text : {
             R"({"proxy-groups":[{"name":"g","type":"balance"}]})",
             R"({"rules":["MATCH"]})",
             R"({"rules":[1]})",
             R"({"rules":"MATCH,DIRECT"})",
             R"({"proxies":[{"type":"ss"}]})",
             R"({"rule-providers":["a"]})",
             R"({"proxyTypeMap":{"a":1}})",
         })
        EXPECT_THROW(fromJson<ClashConfig>(Json::parse(text)), JsonReadError) << text;
}

} // namespace
} // namespace tovra
