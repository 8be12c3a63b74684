/*
 * Turns the answers of IP-information services into IpInfo; the four readers share one routine and
 * differ only in the keys they pass.
 */
#include "models/ip_info.h"

#include "common/enum_meta.h"

using namespace Qt::StringLiterals;

namespace tovra {

namespace {
QString text(const Json& j, const char* key)
{
    if (!j.is_object())
        throw JsonReadError("invalid json");
    auto it = j.find(key);
    if (it == j.end() || !it->is_string())
        throw JsonReadError("invalid json");
    // The kind was checked above, so get_ref cannot raise a type error here.
    return QString::fromStdString(it->get_ref<const std::string&>());
}

IpInfo read(const Json& j, const char* ipKey, const char* countryKey)
{
    return IpInfo{text(j, ipKey), text(j, countryKey)};
}
} // namespace

IpInfo IpInfo::fromCountryJson(const Json& j) { return read(j, "ip", "country"); }

IpInfo IpInfo::fromCountryCodeJson(const Json& j) { return read(j, "ip", "country_code"); }

IpInfo IpInfo::fromQueryJson(const Json& j) { return read(j, "query", "countryCode"); }

IpInfo IpInfo::fromCcJson(const Json& j) { return read(j, "ip", "cc"); }

// Both values go into one arg call, so a "%2" inside the first is not replaced in turn.
QString toString(const IpInfo& info) { return u"IpInfo(ip: %1, countryCode: %2)"_s.arg(info.ip, info.countryCode); }

} // namespace tovra
