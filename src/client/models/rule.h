#pragma once
// One routing rule of the proxy core, kept split into its parts so it can be
// stored column by column and written back as a line.
#include "common/record.h"
#include "enum/enum.h"

#include <QString>

#include <optional>

namespace tovra {

struct Rule {
    using Self = Rule;
    static constexpr std::string_view recordName = "Rule";

    qint64 id = 0;
    RuleAction ruleAction = RuleAction::DOMAIN;
    std::optional<QString> content;
    std::optional<QString> ruleTarget;
    std::optional<QString> ruleProvider;
    std::optional<QString> subRule;
    bool noResolve = false;
    bool src = false;
    std::optional<QString> order;

    bool operator==(const Rule&) const = default;
    static constexpr auto fields()
    {
        return std::tuple{TOVRA_FIELD(id),         TOVRA_FIELD(ruleAction),   TOVRA_FIELD(content),
                          TOVRA_FIELD(ruleTarget), TOVRA_FIELD(ruleProvider), TOVRA_FIELD(subRule),
                          TOVRA_FIELD(noResolve),  TOVRA_FIELD(src),          TOVRA_FIELD(order)};
    }

    // Reads a rule line ("DOMAIN-SUFFIX,example.com,PROXY"). Without an id a
    // fresh one is drawn. Fails with std::invalid_argument on a non-empty line
    // with fewer than two parts besides the options.
    static Rule parse(const QString& line, std::optional<qint64> id = std::nullopt);

    // The rule as one line of the core's configuration.
    QString rawValue() const;

    // A final rule matches whatever reaches it: the rules after it never do.
    bool isFinal() const { return ruleAction == RuleAction::MATCH; }

    // This rule when it has an order key, else a copy keyed before firstKey.
    Rule autoOrder(const std::optional<QString>& firstKey) const;
};

} // namespace tovra
