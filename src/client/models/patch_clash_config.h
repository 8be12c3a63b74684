/*
 * Describes the settings laid over the proxy core's configuration, with the defaults a new object
 * starts from. Each record lists its members in fields(), which ties them to their JSON keys, and
 * PatchClashConfig holds Tun, Dns and GeoXUrl as sections. On reading, these three go through
 * their own safe readers, so a fault inside one gives that section its defaults instead of failing
 * the whole read. The TUN section has two more paths: copyWithTun makes an edited copy of the
 * whole record, and getRealTun derives what the core gets.
 */
#pragma once
// The user's overrides of the proxy core's configuration. The JSON keys are the
// core's own kebab-case keys, so the same names reach the configuration
// document that the core receives.
#include "common/record.h"
#include "enum/enum.h"

#include <QList>
#include <QString>

#include <optional>

namespace tovra {

using namespace Qt::StringLiterals;

// Tells the core when to prefer the answers of Dns::fallback over those of Dns::nameserver.
struct FallbackFilter {
    using Self = FallbackFilter;
    static constexpr std::string_view recordName = "FallbackFilter";

    bool geoip = true;
    // With `geoip` on, an answer whose address lies outside this country makes the core turn to
    // the fallback servers.
    QString geoipCode = u"CN"_s;
    QList<QString> geosite;
    QList<QString> ipcidr{u"240.0.0.0/4"_s};
    QList<QString> domain{u"+.google.com"_s, u"+.facebook.com"_s, u"+.youtube.com"_s};

    bool operator==(const FallbackFilter&) const = default;
    static constexpr auto fields()
    {
        return std::tuple{TOVRA_FIELD(geoip), TOVRA_FIELD(geoipCode).key("geoip-code"), TOVRA_FIELD(geosite),
                          TOVRA_FIELD(ipcidr), TOVRA_FIELD(domain)};
    }
};

struct Tun {
    using Self = Tun;
    static constexpr std::string_view recordName = "Tun";

    bool enable = false;
    QString device = u"tovra"_s;
    // Only the stored choice: getRealTun sets it to true for the core, and empties `routeAddress`
    // as well.
    bool autoRoute = false;
    TunStack stack = TunStack::mixed;
    // Catches DNS queries to any address on port 53, so the core answers them itself.
    QList<QString> dnsHijack{u"any:53"_s};
    QList<QString> routeAddress;

    bool operator==(const Tun&) const = default;
    static constexpr auto fields()
    {
        return std::tuple{TOVRA_FIELD(enable),
                          TOVRA_FIELD(device),
                          TOVRA_FIELD(autoRoute).key("auto-route"),
                          TOVRA_FIELD(stack),
                          TOVRA_FIELD(dnsHijack).key("dns-hijack"),
                          TOVRA_FIELD(routeAddress).key("route-address")};
    }

    // Null (nothing) or any fault inside the object gives the whole default.
    static Tun safeFormJson(const Json& j) noexcept;
};

// The TUN section as the core gets it: automatic routing without route
// addresses, whatever is stored. The route mode does not change the result.
Tun getRealTun(const Tun& tun, RouteMode routeMode);

// Settings of the core's own DNS server. The server lists have different jobs, so an entry can't
// be moved freely from one to another.
struct Dns {
    using Self = Dns;
    static constexpr std::string_view recordName = "Dns";

    bool enable = true;
    // Binds every IPv4 interface, on port 1053 instead of the usual 53.
    QString listen = u"0.0.0.0:1053"_s;
    bool preferH3 = false;
    bool useHosts = true;
    bool useSystemHosts = true;
    bool respectRules = false;
    bool ipv6 = true;
    // These servers resolve the host names of the other DNS servers, such as dns.alidns.com below,
    // so they must be given as plain addresses.
    QList<QString> defaultNameserver{u"223.5.5.5"_s};
    // In this mode the core answers a query with a made-up address and maps it back to the name
    // when a connection to it arrives.
    DnsMode enhancedMode = DnsMode::fakeIp;
    QString fakeIpRange = u"198.18.0.1/16"_s;
    // Names that get their real address even in fake-ip mode.
    QList<QString> fakeIpFilter{u"*.lan"_s, u"time.windows.com"_s};
    // Names matched here go to the given server instead of `nameserver`. A key may be a plain
    // name, a "+." suffix or a "geosite:" category.
    OrderedMap<QString, QString> nameserverPolicy{{u"dns.alidns.com"_s, u"223.5.5.5"_s},
                                                  {u"+.home.arpa"_s, u"192.168.1.1"_s},
                                                  {u"geosite:cn"_s, u"https://dns.alidns.com/dns-query"_s}};
    QList<QString> nameserver{u"https://dns.alidns.com/dns-query"_s, u"https://doh.pub/dns-query"_s};
    QList<QString> fallback{u"tls://8.8.4.4"_s, u"tls://1.0.0.1"_s};
    // Resolves the host names of the proxy servers themselves, a look-up that can't wait for a
    // proxy connection.
    QList<QString> proxyServerNameserver{u"https://dns.alidns.com/dns-query"_s};
    FallbackFilter fallbackFilter;

    bool operator==(const Dns&) const = default;
    static constexpr auto fields()
    {
        return std::tuple{TOVRA_FIELD(enable),
                          TOVRA_FIELD(listen),
                          TOVRA_FIELD(preferH3).key("prefer-h3"),
                          TOVRA_FIELD(useHosts).key("use-hosts"),
                          TOVRA_FIELD(useSystemHosts).key("use-system-hosts"),
                          TOVRA_FIELD(respectRules).key("respect-rules"),
                          TOVRA_FIELD(ipv6),
                          TOVRA_FIELD(defaultNameserver).key("default-nameserver"),
                          TOVRA_FIELD(enhancedMode).key("enhanced-mode"),
                          TOVRA_FIELD(fakeIpRange).key("fake-ip-range"),
                          TOVRA_FIELD(fakeIpFilter).key("fake-ip-filter"),
                          TOVRA_FIELD(nameserverPolicy).key("nameserver-policy"),
                          TOVRA_FIELD(nameserver),
                          TOVRA_FIELD(fallback),
                          TOVRA_FIELD(proxyServerNameserver).key("proxy-server-nameserver"),
                          TOVRA_FIELD(fallbackFilter).key("fallback-filter")};
    }

    // Any fault inside the object, also in its fallback filter, gives the
    // whole default.
    static Dns safeDnsFromJson(const Json& j) noexcept;
};

// Download addresses of the geodata files.
struct GeoXUrl {
    using Self = GeoXUrl;
    static constexpr std::string_view recordName = "GeoXUrl";

    // The "latest/download" form follows the newest release, so the file behind an unchanged
    // address can change.
    QString mmdb = u"https://github.com/MetaCubeX/meta-rules-dat/releases/latest/download/geoip.metadb"_s;
    QString asn = u"https://github.com/MetaCubeX/meta-rules-dat/releases/latest/download/GeoLite2-ASN.mmdb"_s;
    QString geoip = u"https://github.com/MetaCubeX/meta-rules-dat/releases/latest/download/geoip.dat"_s;
    QString geosite = u"https://github.com/MetaCubeX/meta-rules-dat/releases/latest/download/geosite.dat"_s;

    bool operator==(const GeoXUrl&) const = default;
    static constexpr auto fields()
    {
        return std::tuple{TOVRA_FIELD(mmdb), TOVRA_FIELD(asn), TOVRA_FIELD(geoip), TOVRA_FIELD(geosite)};
    }

    // Null (nothing) or any fault inside the object gives the whole default.
    static GeoXUrl safeFormJson(const Json& j) noexcept;
};

namespace detail {
// Any value outside the table reads as `always` rather than failing.
FindProcessMode readFindProcessMode(const Json& j);
} // namespace detail

struct PatchClashConfig {
    using Self = PatchClashConfig;
    static constexpr std::string_view recordName = "PatchClashConfig";

    // Takes both HTTP and SOCKS clients on one port; the four ports below are 0, which leaves
    // their listeners off.
    qint64 mixedPort = 7890;
    qint64 socksPort = 0;
    qint64 port = 0;
    qint64 redirPort = 0;
    qint64 tproxyPort = 0;
    Mode mode = Mode::rule;
    bool allowLan = false;
    LogLevel logLevel = LogLevel::error;
    bool ipv6 = true;
    FindProcessMode findProcessMode = FindProcessMode::always;
    qint64 keepAliveInterval = 30;
    // Leaves connection set-up out of the measured delay, so that proxies of different protocols
    // compare fairly.
    bool unifiedDelay = true;
    // Dials all addresses of a host at once and keeps the first connection that succeeds.
    bool tcpConcurrent = true;
    Tun tun;
    Dns dns;
    GeoXUrl geoXUrl;
    GeodataLoader geodataLoader = GeodataLoader::memconservative;
    std::optional<QString> globalUa;
    ExternalControllerStatus externalController = ExternalControllerStatus::close;
    OrderedMap<QString, QString> hosts;

    bool operator==(const PatchClashConfig&) const = default;
    // A member without key(), such as `port`, goes by its own name in the JSON, so renaming it
    // would lose stored values and miss the core's key.
    static constexpr auto fields()
    {
        return std::tuple{TOVRA_FIELD(mixedPort).key("mixed-port"),
                          TOVRA_FIELD(socksPort).key("socks-port"),
                          TOVRA_FIELD(port),
                          TOVRA_FIELD(redirPort).key("redir-port"),
                          TOVRA_FIELD(tproxyPort).key("tproxy-port"),
                          TOVRA_FIELD(mode),
                          TOVRA_FIELD(allowLan).key("allow-lan"),
                          TOVRA_FIELD(logLevel).key("log-level"),
                          TOVRA_FIELD(ipv6),
                          TOVRA_FIELD(findProcessMode).key("find-process-mode").reader(&detail::readFindProcessMode),
                          TOVRA_FIELD(keepAliveInterval).key("keep-alive-interval"),
                          TOVRA_FIELD(unifiedDelay).key("unified-delay"),
                          TOVRA_FIELD(tcpConcurrent).key("tcp-concurrent"),
                          TOVRA_FIELD(tun).reader(&readObjectWith<Tun, &Tun::safeFormJson>),
                          TOVRA_FIELD(dns).reader(&readObjectWith<Dns, &Dns::safeDnsFromJson>),
                          TOVRA_FIELD(geoXUrl).key("geox-url").reader(&readObjectWith<GeoXUrl, &GeoXUrl::safeFormJson>),
                          TOVRA_FIELD(geodataLoader).key("geodata-loader"),
                          TOVRA_FIELD(globalUa).key("global-ua"),
                          TOVRA_FIELD(externalController).key("external-controller"),
                          TOVRA_FIELD(hosts)};
    }

    // The nested copy-with of the TUN section: a copy that differs only in
    // what `change` does to its `tun`.
    template <class F>
    PatchClashConfig copyWithTun(F&& change) const
    {
        PatchClashConfig out = *this;
        // `change` gets the copy's section by reference and must edit it in place; what it returns
        // is ignored.
        change(out.tun);
        return out;
    }
};

} // namespace tovra
