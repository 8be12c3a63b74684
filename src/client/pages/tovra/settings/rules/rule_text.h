#pragma once
// Rule lines as users type and paste them, brought into the one form the
// core reads: "domain-suffix , example.com , proxy" becomes
// "DOMAIN-SUFFIX,example.com,GLOBAL". The text comes from users, so it may be
// huge, blank, oddly separated or nonsense; every refusal is a RuleFormatError
// whose message the editor shows as it is.
//
// An import's lines end at CR LF, LF, a lone CR or a line or paragraph
// separator (U+2028, U+2029) wherever a text is counted, shown or imported,
// as the import field's document reads a text it edits: a text gives the
// same rules whether the field edits it or holds it.
#include "models/rule.h"
#include "pages/tovra/settings/rules/rule_kinds.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <stdexcept>
#include <variant>

namespace tovra::pages::settings {

class RuleFormatError : public std::runtime_error {
public:
    explicit RuleFormatError(const QString& message);

    // What the editor's dialogs show.
    const QString& message() const { return message_; }

private:
    QString message_;
};

// A policy as stored: trimmed and upper-cased (ASCII letters only), PROXY
// written GLOBAL.
QString normalizePolicy(const QString& policy);

// The policies a rule line may name. The core refuses a whole configuration
// in which one rule names a policy it does not know, so a line is taken only
// when the configuration in hand resolves its policy: a built-in one
// (builtInRulePolicies, in any letter case, PROXY meaning GLOBAL), or the
// exact name of one of the groups the core runs now (`groups`, compared as
// the core compares names: letter by letter). Without a configuration at
// hand (`groups` empty) only the built-in ones are taken.
const QStringList& builtInRulePolicies();

// One line in its canonical form:
//   - a text without "," is the content of a DOMAIN-SUFFIX rule to GLOBAL,
//     unless it is a single word in another script (no dot): that is no
//     domain a user means but a heading, and is refused;
//   - otherwise the parts between commas are trimmed, the type upper-cased
//     (FINAL is MATCH) and checked against the known keywords, and the policy
//     normalised; MATCH keeps only its policy, other types keep their further
//     parts (options such as no-resolve) as written.
// Upper case is made for ASCII letters only: a letter of another script that
// upper-cases to ASCII would make a keyword or a policy of what the user did
// not write. Fails with "规则不能为空", "未知规则类型：<TYPE>", "最终规则需要
// 选择策略" or "规则需要包含类型、匹配内容、策略", for a kind the editor
// cannot take from a line (checkRuleKind), and for a policy the
// configuration in hand cannot resolve (naming those the user can write).
QString normalizeRuleText(const QString& text, const QStringList& groups = {});

// The line checked for characters that cannot be seen, normalizeRuleText,
// Rule::parse with a fresh id, then the content and the target checked for
// the kind, a domain in another script stored in its ASCII form
// (rule_content.h). Fails with RuleFormatError. `groups` as for
// normalizeRuleText.
Rule parseRuleText(const QString& text, const QStringList& groups = {});

// Refuses (RuleFormatError) a content of the quick builder holding a comma,
// which would cut the line apart there.
void checkQuickRuleContent(const RuleKind& kind, const QString& content);

// The quick builder's line: type, content and policy joined with "," (and
// "no-resolve" for a kind that offers it when asked), or type and policy for
// a kind without content. None when the kind needs content and the trimmed
// content is empty.
std::optional<QString> quickRuleLine(const RuleKind& kind, const QString& content, const QString& policy,
                                     bool noResolve);

// A refused import: the line's number counted from 1 over every line of the
// text, the failure's message, and the line as a message quotes it
// (quotedRuleText, as wide as a held text shows a line): a held text shows
// its first lines only.
struct RuleImportFailure {
    qsizetype line = 0;
    QString text;
    QString quoted;

    bool operator==(const RuleImportFailure&) const = default;
    // What the dialog shows: the reason, and the line below it.
    QString message() const;
};

// The most one import takes: a longer text, or a text of more rules, is
// refused whole before anything is stored. A rule list of this size is far
// beyond what users keep, and the bounds keep a pasted file of any size from
// holding the memory and the time of a parse and a write.
inline constexpr qsizetype kMaxImportTextLength = 16 * 1024 * 1024; // characters
inline constexpr qsizetype kMaxImportRules = 100'000;

// An import refused for its size: longer than kMaxImportTextLength, or more
// than kMaxImportRules rules.
struct RuleImportTooLarge {
    bool operator==(const RuleImportTooLarge&) const = default;
};

using RuleImport = std::variant<QList<Rule>, RuleImportFailure, RuleImportTooLarge>;

// Whether an import of the text stays within the bounds above (as far as its
// size tells: the length and the number of lines that are not blank or a
// comment). A text beyond them never enters the import field, whose document
// would take seconds to lay it out.
bool importTextFits(QStringView text);

// The import field edits a text up to these sizes; a larger one (a pasted
// list, as a rule) is held as it is and shown by its first lines and its
// count: a text item lays out every line of its text, and does so again at
// each blink of its cursor.
inline constexpr qsizetype kEditableImportLength = 64 * 1024; // characters
inline constexpr qsizetype kEditableImportLines = 1000;
// How many lines, and how much of each, a held text shows.
inline constexpr qsizetype kImportPreviewLines = 8;
inline constexpr qsizetype kImportPreviewWidth = 200; // characters

// Whether the import field holds the text rather than edits it.
bool importTextHeld(QStringView text);
// The lines of a text as its user counts them: a line end that closes the
// text opens no line of its own.
qsizetype importLineCount(QStringView text);
// The first kImportPreviewLines lines of a text, each cut after
// kImportPreviewWidth characters.
QString importPreview(QStringView text);
// The last kImportTailLines lines of a text, where keys typed into a held
// text go: each shown by its last kImportPreviewWidth characters, "…" before
// a line cut so. A text that ends with a line end has an empty last line.
inline constexpr qsizetype kImportTailLines = 3;
QStringList importTail(QStringView text);
// The text without the character before its end (a surrogate pair, a CR LF
// line end taken whole), as a key that erases leaves it.
QString withoutLastCharacter(const QString& text);

// Every rule of a multi-line text, in line order. Blank lines and lines
// beginning with "#" or "//" are skipped. The first bad line refuses the whole text, and so does
// a text beyond the bounds above (its length is looked at before anything
// else). The work is in proportion to the text: run it off the UI thread.
// `groups` as for normalizeRuleText.
RuleImport importRuleLines(const QString& text, const QStringList& groups = {});

} // namespace tovra::pages::settings
