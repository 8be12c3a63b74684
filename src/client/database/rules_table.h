#pragma once
// Table rules: one row per routing rule, its line split into columns. A
// rule's place in a list is the order key of its link, not stored here.
#include "database/table.h"
#include "enum/enum.h"
#include "models/rule.h"

namespace tovra {

#define TOVRA_RULES_COLUMNS(COLUMN)                                                                                    \
    COLUMN(id, qint64, "id", rowKey(), Same<&Rule::id>)                                                                \
    COLUMN(ruleAction, RuleAction, "rule_action", plain(), Same<&Rule::ruleAction>)                                    \
    COLUMN(content, std::optional<QString>, "content", plain(), Same<&Rule::content>)                                  \
    COLUMN(ruleTarget, std::optional<QString>, "rule_target", plain(), Same<&Rule::ruleTarget>)                        \
    COLUMN(ruleProvider, std::optional<QString>, "rule_provider", plain(), Same<&Rule::ruleProvider>)                  \
    COLUMN(subRule, std::optional<QString>, "sub_rule", plain(), Same<&Rule::subRule>)                                 \
    COLUMN(noResolve, bool, "no_resolve", defaultsTo(u"0"), Same<&Rule::noResolve>)                                    \
    COLUMN(src, bool, "src", defaultsTo(u"0"), Same<&Rule::src>)

TOVRA_ROW_RECORD(RawRule, TOVRA_RULES_COLUMNS)
TOVRA_COMPANION(RulesCompanion, RawRule, TOVRA_RULES_COLUMNS, TOVRA_NO_COLUMNS)

class RulesTable : public Table<RulesTable, RawRule, RulesCompanion> {
public:
    static constexpr QStringView kName = u"rules";

    RulesTable() : Table(kName.toString(), Columns::id) {}
};

} // namespace tovra
