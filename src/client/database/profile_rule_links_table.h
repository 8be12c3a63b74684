#pragma once
// Table profile_rule_mapping: links a rule to one profile under a scene, or
// to the global list (no profile, no scene), with a fractional order key.
// The id is the link's key, so writing the same link again replaces it.
#include "database/table.h"
#include "enum/enum.h"

namespace tovra {

struct RawProfileRuleLink {
    using Self = RawProfileRuleLink;
    static constexpr std::string_view recordName = "RawProfileRuleLink";
    QString id;
    std::optional<qint64> profileId;
    qint64 ruleId = 0;
    std::optional<RuleScene> scene;
    std::optional<QString> order;
    bool operator==(const RawProfileRuleLink&) const = default;
    static constexpr auto fields()
    {
        return std::tuple{TOVRA_FIELD(id), TOVRA_FIELD(profileId), TOVRA_FIELD(ruleId), TOVRA_FIELD(scene),
                          TOVRA_FIELD(order)};
    }
    static const std::vector<ColumnInfo>& columnInfos();
};

struct ProfileRuleLinksCompanion {
    using Self = ProfileRuleLinksCompanion;
    using Row = RawProfileRuleLink;
    static constexpr std::string_view recordName = "ProfileRuleLinksCompanion";
    Value<QString> id;
    Value<std::optional<qint64>> profileId;
    Value<qint64> ruleId;
    Value<std::optional<RuleScene>> scene;
    Value<std::optional<QString>> order;
    // The table's key is text, so SQLite keeps a row id of its own; never set.
    Value<qint64> rowid;
    bool operator==(const ProfileRuleLinksCompanion&) const = default;
    static constexpr auto fields()
    {
        return std::tuple{TOVRA_FIELD(id),    TOVRA_FIELD(profileId), TOVRA_FIELD(ruleId),
                          TOVRA_FIELD(scene), TOVRA_FIELD(order),     TOVRA_FIELD(rowid)};
    }
};

class ProfileRuleLinksTable : public Table<ProfileRuleLinksTable, RawProfileRuleLink, ProfileRuleLinksCompanion> {
public:
    ProfileRuleLinksTable()
        : Table(QStringLiteral("profile_rule_mapping"), QStringLiteral("id"))
    {
    }
};

} // namespace tovra
