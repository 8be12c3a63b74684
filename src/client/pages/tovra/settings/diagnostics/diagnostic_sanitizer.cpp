#include "pages/tovra/settings/diagnostics/diagnostic_sanitizer.h"

#include <QRegularExpression>

#include <algorithm>
#include <utility>

using namespace Qt::StringLiterals;

namespace tovra::pages::settings {

namespace {

// The cleaning looks at no more than this much of a text: the result is far
// shorter, and a hostile text must not cost more than a short one.
constexpr qsizetype scanLimit = 4096;
constexpr qsizetype shortestSecret = 8;

// Controls and line separators break the text like a space.
bool isBreak(char32_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x2028 || c == 0x2029; }

// Invisible characters (zero-width, direction marks and overrides, soft
// hyphen) are dropped: they reorder a text or hide its words, and a token
// split by them must still read as one.
bool isInvisible(char32_t c)
{
    switch (c) {
    case 0x00AD: // soft hyphen
    case 0x061C: // Arabic letter mark
    case 0x180E: // Mongolian vowel separator
    case 0xFEFF: // zero-width no-break space
        return true;
    default:
        break;
    }
    return (c >= 0x200B && c <= 0x200F)     // zero-width characters, direction marks
           || (c >= 0x202A && c <= 0x202E)  // direction embeddings and overrides
           || (c >= 0x2060 && c <= 0x206F)  // invisible operators, direction isolates
           || (c >= 0xFFF9 && c <= 0xFFFB); // interlinear annotations
}

// Breaks to spaces, invisible characters dropped, white space collapsed,
// trimmed. Stops once `limit` characters are out and then drops a word the
// cut went through, so that no part of a secret stays behind unrecognised.
// `cut` tells whether text was left out.
QString normalized(const QString& text, qsizetype limit, bool& cut)
{
    QString out;
    out.reserve(std::min(text.size(), limit));
    bool pendingSpace = false;
    cut = false;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        char32_t code = c.unicode();
        qsizetype width = 1;
        if (c.isHighSurrogate() && i + 1 < n && text.at(i + 1).isLowSurrogate()) {
            code = QChar::surrogateToUcs4(c, text.at(i + 1));
            width = 2;
        } else if (c.isSurrogate()) {
            code = 0; // unpaired: counts as a control character
        }
        if (isInvisible(code)) {
            i += width - 1;
            continue;
        }
        if (isBreak(code) || QChar::isSpace(code)) {
            pendingSpace = !out.isEmpty();
            continue;
        }
        if (out.size() + width + (pendingSpace ? 1 : 0) > limit) {
            cut = true;
            break;
        }
        if (pendingSpace)
            out += u' ';
        pendingSpace = false;
        out += text.mid(i, width);
        i += width - 1;
    }
    if (cut && !pendingSpace) {
        const qsizetype space = out.lastIndexOf(u' ');
        out.truncate(space < 0 ? 0 : space);
    }
    return out;
}

const QRegularExpression& pathWord()
{
    // Absolute, home-relative or drive paths (after opening punctuation), any
    // backslash, URLs, and mail addresses.
    static const QRegularExpression re(uR"(^[\(\[\{<"'`]*(/[^/\s]|~[/\\\w]|[A-Za-z]:[/\\])|\\|://|[^@\s]@[^@\s]+\.)"_s);
    return re;
}

const QRegularExpression& credentialWord()
{
    static const QRegularExpression re(
        uR"((token|secret|passw(or)?d|pwd|key|auth\w*|bearer|session\w*|cookie|sig(nature)?)\s*[=:])"_s,
        QRegularExpression::CaseInsensitiveOption);
    return re;
}

// A key standing alone ("token:", "Bearer") whose value is the next word.
const QRegularExpression& credentialKey()
{
    static const QRegularExpression re(
        uR"(^(bearer|basic|(token|secret|passw(or)?d|pwd|\w*key|auth\w*|session\w*|cookie|sig(nature)?)\s*[=:])$)"_s,
        QRegularExpression::CaseInsensitiveOption);
    return re;
}

// Random text mixes upper- and lower-case letters and digits; long names and
// hyphenated words rarely do.
bool looksRandom(QStringView run)
{
    bool upper = false;
    bool lower = false;
    bool digit = false;
    for (QChar c : run) {
        upper = upper || c.isUpper();
        lower = lower || c.isLower();
        digit = digit || c.isDigit();
    }
    return upper && lower && digit;
}

// Each match that `isSecret` accepts, replaced by the redaction.
template <class Accept>
QString withoutRuns(const QString& text, const QRegularExpression& runs, Accept isSecret)
{
    QString out;
    qsizetype from = 0;
    auto it = runs.globalMatch(text);
    while (it.hasNext()) {
        const auto m = it.next();
        if (!isSecret(m.capturedView()))
            continue;
        out += QStringView(text).mid(from, m.capturedStart() - from);
        out += diagnosticRedaction;
        from = m.capturedEnd();
    }
    if (from == 0)
        return text;
    out += QStringView(text).mid(from);
    return out;
}

QString withoutTokenRuns(const QString& word)
{
    static const QRegularExpression base64(uR"([A-Za-z0-9+/_=-]{24,})"_s);
    static const QRegularExpression hex(uR"([0-9A-Fa-f]{16,})"_s);
    // Random runs first, whole, so that a hexadecimal stretch inside one does
    // not split it into pieces too short to be recognised.
    const QString withoutRandom = withoutRuns(word, base64, looksRandom);
    return withoutRuns(withoutRandom, hex, [](QStringView) { return true; });
}

QString withoutSecrets(QString text, const QStringList& secrets)
{
    for (const QString& raw : secrets) {
        const QString secret = raw.trimmed();
        if (secret.size() < shortestSecret)
            continue;
        text.replace(secret, diagnosticRedaction.toString(), Qt::CaseInsensitive);
    }
    return text;
}

QString withoutUserNames(QString text, const QStringList& names)
{
    for (const QString& raw : names) {
        const QString name = raw.trimmed();
        if (name.isEmpty())
            continue;
        const QRegularExpression word(u"(?<![\\w])"_s + QRegularExpression::escape(name) + u"(?![\\w])"_s,
                                      QRegularExpression::CaseInsensitiveOption
                                          | QRegularExpression::UseUnicodePropertiesOption);
        text.replace(word, diagnosticRedaction.toString());
    }
    return text;
}

// At most the limit, ending in "…" where text was left out.
QString capped(const QString& text, bool cut)
{
    if (text.size() <= diagnosticTextLimit && !cut)
        return text;
    if (text.size() < diagnosticTextLimit)
        return text + u'…';
    qsizetype end = diagnosticTextLimit - 1;
    if (text.at(end - 1).isHighSurrogate())
        --end;
    // End at a word where one ends late enough, so that no fragment of a
    // longer word stands as a word of its own.
    const qsizetype space = text.lastIndexOf(u' ', end);
    if (space >= diagnosticTextLimit / 2)
        end = space;
    return text.left(end).trimmed() + u'…';
}

} // namespace

QString sanitizeDiagnosticText(const QString& text, const DiagnosticPrivacy& privacy)
{
    bool cut = false;
    const QString line = withoutSecrets(normalized(text, scanLimit, cut), privacy.secrets);
    const QStringList words = line.split(u' ', Qt::SkipEmptyParts);
    QStringList kept;
    kept.reserve(words.size());
    bool valueFollows = false;
    for (const QString& word : words) {
        const bool value = std::exchange(valueFollows, false);
        if (word == diagnosticRedaction) {
            kept << word;
        } else if (credentialKey().match(word).hasMatch()) {
            kept << diagnosticRedaction.toString();
            valueFollows = true;
        } else if (value || pathWord().match(word).hasMatch() || credentialWord().match(word).hasMatch()) {
            kept << diagnosticRedaction.toString();
        } else {
            kept << withoutTokenRuns(word);
        }
    }
    // Neighbouring removals read as one.
    QStringList merged;
    for (const QString& word : kept) {
        if (word == diagnosticRedaction && !merged.isEmpty() && merged.last() == word)
            continue;
        merged << word;
    }
    return capped(withoutUserNames(merged.join(u' '), privacy.userNames), cut);
}

} // namespace tovra::pages::settings
