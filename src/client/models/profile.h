#pragma once
// One proxy configuration the client knows: where it comes from, when it was
// last downloaded, how often it refreshes, the user's choices in its groups and
// how it is overridden before it reaches the core.
#include "common/duration_codec.h"
#include "common/record.h"
#include "enum/enum.h"
#include "models/subscription_info.h"

#include <QDateTime>
#include <QString>

#include <chrono>
#include <optional>

namespace tovra {

struct Profile {
    using Self = Profile;
    static constexpr std::string_view recordName = "Profile";

    qint64 id = 0;
    QString label;
    std::optional<QString> currentGroupName;
    QString url;
    std::optional<QDateTime> lastUpdateDate;
    std::chrono::microseconds autoUpdateDuration{0};
    std::optional<SubscriptionInfo> subscriptionInfo;
    bool autoUpdate = true;
    OrderedMap<QString, QString> selectedMap;
    OrderedSet<QString> unfoldSet;
    OverwriteType overwriteType = OverwriteType::standard;
    std::optional<qint64> scriptId;
    std::optional<qint64> order;

    bool operator==(const Profile&) const = default;
    static constexpr auto fields()
    {
        return std::tuple{TOVRA_FIELD(id).required(),
                          TOVRA_FIELD(label),
                          TOVRA_FIELD(currentGroupName),
                          TOVRA_FIELD(url),
                          TOVRA_FIELD(lastUpdateDate).reader(&readDate).writer(&writeDate),
                          TOVRA_FIELD(autoUpdateDuration).required(),
                          TOVRA_FIELD(subscriptionInfo),
                          TOVRA_FIELD(autoUpdate),
                          TOVRA_FIELD(selectedMap),
                          TOVRA_FIELD(unfoldSet),
                          TOVRA_FIELD(overwriteType),
                          TOVRA_FIELD(scriptId),
                          TOVRA_FIELD(order)};
    }

    static constexpr std::chrono::seconds defaultAutoUpdateDuration{86400};

    // A new profile with a fresh id, refreshed daily.
    static Profile normal(const QString& label = {}, const QString& url = {});

    // ISO-8601; a text without zone is local time, one with an offset is
    // taken as UTC. Written to the millisecond, "Z" only for UTC.
    static std::optional<QDateTime> readDate(const Json& j);
    static Json writeDate(const std::optional<QDateTime>& date);
};

} // namespace tovra
