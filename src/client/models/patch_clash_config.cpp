/*
 * Reads sections of the overrides with a fallback to defaults, and derives the TUN section the
 * core gets.
 */
#include "models/patch_clash_config.h"

namespace tovra {

Tun Tun::safeFormJson(const Json& j) noexcept { return safeFromJson<Tun>(j); }

Dns Dns::safeDnsFromJson(const Json& j) noexcept { return safeFromJson<Dns>(j); }

GeoXUrl GeoXUrl::safeFormJson(const Json& j) noexcept { return safeFromJson<GeoXUrl>(j); }

Tun getRealTun(const Tun& tun, RouteMode /*routeMode*/)
{
    // The changes go to a copy, so the stored routing choices survive.
    Tun out = tun;
    out.autoRoute = true;
    out.routeAddress.clear();
    return out;
}

namespace detail {
FindProcessMode readFindProcessMode(const Json& j)
{
    // An unknown text and a value of another kind both fall through.
    if (j.is_string())
        if (auto v = enumTryFromText<FindProcessMode>(std::string_view(j.get_ref<const std::string&>())))
            return *v;
    return FindProcessMode::always;
}
} // namespace detail

} // namespace tovra
