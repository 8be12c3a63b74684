/*
 * Reads the TUN flag of the overrides and builds an update that changes it on a copy, leaving its
 * input intact.
 */
#include "views/dashboard/tun_switch.h"

namespace tovra {

bool selectTunEnabled(const PatchClashConfig& config) { return config.tun.enable; }

std::function<PatchClashConfig(const PatchClashConfig&)> withTunEnabled(bool enable)
{
    return [enable](const PatchClashConfig& config) {
        PatchClashConfig next = config;
        next.tun.enable = enable;
        return next;
    };
}

} // namespace tovra
