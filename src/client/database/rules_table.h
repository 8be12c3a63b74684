#pragma once
// Table rules: one row per routing rule, its line split into columns. A
// rule's place in a list is the order key of its link, not stored here.
#include "database/table.h"
#include "enum/enum.h"

namespace tovra {

struct RawRule {
    using Self = RawRule;
    static constexpr std::string_view recordName = "RawRule";
    qint64 id = 0;
    RuleAction ruleAction = RuleAction::DOMAIN;
    std::optional<QString> content;
    std::optional<QString> ruleTarget;
    std::optional<QString> ruleProvider;
    std::optional<QString> subRule;
    bool noResolve = false;
    bool src = false;
    bool operator==(const RawRule&) const = default;
    static constexpr auto fields()
    {
        return std::tuple{TOVRA_FIELD(id),           TOVRA_FIELD(ruleAction), TOVRA_FIELD(content),
                          TOVRA_FIELD(ruleTarget),   TOVRA_FIELD(ruleProvider), TOVRA_FIELD(subRule),
                          TOVRA_FIELD(noResolve),    TOVRA_FIELD(src)};
    }
    static const std::vector<ColumnInfo>& columnInfos();
};

struct RulesCompanion {
    using Self = RulesCompanion;
    using Row = RawRule;
    static constexpr std::string_view recordName = "RulesCompanion";
    Value<qint64> id;
    Value<RuleAction> ruleAction;
    Value<std::optional<QString>> content;
    Value<std::optional<QString>> ruleTarget;
    Value<std::optional<QString>> ruleProvider;
    Value<std::optional<QString>> subRule;
    Value<bool> noResolve;
    Value<bool> src;
    bool operator==(const RulesCompanion&) const = default;
    static constexpr auto fields()
    {
        return std::tuple{TOVRA_FIELD(id),         TOVRA_FIELD(ruleAction),   TOVRA_FIELD(content),
                          TOVRA_FIELD(ruleTarget), TOVRA_FIELD(ruleProvider), TOVRA_FIELD(subRule),
                          TOVRA_FIELD(noResolve),  TOVRA_FIELD(src)};
    }
};

class RulesTable : public Table<RulesTable, RawRule, RulesCompanion> {
public:
    RulesTable()
        : Table(QStringLiteral("rules"), QStringLiteral("id"))
    {
    }
};

} // namespace tovra
