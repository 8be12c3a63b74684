#pragma once
// An entry of the installed-applications list. On this platform the list
// stays empty and no entry is ever made, so the record carries nothing.
#include "common/record.h"

namespace tovra {

struct Package {
    using Self = Package;
    static constexpr std::string_view recordName = "Package";

    bool operator==(const Package&) const = default;
    static constexpr auto fields() { return std::tuple{}; }
};

} // namespace tovra
