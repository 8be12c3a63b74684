#pragma once
// How a stored routing rule reads on screen: what it matches, where matching
// traffic goes, the label and colour of that policy, and one sentence that
// explains the rule. Pure functions; rules come from users and profiles, so
// every field may be missing, blank, huge or odd, and nothing here fails.
#include "models/rule.h"
#include "pages/tovra/brand/shell_texts.h"

#include <QColor>
#include <QString>

#include <optional>

namespace tovra::pages::settings {

using brand::TextContext;

// The policy as a label: DIRECT, REJECT and GLOBAL in any letter case become
// "直连", "拒绝" and "代理"; any other target (a group, a sub-rule) stays as
// written.
QString ruleTargetLabel(const QString& target);
// ruleTargetLabel in the view's language (the rule editor's dictionary).
QString localizedRuleTargetLabel(const brand::TextContext& context, const QString& target);
// Green for DIRECT, red for REJECT (any letter case), the brand green for
// every other target, "-" included.
QColor ruleTargetColor(const QString& target);

// What the rule matches, untrimmed: "最终匹配" (translated) for MATCH, the
// provider for RULE-SET, else the content; none when the rule has none.
std::optional<QString> ruleMatchText(const brand::TextContext& context, const Rule& rule);
// Where matching traffic goes: the sub-rule of a SUB-RULE rule, else the
// target; none when missing.
std::optional<QString> ruleTarget(const Rule& rule);

// A text as a row or the detail dialog shows it: trimmed, "-" when missing
// or blank.
QString shownRuleText(const std::optional<QString>& text);

// One sentence on what the rule does, in the view's language.
QString ruleExplanation(const brand::TextContext& context, const Rule& rule);

} // namespace tovra::pages::settings
