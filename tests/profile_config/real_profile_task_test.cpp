/*
 * Builds the final core configuration from a raw profile and the user's settings and compares it
 * with expected JSON, or with a checked-in document byte for byte. Nearly every test starts from
 * one fixed set of settings, changes a few fields and calls the builder directly on its own
 * thread; two calls go through the worker task, to show that it gives the same result and passes
 * errors on. Key order is part of what is tested, since the document's text and its MD5 depend on
 * it.
 */
#include "profile_config/config_errors.h"
#include "profile_config/real_profile_task.h"

#include "common/string_ext.h"
#include "support/run_task.h"

#include <QFile>

#include <gtest/gtest.h>

namespace tovra {
namespace {

using namespace Qt::Literals::StringLiterals;

Json parse(const char* text) { return Json::parse(text); }

// Settings that differ from every default, so a value taken from the wrong
// place shows.
MakeRealProfileState fixedState(Json raw)
{
    MakeRealProfileState s;
    // These two show up in provider paths: directory and id give
    // /home/u/.tovra/profiles/providers/42/, followed by proxies or rules and a hash.
    s.profilesPath = u"/home/u/.tovra/profiles"_s;
    s.profileId = 42;
    s.rawConfig = std::move(raw);
    PatchClashConfig& p = s.realPatchConfig;
    // Five different ports, so that two swapped fields cannot cancel out; each also differs from
    // the port 1 that the raw profiles use.
    p.mixedPort = 7899;
    p.socksPort = 7898;
    p.port = 7897;
    p.redirPort = 7896;
    p.tproxyPort = 7895;
    p.mode = Mode::global;
    p.allowLan = true;
    p.logLevel = LogLevel::warning;
    p.ipv6 = false;
    p.findProcessMode = FindProcessMode::off;
    p.keepAliveInterval = 15;
    p.unifiedDelay = false;
    p.tcpConcurrent = false;
    p.tun.enable = true;
    p.tun.stack = TunStack::gvisor;
    p.tun.routeAddress = {u"10.0.0.0/8"_s}; // never reaches the document
    p.geodataLoader = GeodataLoader::standard;
    p.externalController = ExternalControllerStatus::open;
    // One value mixes both separators and must become a list of three. The other has a separator
    // but only one address after splitting, and must stay the text it was, trailing comma and
    // blank included.
    p.hosts = {{u"nas.lan"_s, u"192.168.1.2, 192.168.1.3;192.168.1.4"_s}, {u"one.lan"_s, u"10.0.0.1, "_s}};
    // Used for "global-ua" only while the settings name no user agent of their own.
    s.defaultUA = u"tovra/v1.0.0 Platform/windows"_s;
    return s;
}

// Touches many of the rewrites at once: a port the settings overrule, providers with and without a
// URL, sniffer ports as numbers and as a range, a host name that the settings also define, and a
// closing MATCH line that gives added rules their target.
const char* const smallRaw = R"({
  "mixed-port": 1,
  "secret": "keep-me",
  "proxies": [
    {"name": "hk-1", "type": "ss", "server": "hk1.example.net", "port": 443, "cipher": "aes-256-gcm", "password": "x"},
    {"name": "jp-1", "type": "trojan", "server": "jp1.example.net", "port": 443, "password": "y"}
  ],
  "proxy-groups": [{"name": "Proxy", "type": "select", "proxies": ["hk-1", "jp-1"], "use": ["sub"]}],
  "proxy-providers": {
    "sub": {"type": "http", "url": "https://sub.example.net/p?token=1", "path": "./elsewhere.yaml", "interval": 3600},
    "local": {"type": "file", "path": "./proxies/local.yaml"}
  },
  "rule-providers": {
    "ads": {"type": "http", "behavior": "domain", "url": "https://rules.example.net/ads.yaml"},
    "mine": {"type": "file", "behavior": "classical", "path": "./rules/a.yaml"}
  },
  "sniffer": {"enable": true, "sniff": {"HTTP": {"ports": [80, "8080-8090"]}, "TLS": {"ports": [443]}}},
  "dns": {"enable": true, "nameserver": ["https://doh.example/dns-query"]},
  "hosts": {"router.lan": "192.168.1.1", "nas.lan": "10.9.9.9"},
  "rules": ["RULE-SET,ads,REJECT", "DOMAIN-SUFFIX,example.org,Proxy", "MATCH,Proxy"]
})";

QByteArray readFixture(const char* name)
{
    // Opened without text mode, so no line ending is converted and the bytes can be compared and
    // hashed. A failed open is recorded but does not stop the test; the empty result then fails
    // the comparison as well.
    QFile f(QStringLiteral(TOVRA_PROFILE_CONFIG_DATA "/") + QLatin1String(name));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << name;
    return f.readAll();
}

// Skips the worker and the text output: the result is the JSON document itself, and errors are
// thrown straight to the caller.
Json built(MakeRealProfileState s) { return detail::makeRealProfileConfig(std::move(s)); }

// Walks the map in its own order, which the tests expect to be the order of insertion. Comparing
// two JSON objects would not state that order as plainly when it fails.
std::vector<std::string> keysOf(const Json& map)
{
    std::vector<std::string> out;
    for (auto it = map.begin(); it != map.end(); ++it)
        out.push_back(it.key());
    return out;
}

Rule rule(const char* line) { return Rule::parse(QString::fromUtf8(line), 1); }

TEST(RealProfileTask, SmallProfileGivesTheCheckedInDocumentAndItsMd5)
{
    const QByteArray expected = readFixture("real_profile.yaml");
    MakeRealProfileState s = fixedState(parse(smallRaw));
    // The lower-case "match" is no group name but a request for the profile's own MATCH target,
    // here Proxy. The second rule carries an option after its policy, so the policy is not simply
    // the last field.
    s.addedRules = {rule("DOMAIN,added.example,match"), rule("IP-CIDR,10.1.0.0/16,DIRECT,no-resolve")};
    // The same state goes through the direct call and the worker, so any difference between the
    // two results comes from the path taken.
    const RealProfile first = detail::makeRealProfileTask(s);
    const RealProfile second = test::runTask(makeRealProfileTask(s)); // on the worker
    EXPECT_EQ(first, second);
    // Compared as bytes, so quoting, indentation and key order all count, not just the values. A
    // deliberate change to the output needs a new document and a new hash below.
    EXPECT_EQ(first.config.toUtf8(), expected);
    EXPECT_EQ(first.md5, toMd5(QByteArrayView(expected)));
    // Written out as a literal so that an error in toMd5 cannot hide by appearing on both sides,
    // as it could in the line above.
    EXPECT_EQ(first.md5, u"92f9532fd4b5fc5f52b4b666c3cb9837"_s); // md5sum of the file
}

TEST(RealProfileTask, KeysOfAnEmptyConfigurationFollowTheirOrderOfFirstInsertion)
{
    // With an empty profile no key has a place yet, so this is the order in which the builder
    // first writes them. Moving a step in the builder changes this list, the document's text and
    // its MD5.
    const std::vector<std::string> order{"external-controller",
                                         "external-ui",
                                         "interface-name",
                                         "external-ui-url",
                                         "tcp-concurrent",
                                         "unified-delay",
                                         "ipv6",
                                         "log-level",
                                         "port",
                                         "socks-port",
                                         "keep-alive-interval",
                                         "mixed-port",
                                         "redir-port",
                                         "tproxy-port",
                                         "find-process-mode",
                                         "allow-lan",
                                         "mode",
                                         "tun",
                                         "geodata-loader",
                                         "profile",
                                         "geox-url",
                                         "global-ua",
                                         "hosts",
                                         "dns",
                                         "rules"};
    const Json out = built(fixedState(Json::object()));
    EXPECT_EQ(keysOf(out), order);
    EXPECT_EQ(out["external-controller"], "127.0.0.1:9090");
    EXPECT_EQ(out["port"], 7897);
    EXPECT_EQ(out["socks-port"], 7898);
    EXPECT_EQ(out["rules"], Json::array());
    EXPECT_EQ(keysOf(out["tun"]),
              (std::vector<std::string>{"enable", "device", "dns-hijack", "stack", "route-address", "auto-route"}));
    EXPECT_EQ(out["tun"]["route-address"], Json::array());
    EXPECT_EQ(out["global-ua"], "tovra/v1.0.0 Platform/windows");

    // Groups are written only when there are some: the list above has no "proxy-groups", and here
    // the key lands next to last. A set user agent beats the default one, and a closed controller
    // gives an empty text, not a missing key.
    MakeRealProfileState custom = fixedState(Json::object());
    ProxyGroup g;
    g.name = u"Mine"_s;
    g.proxies = QList<QString>{u"DIRECT"_s};
    custom.proxyGroups = {g};
    custom.realPatchConfig.globalUa = u"ua/1"_s;
    custom.realPatchConfig.externalController = ExternalControllerStatus::close;
    const Json withGroups = built(custom);
    auto keys = keysOf(withGroups);
    EXPECT_EQ(keys[keys.size() - 2], "proxy-groups");
    EXPECT_EQ(withGroups["proxy-groups"][0]["name"], "Mine");
    EXPECT_EQ(withGroups["global-ua"], "ua/1");
    EXPECT_EQ(withGroups["external-controller"], "");
}

TEST(RealProfileTask, MixedPortKeepsItsPlaceWithTheSettingsValue)
{
    // A key the profile already has is overwritten where it stands. Here "mixed-port" stays first
    // with the value 7899, while in an empty profile it comes twelfth, between
    // "keep-alive-interval" and "redir-port".
    const Json out = built(fixedState(parse(R"({"mixed-port": 1})")));
    const auto keys = keysOf(out);
    // An assertion, not an expectation: with fewer than 14 keys the iterator below would run past
    // the end.
    ASSERT_GE(keys.size(), 17u);
    EXPECT_EQ(std::vector<std::string>(keys.begin(), keys.begin() + 14),
              (std::vector<std::string>{"mixed-port", "external-controller", "external-ui", "interface-name",
                                        "external-ui-url", "tcp-concurrent", "unified-delay", "ipv6", "log-level",
                                        "port", "socks-port", "keep-alive-interval", "redir-port", "tproxy-port"}));
    EXPECT_EQ(out["mixed-port"], 7899);
    EXPECT_EQ(out["port"], 7897);
    EXPECT_EQ(out["socks-port"], 7898);
}

// One row of the table: a raw profile, a change to the fixed settings, and the one section to
// compare. The other sections are not looked at, so each row stays about a single rule.
struct EdgeCase {
    const char* name;
    const char* raw;
    std::function<void(MakeRealProfileState&)> change;
    const char* key;      // top-level key to compare
    const char* expected; // its JSON
};

TEST(RealProfileTask, EdgeCases)
{
    // Shared changes: one leaves the settings alone, the other asks for the system resolver, which
    // must be added at the end and only if the list lacks it.
    const auto none = [](MakeRealProfileState&) {};
    const auto appendSystem = [](MakeRealProfileState& s) { s.appendSystemDns = true; };
    // Both providers with the URL "U" end in the same hash, since the name comes from the URL
    // alone; the proxies and rules directories keep them apart. A provider of type http without a
    // URL has nothing to hash and keeps its path.
    const std::vector<EdgeCase> cases{
        {"hosts split several, keep one with its separator, keep the profile's others",
         R"({"hosts": {"a.lan": "1.1.1.1", "nas.lan": "x"}})", none, "hosts",
         R"({"a.lan": "1.1.1.1", "nas.lan": ["192.168.1.2", "192.168.1.3", "192.168.1.4"], "one.lan": "10.0.0.1, "})"},
        {"profile DNS enabled, no override: left alone",
         R"({"dns": {"enable": true, "nameserver": ["8.8.8.8"], "listen": ":53"}})", none, "dns",
         R"({"enable": true, "nameserver": ["8.8.8.8"], "listen": ":53"})"},
        {"profile DNS enabled, no override, system resolver added once",
         R"({"dns": {"enable": true, "nameserver": ["8.8.8.8"]}})", appendSystem, "dns",
         R"({"enable": true, "nameserver": ["8.8.8.8", "system://"]})"},
        {"system resolver already there is not repeated",
         R"({"dns": {"enable": true, "nameserver": ["system://", "8.8.8.8"]}})", appendSystem, "dns",
         R"({"enable": true, "nameserver": ["system://", "8.8.8.8"]})"},
        {"profile DNS enabled without nameservers gets the system resolver", R"({"dns": {"enable": true}})",
         appendSystem, "dns", R"({"enable": true, "nameserver": ["system://"]})"},
        {"custom rules replace the profile's", R"({"rules": ["MATCH,DIRECT"]})",
         [](MakeRealProfileState& s) {
             // Rules set here take the place of the profile's whole list, unlike added rules,
             // which go in front of it.
             s.rules = {rule("DOMAIN,a.example,Proxy"), rule("MATCH,Proxy")};
         },
         "rules", R"(["DOMAIN,a.example,Proxy", "MATCH,Proxy"])"},
        {"no custom rules keep the profile's", R"({"rules": ["DOMAIN,b.example,DIRECT", "MATCH,DIRECT"]})", none,
         "rules", R"(["DOMAIN,b.example,DIRECT", "MATCH,DIRECT"])"},
        {"added MATCH targets take the profile's last MATCH group",
         R"({"proxy-groups": [{"name": "Auto", "type": "url-test", "proxies": ["DIRECT"]}],
             "rules": ["MATCH,REJECT", "DOMAIN,x.example,DIRECT", "MATCH,Auto", "GEOIP,CN,DIRECT"]})",
         [](MakeRealProfileState& s) {
             // Two spellings of the target, neither in capitals, both resolve. The profile has two
             // MATCH lines, and the last one counts, so the target is Auto and not REJECT, even
             // though another rule follows it.
             s.addedRules = {rule("DOMAIN,a.example,match"), rule("DOMAIN,b.example,Match"),
                             rule("DOMAIN,c.example,DIRECT")};
         },
         "rules",
         R"(["DOMAIN,a.example,Auto", "DOMAIN,b.example,Auto", "DOMAIN,c.example,DIRECT", "MATCH,REJECT",
             "DOMAIN,x.example,DIRECT", "MATCH,Auto", "GEOIP,CN,DIRECT"])"},
        {"added MATCH targets without a MATCH line name no policy: left out",
         R"({"rules": ["DOMAIN,x.example,DIRECT", "MATCH", ""]})",
         [](MakeRealProfileState& s) { s.addedRules = {rule("DOMAIN,a.example,MATCH")}; }, "rules",
         R"(["DOMAIN,x.example,DIRECT", "MATCH", ""])"},
        // The core refuses a whole configuration in which one rule names a
        // policy it cannot resolve: an added rule whose group this
        // configuration no longer holds is left out; the built-in policies,
        // the groups and the proxies are resolved, letter by letter.
        {"added rules naming a policy the configuration lacks are left out",
         R"({"proxies": [{"name": "hk-1", "type": "ss"}], "proxy-groups": [{"name": "Auto", "type": "select"}],
             "rules": ["MATCH,Auto"]})",
         [](MakeRealProfileState& s) {
             // Of the six, "Gone" exists nowhere and "auto" differs from the group in its first
             // letter, so both are dropped. Auto is a group, hk-1 a proxy, and REJECT-DROP and
             // GLOBAL are built in, so four stay, in their order, ahead of the profile's rule.
             s.addedRules = {rule("DOMAIN,a.example,Auto"),        rule("DOMAIN,b.example,Gone"),
                             rule("DOMAIN,c.example,auto"),        rule("DOMAIN,d.example,hk-1"),
                             rule("DOMAIN,e.example,REJECT-DROP"), rule("MATCH,GLOBAL")};
         },
         "rules",
         R"(["DOMAIN,a.example,Auto", "DOMAIN,d.example,hk-1", "DOMAIN,e.example,REJECT-DROP", "MATCH,GLOBAL",
             "MATCH,Auto"])"},
        {"http provider with url gets the md5 path; without url and other types keep theirs",
         R"({"proxy-providers": {"a": {"type": "http", "url": "U"}, "b": {"type": "http", "path": "./b.yaml"},
             "c": {"type": "file", "path": "c.yaml"}, "d": {"type": "inline"}}})",
         none, "proxy-providers",
         R"({"a": {"type": "http", "url": "U", "path": "/home/u/.tovra/profiles/providers/42/proxies/4c614360da93c0a041b22e537de151eb"},
             "b": {"type": "http", "path": "./b.yaml"}, "c": {"type": "file", "path": "c.yaml"}, "d": {"type": "inline"}})"},
        {"http rule provider goes under rules",
         R"({"rule-providers": {"r": {"type": "http", "url": "U", "behavior": "domain"}}})", none, "rule-providers",
         R"({"r": {"type": "http", "url": "U", "behavior": "domain", "path": "/home/u/.tovra/profiles/providers/42/rules/4c614360da93c0a041b22e537de151eb"}})"},
        {"sniffer ports become texts", R"({"sniffer": {"sniff": {"HTTP": {"ports": [80, "443"]}, "QUIC": {}}}})", none,
         "sniffer", R"({"sniff": {"HTTP": {"ports": ["80", "443"]}, "QUIC": {}}})"},
        {"store-selected off inside the profile's own section", R"({"profile": {"store-fake-ip": true}})", none,
         "profile", R"({"store-fake-ip": true, "store-selected": false})"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new state for each row, so no change carries over. The row's change runs after the
        // fixed values are set and can therefore replace them.
        MakeRealProfileState s = fixedState(parse(c.raw));
        c.change(s);
        // A key the builder did not write reads as null here, and no row expects null, so an
        // absent section shows up as a mismatch.
        EXPECT_EQ(built(s)[c.key], parse(c.expected));
    }
}

TEST(RealProfileTask, DnsReplacedByTheOverride)
{
    // Without a DNS section of its own the profile gets the override, with
    // the system resolver once, whether or not it is asked for again.
    for (bool appendSystem : {false, true}) {
        // Both passes must give the same result: the override that stands in for an absent section
        // already ends with the system resolver, so asking for it again adds nothing.
        MakeRealProfileState s = fixedState(Json::object());
        s.appendSystemDns = appendSystem;
        const Json dns = built(s)["dns"];
        // Compared with the keys of a default Dns, so the section must have exactly its fields in
        // its order, with nothing left out or added.
        EXPECT_EQ(keysOf(dns), keysOf(toJson(Dns{})));
        EXPECT_EQ(dns["nameserver"],
                  parse(R"(["https://dns.alidns.com/dns-query", "https://doh.pub/dns-query", "system://"])"));
    }
    // Disabled profile DNS is replaced too.
    EXPECT_EQ(built(fixedState(parse(R"({"dns": {"enable": false, "listen": ":1"}})")))["dns"]["listen"],
              "0.0.0.0:1053");
    // With the override on, an enabled profile DNS is replaced and the policy
    // values are split like hosts.
    MakeRealProfileState s = fixedState(parse(R"({"dns": {"enable": true, "nameserver": ["9.9.9.9"]}})"));
    s.overrideDns = true;
    s.realPatchConfig.dns.nameserver = {u"1.1.1.1"_s};
    // One value of each kind: two addresses become a list, a single one stays a text.
    s.realPatchConfig.dns.nameserverPolicy = {{u"+.corp"_s, u"10.0.0.53, 10.0.0.54"_s}, {u"+.home"_s, u"10.1.1.1"_s}};
    const Json dns = built(s)["dns"];
    EXPECT_EQ(dns["nameserver"], parse(R"(["1.1.1.1"])"));
    EXPECT_EQ(dns["nameserver-policy"], parse(R"({"+.corp": ["10.0.0.53", "10.0.0.54"], "+.home": "10.1.1.1"})"));
}

TEST(RealProfileTask, UnsafeProviderPathsAndWrongShapesFailTheRun)
{
    using namespace std::string_literals;
    // A path is followed step by step: rules/../../x goes one down and two up, so it ends above
    // the home directory. Backslashes count as separators and drive letters as roots on every
    // platform. The http entry has no URL, so its own path is kept and must be checked too. The s
    // suffix keeps the text behind the NUL.
    const std::vector<std::pair<std::string, const char*>> unsafe{
        {"/etc/passwd", "file"},    {"../x", "file"}, {"rules/../../x", "file"}, {"\\\\server\\share", "file"},
        {"C:\\Windows\\x", "file"}, {"c:x", "http"},  {"a\\..\\..\\b", "file"},  {"a\0b"s, "file"},
    };
    for (const auto& [path, type] : unsafe) {
        SCOPED_TRACE(path);
        // Built as an object, not parsed from text, so that backslashes and the NUL need no JSON
        // escaping.
        Json raw = Json::object();
        raw["rule-providers"]["evil"] = {{"type", type}, {"path", path}};
        // Written out with try because the message matters as well as the type: it must name the
        // provider. Any other exception leaves the loop and fails the test.
        try {
            built(fixedState(raw));
            ADD_FAILURE() << "accepted";
        } catch (const ProfileConfigError& e) {
            EXPECT_EQ(e.message(), u"Provider \"evil\" path must stay inside the home directory"_s);
        }
    }
    // Two dots inside a longer name are no step upwards: only a part that is exactly ".." is.
    // These paths must also come back unchanged, with the leading "./" kept.
    for (const char* safe : {"./rules/a.yaml", "rules/a..b.yaml", "..a/b"}) {
        Json raw = Json::object();
        raw["proxy-providers"]["ok"] = {{"type", "file"}, {"path", safe}};
        EXPECT_EQ(built(fixedState(raw))["proxy-providers"]["ok"]["path"], safe);
    }

    // From the worker as thrown there.
    EXPECT_THROW(test::runTask(makeRealProfileTask(fixedState(parse(R"({"dns": ["1.1.1.1"]})")))), ConfigTypeError);
    // Each row has one value of the wrong JSON type: a list for a map, a text for a list, a number
    // among the rules, a number as URL, or a list as the whole profile. All must be type errors,
    // unlike the path failures above, and none may be skipped or converted in silence.
    for (const char* raw : {R"({"dns": ["1.1.1.1"]})", R"({"tun": "on"})", R"({"sniffer": {"sniff": []}})",
                            R"({"rules": "MATCH,DIRECT"})", R"({"rules": ["MATCH,DIRECT", 1]})",
                            R"({"proxy-providers": {"p": {"type": "http", "url": 5}}})", R"([1, 2])"}) {
        SCOPED_TRACE(raw);
        EXPECT_THROW(built(fixedState(parse(raw))), ConfigTypeError);
    }
}

} // namespace
} // namespace tovra
