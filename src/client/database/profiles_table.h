/*
 * Describes the columns of the profiles table once, in a macro list from which both the row record
 * and the companion used for writes are generated. Each entry ties a column to a Profile field,
 * through Same<> where the value goes over as it is and through a get/set pair where it needs
 * converting. The SqlCodec for the entry's type decides how the value is stored.
 */
#pragma once
// Table profiles: one row per profile, with its list position in `order`.
#include "database/table.h"
#include "enum/enum.h"
#include "models/profile.h"
#include "models/subscription_info.h"

#include <chrono>

namespace tovra {

// SubscriptionInfo as its JSON object in a nullable text column.
struct SubscriptionInfoConverter {
    static std::optional<QString> toSql(const std::optional<SubscriptionInfo>& info);
    static std::optional<SubscriptionInfo> fromSql(const std::optional<QString>& text);
};

template <>
struct SqlCodec<SubscriptionInfo> : SqlEncoding<SqlType::Text, true> {
    // Handles a present value only, since the codec for std::optional writes NULL itself. The
    // dereference relies on toSql() giving a text whenever it is given a value.
    static SqlValue write(const SubscriptionInfo& v) { return *SubscriptionInfoConverter::toSql(v); }
    static SubscriptionInfo read(const SqlRow& r, int i) { return *SubscriptionInfoConverter::fromSql(r.text(i)); }
};

// The profile's update interval in whole milliseconds, the remainder dropped.
struct AutoUpdateMillis {
    static qint64 get(const Profile& p)
    {
        // The cast rounds toward zero, so an interval of 1500 microseconds is stored as 1.
        return qint64(std::chrono::duration_cast<std::chrono::milliseconds>(p.autoUpdateDuration).count());
    }
    static void set(Profile& p, qint64 millis) { p.autoUpdateDuration = std::chrono::milliseconds(millis); }
};

using SelectedMap = OrderedMap<QString, QString>;

// Each entry gives the member name, its type, the column name, the constraint and the field
// accessor. SelectedMap is an alias because the comma in OrderedMap<QString, QString> would split
// the macro argument. A column added here reaches new files through createTableSql(); files that
// already exist need a step in Database::upgrade() and a higher kSchemaVersion.
#define TOVRA_PROFILES_COLUMNS(COLUMN)                                                                                 \
    COLUMN(id, qint64, "id", rowKey(), Same<&Profile::id>)                                                             \
    COLUMN(label, QString, "label", plain(), Same<&Profile::label>)                                                    \
    COLUMN(currentGroupName, std::optional<QString>, "current_group_name", plain(), Same<&Profile::currentGroupName>)  \
    COLUMN(url, QString, "url", plain(), Same<&Profile::url>)                                                          \
    COLUMN(lastUpdateDate, std::optional<QDateTime>, "last_update_date", plain(), Same<&Profile::lastUpdateDate>)      \
    COLUMN(overwriteType, OverwriteType, "overwrite_type", plain(), Same<&Profile::overwriteType>)                     \
    COLUMN(scriptId, std::optional<qint64>, "script_id", plain(), Same<&Profile::scriptId>)                            \
    COLUMN(autoUpdateDurationMillis, qint64, "auto_update_duration_millis", plain(), AutoUpdateMillis)                 \
    COLUMN(subscriptionInfo, std::optional<SubscriptionInfo>, "subscription_info", plain(),                            \
           Same<&Profile::subscriptionInfo>)                                                                           \
    COLUMN(autoUpdate, bool, "auto_update", plain(), Same<&Profile::autoUpdate>)                                       \
    COLUMN(selectedMap, SelectedMap, "selected_map", plain(), Same<&Profile::selectedMap>)                             \
    COLUMN(unfoldSet, OrderedSet<QString>, "unfold_set", plain(), Same<&Profile::unfoldSet>)                           \
    COLUMN(order, std::optional<qint64>, "order", plain(), Same<&Profile::order>)

TOVRA_ROW_RECORD(RawProfile, TOVRA_PROFILES_COLUMNS)
TOVRA_COMPANION(ProfilesCompanion, RawProfile, TOVRA_PROFILES_COLUMNS, TOVRA_NO_COLUMNS)

class ProfilesTable : public Table<ProfilesTable, RawProfile, ProfilesCompanion> {
public:
    // Database builds its dependent-table rules from this constant, but kReferencesProfiles spells
    // the name out in its SQL, so the two must agree.
    static constexpr QStringView kName = u"profiles";

    ProfilesTable() : Table(kName.toString(), Columns::id) {}
};

} // namespace tovra
