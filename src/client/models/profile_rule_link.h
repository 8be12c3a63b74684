#pragma once
// Where a stored rule applies: the global list (no profile) or one profile,
// with the scene that says how, and the rule's place in its list.
#include "common/record.h"
#include "enum/enum.h"

#include <QString>

#include <optional>

namespace tovra {

struct ProfileRuleLink {
    using Self = ProfileRuleLink;
    static constexpr std::string_view recordName = "ProfileRuleLink";

    std::optional<qint64> profileId;
    qint64 ruleId = 0;
    std::optional<RuleScene> scene;
    std::optional<QString> order;

    bool operator==(const ProfileRuleLink&) const = default;
    static constexpr auto fields()
    {
        return std::tuple{TOVRA_FIELD(profileId), TOVRA_FIELD(ruleId), TOVRA_FIELD(scene), TOVRA_FIELD(order)};
    }

    // The link's identity ("5_7_added"): profile, rule and scene joined with
    // "_", absent parts left out. The order key takes no part.
    QString key() const;
};

} // namespace tovra
