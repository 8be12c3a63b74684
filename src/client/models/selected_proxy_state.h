#pragma once
// The proxy really in use behind a selection, followed through nested groups,
// with the test URL of the innermost group that names one.
#include "common/record.h"

#include <QString>

#include <optional>

namespace tovra {

struct SelectedProxyState {
    using Self = SelectedProxyState;
    static constexpr std::string_view recordName = "SelectedProxyState";

    QString proxyName;
    bool group = false;
    std::optional<QString> testUrl;

    bool operator==(const SelectedProxyState&) const = default;
    static constexpr auto fields()
    {
        return std::tuple{TOVRA_FIELD(proxyName), TOVRA_FIELD(group), TOVRA_FIELD(testUrl)};
    }

    // The address the proxy's delay is measured and stored under: its own
    // group's, else `fallback` (the shown group's).
    QString delayTestUrl(const QString& fallback) const
    {
        const QString own = testUrl.value_or(QString()).trimmed();
        return own.isEmpty() ? fallback : own;
    }
};

} // namespace tovra
