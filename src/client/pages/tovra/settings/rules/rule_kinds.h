#pragma once
// What the quick rule builder offers: the rule kinds and policies it composes
// a rule from, in the order it shows them, and the picker entries made from
// them in the view's language.
#include "pages/tovra/brand/shell_texts.h"

#include <QList>
#include <QString>

#include <span>

namespace tovra::pages::settings {

using brand::TextContext;

struct RuleKind {
    QString type;  // the rule line's keyword ("DOMAIN-SUFFIX")
    QString label; // Simplified Chinese; translated through the rule tables
    QString hint;
    QString example; // the content field's hint, shown as written
    QString icon;    // a "Material Icons" glyph name
    bool offersNoResolve = false;
    bool needsContent = true;

    bool operator==(const RuleKind&) const = default;
};

struct RulePolicy {
    QString policy;
    QString label;
    QString description;

    bool operator==(const RulePolicy&) const = default;
};

// One entry of a rule picker.
struct RuleSelectOption {
    QString value;
    QString label;
    QString description;

    bool operator==(const RuleSelectOption&) const = default;
};

// The nine kinds and three policies, in the builder's order.
std::span<const RuleKind> ruleKinds();
std::span<const RulePolicy> rulePolicies();

// The first kind of that type; the first kind of all when none has it.
const RuleKind& ruleKindFor(const QString& type);

// Kind entries: the type as value and description, the label translated.
QList<RuleSelectOption> ruleKindOptions(const brand::TextContext& context, std::span<const RuleKind> kinds);
// Policy entries: the policy as value, label and description translated.
QList<RuleSelectOption> rulePolicyOptions(const brand::TextContext& context, std::span<const RulePolicy> policies);

// The index of the first option with that value, or -1.
qsizetype indexOfRuleOption(const QList<RuleSelectOption>& options, const QString& value);
// What a picker box shows for the value: the label, two spaces and the
// description of the first option with that value, else of the first option;
// empty without options.
QString shownRuleOption(const QList<RuleSelectOption>& options, const QString& value);

// The final rule's note naming the policy that unmatched traffic takes.
QString ruleFinalCardText(const brand::TextContext& context, const QString& policyLabel);

} // namespace tovra::pages::settings
