#include "network/ip_service.h"

#include <array>

// Set by the build (src/client/CMakeLists.txt): seven URLs separated by
// spaces in place of the public services, or none. TOVRA_IP_SERVICES_OFF is
// set by the demo build, which reaches nothing beyond the machine.
#ifndef TOVRA_IP_SERVICE_URLS
#define TOVRA_IP_SERVICE_URLS ""
#endif

namespace tovra {

QList<IpService> ipServiceTable(const QStringList& urls)
{
    static constexpr std::array<IpInfo (*)(const Json&), ipServiceCount> readers{
        &IpInfo::fromCountryCodeJson, &IpInfo::fromCcJson,          &IpInfo::fromCountryCodeJson, &IpInfo::fromCcJson,
        &IpInfo::fromQueryJson,       &IpInfo::fromCountryCodeJson, &IpInfo::fromCountryJson,
    };
    QList<IpService> table;
    if (urls.size() != ipServiceCount)
        return table;
    for (qsizetype i = 0; i < ipServiceCount; ++i)
        table.append(IpService{QUrl(urls[i]), readers[static_cast<std::size_t>(i)]});
    return table;
}

QList<IpService> publicIpServices()
{
    // Each answers a GET with a JSON object about the address it comes from,
    // in the shape of its place: "ip"/"country_code", "ip"/"cc",
    // "ip"/"country_code", "ip"/"cc", "query"/"countryCode" (whose free
    // service is clear text only), "ip"/"country_code", "ip"/"country".
    static const QStringList urls{
        QStringLiteral("https://ipapi.co/json/"),  QStringLiteral("https://api.myip.com/"),
        QStringLiteral("https://api.ip.sb/geoip"), QStringLiteral("https://ident.me/json"),
        QStringLiteral("http://ip-api.com/json/"), QStringLiteral("https://ipwho.is/"),
        QStringLiteral("https://ipinfo.io/json"),
    };
    return ipServiceTable(urls);
}

QList<IpService> builtInIpServices()
{
    const QStringList named = QString::fromUtf8(TOVRA_IP_SERVICE_URLS).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (!named.isEmpty())
        return ipServiceTable(named);
#ifdef TOVRA_IP_SERVICES_OFF
    return {};
#else
    return publicIpServices();
#endif
}

} // namespace tovra
