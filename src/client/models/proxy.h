#pragma once
// One proxy entry: its name, its type text and, for a group, the member it
// currently uses.
#include "common/record.h"

#include <QString>

#include <optional>

namespace tovra {

struct Proxy {
    using Self = Proxy;
    static constexpr std::string_view recordName = "Proxy";

    QString name;
    QString type;
    std::optional<QString> now;

    bool operator==(const Proxy&) const = default;
    static constexpr auto fields()
    {
        return std::tuple{TOVRA_FIELD(name).required(), TOVRA_FIELD(type).required(), TOVRA_FIELD(now)};
    }
};

} // namespace tovra
