/*
 * Holds two texts and ties them through fields() to the hyphenated JSON keys, which must stay as
 * they are for the core to recognise them.
 */
#pragma once
// The argument of "changeProxy".
#include "common/record.h"

#include <QString>

namespace tovra {

struct ChangeProxyParams {
    using Self = ChangeProxyParams;
    static constexpr std::string_view recordName = "ChangeProxyParams";

    QString groupName;
    QString proxyName;

    bool operator==(const ChangeProxyParams&) const = default;
    static constexpr auto fields()
    {
        return std::tuple{TOVRA_FIELD(groupName).key("group-name"), TOVRA_FIELD(proxyName).key("proxy-name")};
    }
};

} // namespace tovra
