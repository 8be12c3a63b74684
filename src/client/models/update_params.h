/*
 * Holds the runtime overrides as one comparable value record and can derive a copy with a changed
 * TUN section.
 */
#pragma once
// The argument of "updateConfig": the user's core overrides that the core
// takes while running, with the TUN section actually in effect.
#include "common/record.h"
#include "enum/enum.h"
#include "models/patch_clash_config.h"

namespace tovra {

struct UpdateParams {
    using Self = UpdateParams;
    static constexpr std::string_view recordName = "UpdateParams";

    Tun tun;
    qint64 mixedPort = 0;
    bool allowLan = false;
    FindProcessMode findProcessMode = FindProcessMode::always;
    Mode mode = Mode::rule;
    LogLevel logLevel = LogLevel::info;
    bool ipv6 = false;
    bool tcpConcurrent = false;
    ExternalControllerStatus externalController = ExternalControllerStatus::close;
    bool unifiedDelay = false;

    bool operator==(const UpdateParams&) const = default;
    static constexpr auto fields()
    {
        // Members with names of several words override their key with a hyphenated spelling, so
        // mixedPort is written as "mixed-port"; tun, mode and ipv6 keep their own names.
        return std::tuple{TOVRA_FIELD(tun),
                          TOVRA_FIELD(mixedPort).key("mixed-port"),
                          TOVRA_FIELD(allowLan).key("allow-lan"),
                          TOVRA_FIELD(findProcessMode).key("find-process-mode"),
                          TOVRA_FIELD(mode),
                          TOVRA_FIELD(logLevel).key("log-level"),
                          TOVRA_FIELD(ipv6),
                          TOVRA_FIELD(tcpConcurrent).key("tcp-concurrent"),
                          TOVRA_FIELD(externalController).key("external-controller"),
                          TOVRA_FIELD(unifiedDelay).key("unified-delay")};
    }

    // The nested copy-with of the TUN section.
    template <class F>
    UpdateParams copyWithTun(F&& change) const
    {
        // The callable receives the copy's section as an lvalue and has to take it by reference:
        // one that takes Tun by value would change a temporary and the result would equal *this.
        // The original record stays untouched.
        UpdateParams out = *this;
        change(out.tun);
        return out;
    }
};

} // namespace tovra
