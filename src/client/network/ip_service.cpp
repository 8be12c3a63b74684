#include "network/ip_service.h"

#include <array>

// Set by the build (src/client/CMakeLists.txt): seven URLs separated by
// spaces, or none.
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

QList<IpService> builtInIpServices()
{
    return ipServiceTable(QString::fromUtf8(TOVRA_IP_SERVICE_URLS).split(QLatin1Char(' '), Qt::SkipEmptyParts));
}

} // namespace tovra
