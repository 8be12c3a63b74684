/*
 * Builds one large JSON configuration purely from index arithmetic, so each run gets the same
 * data. The parts refer to each other by text: groups list proxies through the same name function
 * that the proxies use, and rules spell out group names, so a changed spelling must change
 * everywhere. The finished value is built once and shared by reference, and a recursive walk
 * writes such a value to a YAML emitter.
 */
#pragma once
// The configuration of a large profile (5,000 proxies, 200 groups, 50,000
// rules) as the core reads it back, shared by the benchmarks that write or
// build configuration documents, and yaml-cpp's emitter over the same value
// for comparison.
#include "common/json.h"

#include <yaml-cpp/yaml.h>

#include <string>

namespace bench_profile {

using tovra::Json;

inline const char* const kRegions[] = {"🇭🇰 香港", "🇯🇵 日本", "🇸🇬 新加坡", "🇺🇸 美国", "🇹🇼 台湾", "🇰🇷 韩国"};

// Region and counter together make each name unique for non-negative indices: 7 gives the second
// region, counter 2 and x2. The modulus must match the number of regions.
inline std::string proxyName(int i)
{
    return std::string(kRegions[i % 6]) + " " + std::to_string(i / 6 + 1) + " | IPLC x" + std::to_string(i % 3 + 1);
}

// The index modulo 3 picks one of three shapes with different fields and nesting, so neighbouring
// entries differ. The result depends on the index alone.
inline Json proxy(int i)
{
    const std::string host = "node" + std::to_string(i) + ".edge.example.net";
    switch (i % 3) {
    case 0:
        // Adding 1000 to a remainder below 9000 keeps the suffix at four digits, so the last uuid
        // group stays twelve characters long: index 3 ends in 1003.
        return {{"name", proxyName(i)},
                {"type", "vmess"},
                {"server", host},
                {"port", 443},
                {"uuid", "b831381d-6324-4d53-ad4f-8cda48b3" + std::to_string(1000 + i % 9000)},
                {"alterId", 0},
                {"cipher", "auto"},
                {"tls", true},
                {"skip-cert-verify", false},
                {"network", "ws"},
                {"ws-opts", {{"path", "/v2ray?ed=2048"}, {"headers", {{"Host", host}}}}},
                {"udp", true}};
    case 1:
        return {{"name", proxyName(i)},
                {"type", "ss"},
                {"server", host},
                {"port", 20000 + i % 999},
                {"cipher", "aes-256-gcm"},
                {"password", "p@ss:" + std::to_string(i)},
                {"udp", true}};
    default:
        return {{"name", proxyName(i)},
                {"type", "trojan"},
                {"server", host},
                {"port", 443},
                {"password", "tr-" + std::to_string(i * 7919)},
                {"sni", host},
                {"alpn", Json::array({"h2", "http/1.1"})},
                {"skip-cert-verify", false},
                {"udp", true}};
    }
}

inline Json configuration()
{
    // A braced list of name and value pairs becomes an object. Lists are spelled with Json::array,
    // since empty braces would give null.
    Json doc = {
        {"mixed-port", 7890},
        {"allow-lan", false},
        {"mode", "rule"},
        {"log-level", "info"},
        {"ipv6", false},
        {"external-controller", "127.0.0.1:9090"},
        {"unified-delay", true},
        {"geox-url", {{"geoip", "https://example.org/geoip.dat"}, {"mmdb", "https://example.org/geoip.metadb"}}},
        {"tun",
         {{"enable", true},
          {"stack", "mixed"},
          {"device", "tovra"},
          {"auto-route", true},
          {"dns-hijack", Json::array({"any:53"})},
          {"route-exclude-address", Json::array()}}},
        {"dns",
         {{"enable", true},
          {"ipv6", false},
          {"enhanced-mode", "fake-ip"},
          {"fake-ip-range", "198.18.0.1/16"},
          {"fake-ip-filter", Json::array({"*.lan", "+.local", "time.*.com", "+.msftconnecttest.com"})},
          {"default-nameserver", Json::array({"223.5.5.5", "119.29.29.29"})},
          {"nameserver", Json::array({"https://doh.pub/dns-query", "https://dns.alidns.com/dns-query"})},
          {"fallback", Json::array({"tls://8.8.4.4", "tls://1.1.1.1"})},
          {"fallback-filter", {{"geoip", true}, {"geoip-code", "CN"}, {"ipcidr", Json::array({"240.0.0.0/4"})}}},
          {"nameserver-policy", {{"+.example.cn", "223.5.5.5"}, {"geosite:cn", Json::array({"119.29.29.29"})}}}}},
        {"hosts", {{"router.lan", "192.168.1.1"}, {"nas.lan", "192.168.1.2"}}},
    };

    Json proxies = Json::array();
    for (int i = 0; i < 5000; ++i)
        proxies.push_back(proxy(i));
    doc["proxies"] = std::move(proxies);

    Json groups = Json::array();
    for (int g = 0; g < 200; ++g) {
        Json members = Json::array();
        // The first group holds every proxy, which makes it by far the longest list in the
        // document.
        if (g == 0) {
            for (int i = 0; i < 5000; ++i)
                members.push_back(proxyName(i));
        } else {
            members.push_back("DIRECT");
            // 13 shares no factor with 5000, so the 100 picks within a group are distinct. Group 1
            // starts at proxy 97 and ends at 97 + 99 * 13 = 1384; later groups wrap round through
            // the modulo.
            for (int k = 0; k < 100; ++k)
                members.push_back(proxyName((g * 97 + k * 13) % 5000));
        }
        Json group = {{"name", g == 0 ? std::string("🚀 节点选择") : "🎯 Group " + std::to_string(g)},
                      {"type", g % 4 == 0 ? "select" : "url-test"},
                      {"proxies", std::move(members)}};
        // The same test as for the type above: only url-test groups get the probe settings.
        if (g % 4 != 0) {
            group["url"] = "https://www.gstatic.com/generate_204";
            group["interval"] = 300;
            group["tolerance"] = 50;
        }
        groups.push_back(std::move(group));
    }
    doc["proxy-groups"] = std::move(groups);

    static const char* const kinds[] = {"DOMAIN-SUFFIX", "DOMAIN-KEYWORD", "DOMAIN",
                                        "IP-CIDR",       "GEOSITE",        "PROCESS-NAME"};
    Json rules = Json::array();
    // One short of the full count, because the closing MATCH rule is added after the loop.
    for (int r = 0; r < 49'999; ++r) {
        const int k = r % 6;
        std::string value =
            k == 3 ? "10." + std::to_string(r % 256) + "." + std::to_string(r / 256 % 256) + ".0/24,no-resolve"
                   : "site" + std::to_string(r) + ".example.com";
        // Every fifth rule goes to DIRECT. The others name groups 1 to 199, never 0, whose name is
        // spelled differently: rule 4 goes to group 5, rule 199 to group 1.
        rules.push_back(std::string(kinds[k]) + "," + value + ","
                        + (r % 5 == 0 ? "DIRECT" : "🎯 Group " + std::to_string(r % 199 + 1)));
    }
    // Must match the name of group 0 exactly.
    rules.push_back("MATCH,🚀 节点选择");
    doc["rules"] = std::move(rules);
    return doc;
}

inline const Json& document()
{
    // Built on the first call, so a benchmark that must not time the building has to call this
    // beforehand.
    static const Json doc = configuration();
    return doc;
}

inline void emit(YAML::Emitter& out, const Json& v)
{
    switch (v.type()) {
    case Json::value_t::object:
        out << YAML::BeginMap;
        for (auto it = v.begin(); it != v.end(); ++it) {
            out << YAML::Key << it.key() << YAML::Value;
            emit(out, it.value());
        }
        out << YAML::EndMap;
        break;
    case Json::value_t::array:
        out << YAML::BeginSeq;
        for (const auto& item : v)
            emit(out, item);
        out << YAML::EndSeq;
        break;
    case Json::value_t::string:
        // Forced quotes keep text such as "true" or "443" from being read back as a boolean or
        // number.
        out << YAML::DoubleQuoted << v.get_ref<const std::string&>();
        break;
    case Json::value_t::boolean:
        out << v.get<bool>();
        break;
    case Json::value_t::number_integer:
        out << v.get<std::int64_t>();
        break;
    case Json::value_t::number_unsigned:
        out << v.get<std::uint64_t>();
        break;
    case Json::value_t::number_float:
        out << v.get<double>();
        break;
    default:
        out << YAML::Null;
        break;
    }
}

} // namespace bench_profile
