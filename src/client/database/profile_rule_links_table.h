#pragma once
// Table profile_rule_mapping: links a rule to one profile under a scene, or
// to the global list (no profile, no scene), with a fractional order key.
// The id is the link's key, so writing the same link again replaces it.
#include "database/table.h"
#include "enum/enum.h"
#include "models/profile_rule_link.h"

namespace tovra {

// The link's key as its id; a link read back is known by its other columns.
struct LinkKey {
    static QString get(const ProfileRuleLink& link) { return link.key(); }
    static void set(ProfileRuleLink&, const QString&) {}
};

inline constexpr QStringView kReferencesProfiles = u"REFERENCES profiles (id) ON DELETE CASCADE";
inline constexpr QStringView kReferencesRules = u"REFERENCES rules (id) ON DELETE CASCADE";

#define TOVRA_PROFILE_RULE_LINKS_COLUMNS(COLUMN)                                                                       \
    COLUMN(id, QString, "id", plain(), LinkKey)                                                                        \
    COLUMN(profileId, std::optional<qint64>, "profile_id", constrained(kReferencesProfiles),                           \
           Same<&ProfileRuleLink::profileId>)                                                                          \
    COLUMN(ruleId, qint64, "rule_id", constrained(kReferencesRules), Same<&ProfileRuleLink::ruleId>)                   \
    COLUMN(scene, std::optional<RuleScene>, "scene", plain(), Same<&ProfileRuleLink::scene>)                           \
    COLUMN(order, std::optional<QString>, "order", plain(), Same<&ProfileRuleLink::order>)

// The table's key is text, so SQLite keeps a row id of its own; never set.
#define TOVRA_PROFILE_RULE_LINKS_ROWID(COLUMN) COLUMN(rowid, qint64, "rowid", plain(), Unmapped)

TOVRA_ROW_RECORD(RawProfileRuleLink, TOVRA_PROFILE_RULE_LINKS_COLUMNS)
TOVRA_COMPANION(ProfileRuleLinksCompanion, RawProfileRuleLink, TOVRA_PROFILE_RULE_LINKS_COLUMNS,
                TOVRA_PROFILE_RULE_LINKS_ROWID)

class ProfileRuleLinksTable : public Table<ProfileRuleLinksTable, RawProfileRuleLink, ProfileRuleLinksCompanion> {
public:
    static constexpr QStringView kName = u"profile_rule_mapping";

    ProfileRuleLinksTable() : Table(kName.toString(), Columns::id) {}
};

} // namespace tovra
