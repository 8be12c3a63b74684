#pragma once
// The argument of "setupConfig"; the core link adds the key "config" with the
// configuration document before sending.
#include "common/record.h"

#include <QString>

namespace tovra {

struct SetupParams {
    using Self = SetupParams;
    static constexpr std::string_view recordName = "SetupParams";

    OrderedMap<QString, QString> selectedMap;
    QString testUrl;

    bool operator==(const SetupParams&) const = default;
    static constexpr auto fields()
    {
        return std::tuple{TOVRA_FIELD(selectedMap).key("selected-map"), TOVRA_FIELD(testUrl).key("test-url")};
    }
};

} // namespace tovra
