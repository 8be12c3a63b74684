#pragma once
// The public IP-information services the IP check asks: seven endpoints, each
// paired with the reader of its answer's shape. The order of the table is the
// order in which the requests start.

#include "common/json.h"
#include "models/ip_info.h"

#include <QList>
#include <QStringList>
#include <QUrl>

namespace tovra {

struct IpService {
    QUrl url;
    IpInfo (*read)(const Json& answer) = nullptr;
};

// The number of services a table holds and the answer shapes in table order:
// "ip"/"country_code", "ip"/"cc", "ip"/"country_code", "ip"/"cc",
// "query"/"countryCode" (plain HTTP), "ip"/"country_code", "ip"/"country".
inline constexpr qsizetype ipServiceCount = 7;

// The seven shapes paired in order with the given endpoints; an empty table
// unless exactly seven are given.
QList<IpService> ipServiceTable(const QStringList& urls);

// The public IP-information services a release build asks.
QList<IpService> publicIpServices();

// The table of this build: the seven endpoints of the build setting
// TOVRA_IP_SERVICE_URLS when it names them, else the public services; none
// in the demo build, which reaches nothing beyond the machine (the check
// then finds no IP at once).
QList<IpService> builtInIpServices();

} // namespace tovra
