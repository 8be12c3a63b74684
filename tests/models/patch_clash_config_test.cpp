/*
 * Pins how the core's configuration patch is defaulted, read from JSON and written back. JSON text
 * goes through read(), and the result is compared field by field or as a whole record with ==.
 * Reading has two regimes: a bad strict field, or a section of the wrong JSON type, throws
 * JsonReadError for the whole object, while a fault inside tun, dns or geox-url replaces only that
 * section with its default. Further tests cover the section defaults, the tun settings derived for
 * a route mode, and the copy helper for the tun section.
 */
#include "models/patch_clash_config.h"

#include <gtest/gtest.h>

namespace tovra {
namespace {

// Parses and reads in one step. The text must be valid JSON, because a syntax slip would fail in
// Json::parse before the reader under test runs.
PatchClashConfig read(const char* text) { return fromJson<PatchClashConfig>(Json::parse(text)); }

TEST(PatchClashConfig, DefaultIsTheEmptyObjectAndWritesTheCoreKeysInOrder)
{
    const PatchClashConfig def;
    EXPECT_EQ(read("{}"), def);
    const Json j = toJson(def);
    // Keys are collected in the order Json holds them, so the comparison fails on a moved key as
    // well as on a missing or extra one.
    std::vector<std::string> keys;
    for (const auto& [k, v] : j.items())
        keys.push_back(k);
    EXPECT_EQ(
        keys,
        (std::vector<std::string>{
            "mixed-port",          "socks-port", "port", "redir-port",        "tproxy-port",         "mode",
            "allow-lan",           "log-level",  "ipv6", "find-process-mode", "keep-alive-interval", "unified-delay",
            "tcp-concurrent",      "tun",        "dns",  "geox-url",          "geodata-loader",      "global-ua",
            "external-controller", "hosts"}));
    EXPECT_EQ(j["mixed-port"], 7890);
    EXPECT_EQ(j["tun"]["device"], "tovra");
    // Comparing the dumped text also fixes the key order inside tun, which lookups by key cannot
    // show.
    EXPECT_EQ(
        j["tun"].dump(),
        R"({"enable":false,"device":"tovra","auto-route":false,"stack":"mixed","dns-hijack":["any:53"],"route-address":[]})");
    EXPECT_EQ(j["external-controller"], "");
    EXPECT_TRUE(j["global-ua"].is_null());
    EXPECT_EQ(j["hosts"], Json::object());
    EXPECT_EQ(j["dns"]["enhanced-mode"], "fake-ip");
    EXPECT_EQ(j["dns"]["fallback-filter"]["geoip-code"], "CN");
    EXPECT_EQ(j["geodata-loader"], "memconservative");
    // The written default holds a null global-ua, so this also proves that the reader accepts null
    // there.
    EXPECT_EQ(fromJson<PatchClashConfig>(j), def);
    EXPECT_TRUE(toString(def).startsWith(QStringLiteral("PatchClashConfig(mixedPort: 7890, socksPort: 0, ")));
}

TEST(PatchClashConfig, DefaultsKeepTheirStatedShape)
{
    const Dns dns;
    // The size is asserted first because first() below needs a non-empty list.
    ASSERT_EQ(dns.nameserver.size(), 2);
    EXPECT_EQ(dns.proxyServerNameserver, QList<QString>{dns.nameserver.first()});
    ASSERT_EQ(dns.nameserverPolicy.size(), 3);
    // The last key is checked by position, so adding a policy entry after it breaks this test as
    // well as the size check.
    EXPECT_EQ(dns.nameserverPolicy.keys().last(), QStringLiteral("geosite:cn"));
    EXPECT_EQ(dns.nameserverPolicy.value(QStringLiteral("geosite:cn")), dns.nameserver.first());
    EXPECT_EQ(dns.fakeIpFilter.first(), QStringLiteral("*.lan"));
    for (const auto& f : dns.fallback)
        EXPECT_TRUE(f.startsWith(QStringLiteral("tls://")));
    const GeoXUrl geo;
    EXPECT_TRUE(geo.mmdb.endsWith(QStringLiteral("/geoip.metadb")));
    EXPECT_TRUE(geo.asn.endsWith(QStringLiteral("/GeoLite2-ASN.mmdb")));
    EXPECT_TRUE(geo.geoip.endsWith(QStringLiteral("/geoip.dat")));
    EXPECT_TRUE(geo.geosite.endsWith(QStringLiteral("/geosite.dat")));
}

TEST(PatchClashConfig, ReadsValuesByTheCoreRules)
{
    // The unknown key "extra" must not disturb the reading of its neighbours.
    auto c = read(R"({"keep-alive-interval":15.7,"mixed-port":7891.9,"external-controller":"127.0.0.1:9090",
                      "find-process-mode":"off","global-ua":"ua/1","hosts":{"b":"1.1.1.1","a":"2.2.2.2"},"extra":[1]})");
    // Fractions are cut off, not rounded: 15.7 gives 15 and 7891.9 gives 7891.
    EXPECT_EQ(c.keepAliveInterval, 15);
    EXPECT_EQ(c.mixedPort, 7891);
    EXPECT_EQ(c.externalController, ExternalControllerStatus::open);
    EXPECT_EQ(c.findProcessMode, FindProcessMode::off);
    EXPECT_EQ(c.globalUa, QStringLiteral("ua/1"));
    // The hosts keep the order of the document, b before a, rather than being sorted.
    EXPECT_EQ(c.hosts.keys(), (QList<QString>{"b", "a"}));
    EXPECT_EQ(read(R"({"external-controller":""})").externalController, ExternalControllerStatus::close);
    EXPECT_EQ(fromJson<PatchClashConfig>(toJson(c)), c);
}

// Unlike "mode" or "log-level", this field never fails the reading here: an unknown word, a word
// in the wrong case and a number all end as always.
TEST(PatchClashConfig, FindProcessModeOutsideItsTableReadsAsAlways)
{
    for (const char* text :
         {R"({"find-process-mode":"strict"})", R"({"find-process-mode":"Off"})", R"({"find-process-mode":3})"})
        EXPECT_EQ(read(text).findProcessMode, FindProcessMode::always) << text;
}

TEST(PatchClashConfig, StrictFieldsFailTheWholeReading)
{
    struct Case {
        const char* json;
        const char* message; // empty: any message
    };
    // Enum words are matched exactly, so "Rule" is refused although "rule" is listed. The other
    // rows give a value of the wrong JSON type, such as a port or a flag written as a string,
    // where no conversion is tried.
    const Case cases[] = {
        {R"({"mode":"Rule"})", "`Rule` is not one of the supported values: rule, global, direct"},
        {R"({"external-controller":"0.0.0.0:9090"})",
         "`0.0.0.0:9090` is not one of the supported values: , 127.0.0.1:9090"},
        {R"({"log-level":"trace"})", "`trace` is not one of the supported values: debug, info, warning, error, silent"},
        {R"({"geodata-loader":"fast"})", "`fast` is not one of the supported values: standard, memconservative"},
        {R"({"dns":"1.1.1.1"})", ""},
        {R"({"tun":[]})", ""},
        {R"({"geox-url":true})", ""},
        {R"({"hosts":{"a":1}})", ""},
        {R"({"allow-lan":"true"})", ""},
        {R"({"mixed-port":"7890"})", ""},
    };
    // Only JsonReadError is caught, so an exception of an unrelated type escapes and fails the
    // test. The failure message names the JSON, since all rows share one loop.
    for (const auto& c : cases) {
        try {
            read(c.json);
            ADD_FAILURE() << "no failure for " << c.json;
        } catch (const JsonReadError& e) {
            if (*c.message) {
                EXPECT_STREQ(e.what(), c.message);
            }
        }
    }
}

TEST(PatchClashConfig, FaultsInsideTheLenientSectionsGiveTheirWholeDefault)
{
    // Each of the three sections mixes a sound value with a bad one: the stack name, the numeric
    // listen address and the numeric asn. The sound values must go too, so a section is never half
    // read, while mixed-port outside them is kept.
    auto c = read(R"({"mixed-port":1,
                      "tun":{"enable":true,"stack":"lwip"},
                      "dns":{"enable":false,"listen":53},
                      "geox-url":{"mmdb":"https://x/geoip.metadb","asn":7}})");
    EXPECT_EQ(c.mixedPort, 1);
    EXPECT_EQ(c.tun, Tun{});
    EXPECT_FALSE(c.tun.enable);
    EXPECT_EQ(c.dns, Dns{});
    EXPECT_TRUE(c.dns.enable);
    EXPECT_EQ(c.geoXUrl, GeoXUrl{});

    // A fault one level deeper, an array as a policy value or a string as the geoip flag, still
    // costs the whole dns section and not just the nested part.
    EXPECT_EQ(read(R"({"dns":{"enable":false,"nameserver-policy":{"a":["1.1.1.1"]}}})").dns, Dns{});
    EXPECT_EQ(read(R"({"dns":{"enable":false,"fallback-filter":{"geoip":"yes"}}})").dns, Dns{});
    EXPECT_EQ(read(R"({"dns":{}})").dns, Dns{});
    // A null section counts as an absent one. This differs from a string or an array in its place,
    // which throws in the strict test above.
    EXPECT_EQ(read(R"({"tun":null,"dns":null,"geox-url":null})"), PatchClashConfig{});

    // A sound section is read as it stands.
    auto good =
        read(R"({"tun":{"enable":true,"stack":"gvisor"},"dns":{"enable":false},"geox-url":{"asn":"https://a/asn"}})");
    EXPECT_TRUE(good.tun.enable);
    EXPECT_EQ(good.tun.stack, TunStack::gvisor);
    EXPECT_FALSE(good.dns.enable);
    EXPECT_EQ(good.geoXUrl.asn, QStringLiteral("https://a/asn"));
    // A key missing from a sound section takes its own default and leaves the given keys alone.
    EXPECT_EQ(good.geoXUrl.mmdb, GeoXUrl{}.mmdb);
}

// Called directly, the lenient readers also absorb a value that is no object at all, null or an
// array, and return the default record.
TEST(PatchClashConfig, LenientReadersTakeNothing)
{
    EXPECT_EQ(Tun::safeFormJson(Json()), Tun{});
    EXPECT_EQ(GeoXUrl::safeFormJson(Json()), GeoXUrl{});
    EXPECT_EQ(Dns::safeDnsFromJson(Json::array()), Dns{});
}

TEST(PatchClashConfig, RealTunAlwaysRoutesAutomaticallyWithoutRouteAddresses)
{
    Tun stored;
    stored.enable = true;
    stored.device = QStringLiteral("utun9");
    stored.stack = TunStack::system;
    stored.dnsHijack = {QStringLiteral("1.1.1.1:53")};
    stored.autoRoute = false;
    stored.routeAddress = {QStringLiteral("10.0.0.0/8")};
    // Looping over enumValues covers each listed route mode, so a mode added to that list is
    // tested without a change here.
    for (auto mode : enumValues<RouteMode>()) {
        Tun real = getRealTun(stored, mode);
        // The expectation starts as a copy of the stored record, so the comparison also proves
        // that enable, device, stack and dnsHijack pass through unchanged.
        Tun expected = stored;
        expected.autoRoute = true;
        expected.routeAddress.clear();
        EXPECT_EQ(real, expected);
    }
}

TEST(PatchClashConfig, NestedCopyWithChangesOnlyTheTunSection)
{
    const PatchClashConfig def;
    auto on = def.copyWithTun([](Tun& t) { t.enable = true; });
    EXPECT_NE(on, def);
    EXPECT_TRUE(on.tun.enable);
    // Undoing the one change must lead back to the default, which shows that the copy altered no
    // other field. The source is const, so the callback can only have worked on a copy.
    auto back = on;
    back.tun.enable = false;
    EXPECT_EQ(back, def);
}

} // namespace
} // namespace tovra
