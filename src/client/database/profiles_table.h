#pragma once
// Table profiles: one row per profile, with its list position in `order`.
#include "database/table.h"
#include "enum/enum.h"
#include "models/subscription_info.h"

namespace tovra {

// SubscriptionInfo as its JSON object in a nullable text column.
struct SubscriptionInfoConverter {
    static std::optional<QString> toSql(const std::optional<SubscriptionInfo>& info);
    static std::optional<SubscriptionInfo> fromSql(const std::optional<QString>& text);
};

template <>
struct SqlCodec<SubscriptionInfo> {
    static SqlValue write(const SubscriptionInfo& v) { return *SubscriptionInfoConverter::toSql(v); }
    static SubscriptionInfo read(const SqlRow& r, int i) { return *SubscriptionInfoConverter::fromSql(r.text(i)); }
};

struct RawProfile {
    using Self = RawProfile;
    static constexpr std::string_view recordName = "RawProfile";
    qint64 id = 0;
    QString label;
    std::optional<QString> currentGroupName;
    QString url;
    std::optional<QDateTime> lastUpdateDate;
    OverwriteType overwriteType = OverwriteType::standard;
    std::optional<qint64> scriptId;
    qint64 autoUpdateDurationMillis = 0;
    std::optional<SubscriptionInfo> subscriptionInfo;
    bool autoUpdate = false;
    OrderedMap<QString, QString> selectedMap;
    OrderedSet<QString> unfoldSet;
    std::optional<qint64> order;
    bool operator==(const RawProfile&) const = default;
    static constexpr auto fields()
    {
        return std::tuple{TOVRA_FIELD(id),
                          TOVRA_FIELD(label),
                          TOVRA_FIELD(currentGroupName),
                          TOVRA_FIELD(url),
                          TOVRA_FIELD(lastUpdateDate).writer(&detail::optionalMillisJson),
                          TOVRA_FIELD(overwriteType),
                          TOVRA_FIELD(scriptId),
                          TOVRA_FIELD(autoUpdateDurationMillis),
                          TOVRA_FIELD(subscriptionInfo),
                          TOVRA_FIELD(autoUpdate),
                          TOVRA_FIELD(selectedMap),
                          TOVRA_FIELD(unfoldSet),
                          TOVRA_FIELD(order)};
    }
    static const std::vector<ColumnInfo>& columnInfos();
};

struct ProfilesCompanion {
    using Self = ProfilesCompanion;
    using Row = RawProfile;
    static constexpr std::string_view recordName = "ProfilesCompanion";
    Value<qint64> id;
    Value<QString> label;
    Value<std::optional<QString>> currentGroupName;
    Value<QString> url;
    Value<std::optional<QDateTime>> lastUpdateDate;
    Value<OverwriteType> overwriteType;
    Value<std::optional<qint64>> scriptId;
    Value<qint64> autoUpdateDurationMillis;
    Value<std::optional<SubscriptionInfo>> subscriptionInfo;
    Value<bool> autoUpdate;
    Value<OrderedMap<QString, QString>> selectedMap;
    Value<OrderedSet<QString>> unfoldSet;
    Value<std::optional<qint64>> order;
    bool operator==(const ProfilesCompanion&) const = default;
    static constexpr auto fields()
    {
        return std::tuple{TOVRA_FIELD(id),
                          TOVRA_FIELD(label),
                          TOVRA_FIELD(currentGroupName),
                          TOVRA_FIELD(url),
                          TOVRA_FIELD(lastUpdateDate),
                          TOVRA_FIELD(overwriteType),
                          TOVRA_FIELD(scriptId),
                          TOVRA_FIELD(autoUpdateDurationMillis),
                          TOVRA_FIELD(subscriptionInfo),
                          TOVRA_FIELD(autoUpdate),
                          TOVRA_FIELD(selectedMap),
                          TOVRA_FIELD(unfoldSet),
                          TOVRA_FIELD(order)};
    }
};

class ProfilesTable : public Table<ProfilesTable, RawProfile, ProfilesCompanion> {
public:
    ProfilesTable()
        : Table(QStringLiteral("profiles"), QStringLiteral("id"))
    {
    }
};

} // namespace tovra
