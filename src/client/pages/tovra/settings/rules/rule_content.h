#pragma once
// What a rule's content may be, kind by kind, once the editor has brought its
// line into the canonical form: a domain of labels, an address with its
// prefix, a port or a range of ports, a short code, or a bounded text. A rule
// is stored as it was written or refused with the reason: the editor's fields
// keep every character typed or pasted, and these checks see the line whole.
// A content that is not of its kind's form is refused, and none is longer
// than its kind needs, so no pasted megabyte reaches the core with every
// configuration.
//
// The core reads rules in ASCII. A domain written in another script (DOMAIN,
// DOMAIN-SUFFIX) is turned as a whole into its ASCII form by IDNA, the form
// the core matches; any other content and any policy holding a character
// outside printable ASCII is refused, naming it. A keyword in another script
// is refused too: it matches a part of a name, and the ASCII form of a part is
// no part of the ASCII form of the name. A character that cannot be seen (a
// control, a zero-width or direction mark, the replacement character) is
// refused wherever it stands, never removed: what is stored is what the user
// sees.
#include "enum/enum.h"

#include <QString>
#include <QStringView>

namespace tovra::pages::settings {

// The longest content of any kind (a process path) and the longest policy,
// rule provider or sub-rule name.
inline constexpr qsizetype kMaxRuleContentLength = 4096;
inline constexpr qsizetype kMaxRuleNameLength = 255;

// Refuses (RuleFormatError) a line holding a character that cannot be seen,
// naming its code point. White space at either end of a part between commas
// is not looked at: the canonical form trims it.
void checkRuleVisible(QStringView line);

// Refuses a kind the editor cannot take from a line: one whose content holds
// commas of its own (AND, OR, NOT, SUB-RULE, a regular expression with a
// "{m,n}" repetition), which the split at every comma cuts apart. `content`
// is the part after the type.
void checkRuleKind(RuleAction action, QStringView content);

// Whether a content of the kind may hold a comma of its own (a program's
// name or path, a regular expression, a free text): the split at every comma
// then cuts it, and its tail is read as the policy.
bool contentMayHoldComma(RuleAction action);

// The content as stored: a domain in another script in its ASCII form, any
// other content as it is. Refuses a content that is not of its kind's form.
QString checkedRuleContent(RuleAction action, QStringView content);
// Refuses a target name longer than kMaxRuleNameLength or holding a
// character outside printable ASCII.
void checkRuleTarget(QStringView target);

// A text as a message quotes it: cut after `most` characters, marked with
// "…", every character that cannot be seen written as its code point, so
// that a direction mark cannot turn the message around.
QString quotedRuleText(QStringView text, qsizetype most);

} // namespace tovra::pages::settings
