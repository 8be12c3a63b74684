#pragma once
// A proxy or rule provider of the core.
#include "common/record.h"
#include "models/subscription_info.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace tovra {

// The core's subscription figures, with capitalised keys ("Upload", ...).
// Null gives none; a figure that is not a number fails.
std::optional<SubscriptionInfo> subscriptionInfoFormCore(const Json& j);

struct ExternalProvider {
    using Self = ExternalProvider;
    static constexpr std::string_view recordName = "ExternalProvider";

    QString name;
    QString type;
    std::optional<QString> path;
    qint64 count = 0;
    std::optional<SubscriptionInfo> subscriptionInfo;
    QString vehicleType;
    QDateTime updateAt;

    bool operator==(const ExternalProvider&) const = default;
    static constexpr auto fields()
    {
        return std::tuple{TOVRA_FIELD(name).required(),
                          TOVRA_FIELD(type).required(),
                          TOVRA_FIELD(path),
                          TOVRA_FIELD(count).required(),
                          TOVRA_FIELD(subscriptionInfo).key("subscription-info").reader(&subscriptionInfoFormCore),
                          TOVRA_FIELD(vehicleType).key("vehicle-type").required(),
                          TOVRA_FIELD(updateAt).key("update-at").required()};
    }
};

} // namespace tovra
