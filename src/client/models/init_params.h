/*
 * Holds a home directory and a version number for the core, with "home-dir" as the JSON key of the
 * first.
 */
#pragma once
// The argument of "initClash".
#include "common/record.h"

#include <QString>

namespace tovra {

struct InitParams {
    using Self = InitParams;
    static constexpr std::string_view recordName = "InitParams";

    QString homeDir;
    qint64 version = 0;

    bool operator==(const InitParams&) const = default;
    static constexpr auto fields() { return std::tuple{TOVRA_FIELD(homeDir).key("home-dir"), TOVRA_FIELD(version)}; }
};

} // namespace tovra
