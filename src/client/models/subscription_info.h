#pragma once
// Traffic counters (bytes) and expiry (seconds since the Unix epoch, below 1
// meaning none) of a subscription.
#include "common/record.h"

#include <QString>

#include <optional>

namespace tovra {

struct SubscriptionInfo {
    using Self = SubscriptionInfo;
    static constexpr std::string_view recordName = "SubscriptionInfo";

    qint64 upload = 0;
    qint64 download = 0;
    qint64 total = 0;
    qint64 expire = 0;

    bool operator==(const SubscriptionInfo&) const = default;
    static constexpr auto fields()
    {
        return std::tuple{TOVRA_FIELD(upload), TOVRA_FIELD(download), TOVRA_FIELD(total), TOVRA_FIELD(expire)};
    }

    // Reads a "subscription-userinfo" header value
    // ("upload=1; download=2; total=3; expire=4"). Never fails: anything
    // malformed counts as 0.
    static SubscriptionInfo formHString(const std::optional<QString>& header);
};

} // namespace tovra
