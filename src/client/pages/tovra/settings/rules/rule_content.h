#pragma once
// What a rule's content may be, kind by kind, once the editor has brought its
// line into the canonical form: a domain of labels, an address with its
// prefix, a port or a range of ports, a short code, or a bounded text. The
// editor's fields keep printable ASCII only, so a dropped character could
// leave a content that means something else than what was written (a rule
// for "例子.com" read as one for every ".com" site); a content that is not of
// its kind's form is refused, and none is longer than its kind needs, so no
// pasted megabyte reaches the core with every configuration.
//
// An internationalised domain is kept as what it means: its ASCII (ACE) form,
// made before the fields drop what is not ASCII.
#include "enum/enum.h"

#include <QString>
#include <QStringView>

namespace tovra::pages::settings {

// The longest content of any kind (a process path) and the longest policy,
// rule provider or sub-rule name.
inline constexpr qsizetype kMaxRuleContentLength = 4096;
inline constexpr qsizetype kMaxRuleNameLength = 255;

// Refuses (RuleFormatError) a content that is not of its kind's form, and a
// target name longer than kMaxRuleNameLength.
void checkRuleContent(RuleAction action, QStringView content);
void checkRuleTarget(QStringView target);

// A rule line with the content of a domain rule (DOMAIN, DOMAIN-SUFFIX,
// DOMAIN-KEYWORD, or a line without "," that the editor reads as a domain
// suffix) in its ACE form where it holds characters outside ASCII; every
// other line as it is. A content that has no ACE form stays as it is (the
// fields then drop its other characters, and the check refuses what is left
// when it is no domain).
QString asciiDomainLine(QStringView line);
// The same for the quick builder's content of a kind.
QString asciiDomainContent(const QString& type, QStringView content);

} // namespace tovra::pages::settings
