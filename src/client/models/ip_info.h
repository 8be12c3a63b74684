#pragma once
// The client's public address as an IP-information service reports it; one
// reader per answer shape. A reader fails with "invalid json" when either of
// its two keys is missing or not a text.
#include "common/json.h"

#include <QString>

namespace tovra {

struct IpInfo {
    QString ip;
    QString countryCode;

    bool operator==(const IpInfo&) const = default;

    static IpInfo fromCountryJson(const Json& j);     // "ip", "country"
    static IpInfo fromCountryCodeJson(const Json& j); // "ip", "country_code"
    static IpInfo fromQueryJson(const Json& j);       // "query", "countryCode"
    static IpInfo fromCcJson(const Json& j);          // "ip", "cc"
};

QString toString(const IpInfo& info);

} // namespace tovra
