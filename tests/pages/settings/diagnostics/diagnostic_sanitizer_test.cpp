// The cleaning of the report's free texts, with hostile values.
#include "pages/tovra/settings/diagnostics/diagnostic_sanitizer.h"

#include "pages/settings/diagnostics/core_digests.h"

#include <gtest/gtest.h>

using namespace tovra::pages::settings;
using namespace Qt::StringLiterals;
using tovra::test::digest;

namespace {

// Runs free texts through sanitizeDiagnosticText and checks each result twice: against an exact
// expected text or ending, and against the rules in expectClean, which hold for every input. The
// first test is a table of short texts that shows what stays and what becomes the redaction mark.
// The second feeds very long texts, where the result must stay within the limit, end in the right
// way and not let a secret through at the cut.
const QString hidden = diagnosticRedaction.toString();

// What every cleaned text keeps to, whatever went in.
void expectClean(const QString& out, const DiagnosticPrivacy& privacy)
{
    EXPECT_LE(out.size(), diagnosticTextLimit);
    for (qsizetype i = 0; i < out.size(); ++i) {
        const QChar c = out.at(i);
        // Covers the C0 controls, DEL and the C1 controls. Other white space, such as the no-break
        // space or the ideographic space, is caught by the next check, which lets only the plain
        // space pass.
        EXPECT_FALSE(c.unicode() < 0x20 || (c.unicode() >= 0x7F && c.unicode() <= 0x9F)) << int(c.unicode());
        EXPECT_FALSE(c.isSpace() && c != u' ') << int(c.unicode());
        // Characters outside the basic plane take two code units, so a cut by length could split
        // one. Each half must have its partner beside it.
        if (c.isHighSurrogate()) {
            EXPECT_TRUE(i + 1 < out.size() && out.at(i + 1).isLowSurrogate());
        } else if (c.isLowSurrogate()) {
            EXPECT_TRUE(i > 0 && out.at(i - 1).isHighSurrogate());
        }
    }
    EXPECT_EQ(out, out.trimmed());
    // The redaction mark and the closing "…" must themselves pass through unchanged, or a text
    // cleaned twice would differ from one cleaned once.
    EXPECT_EQ(sanitizeDiagnosticText(out, privacy), out) << "cleaning again changes it";
}

TEST(DiagnosticSanitizer, KeepsVersionTextsAndRemovesWhatIsPrivate)
{
    DiagnosticPrivacy privacy;
    // One secret is long enough to be looked for; "short" is not, so the case "a short text" must
    // keep that word.
    privacy.secrets = {u"s3cr3t-Value-XYZ"_s, u"short"_s};
    privacy.userNames = {u"alice"_s};
    struct Case {
        const char* name;
        QString in;
        QString out;
    };
    // Controls and white space become one space per run: "a\tb\r\n" gives "a b", and an escape
    // sequence loses only its escape character, leaving "[2Jd". Zero-width characters vanish
    // without a space, so a digest split by them is joined again and found. A configured secret is
    // removed even inside a word, which leaves "post", while a user name must be a whole word:
    // "Alice's" loses the name, "alice2" stays. Marks that end up side by side merge: "/a /b ~/c
    // x" gives one mark and "x".
    const Case cases[] = {
        {"a Windows version", u"Windows 11 Pro 10.0.22631"_s, u"Windows 11 Pro 10.0.22631"_s},
        {"a slash inside a word", u"Debian GNU/Linux 12 (bookworm)"_s, u"Debian GNU/Linux 12 (bookworm)"_s},
        {"Chinese and full-width punctuation", u"客户端版本：v1.0（测试）"_s, u"客户端版本：v1.0（测试）"_s},
        {"a build suffix", u"6.1.0-13-amd64"_s, u"6.1.0-13-amd64"_s},
        {"a line break cannot fake a report line", u"1.4.2\n客户端版本: 9.9.9"_s, u"1.4.2 客户端版本: 9.9.9"_s},
        {"controls and white space", u"a\tb\r\n"_s + QChar(0) + u"c\x1b[2Jd \u3000 e  "_s, u"a b c [2Jd e"_s},
        {"C1 controls and separators", u"a\u0085b\u2028c\u2029d"_s, u"a b c d"_s},
        {"direction overrides and zero-width characters vanish", u"abc\u202Edef\u200Bghi\u2066"_s, u"abcdefghi"_s},
        {"unpaired surrogates", u"x"_s + QChar(0xD800) + u"y"_s + QChar(0xDC00), u"x y"_s},
        {"a paired surrogate stays", u"ok 😀"_s, u"ok 😀"_s},
        {"invalid UTF-8 shows as replacement characters", QString::fromUtf8("ver \xff\xfe 1"), u"ver \uFFFD\uFFFD 1"_s},
        {"an absolute path", u"built at /home/bob/src today"_s, u"built at "_s + hidden + u" today"_s},
        {"a drive path", u"in C:\\Users\\bob\\AppData"_s, u"in "_s + hidden},
        {"a drive path with slashes", u"in D:/tovra"_s, u"in "_s + hidden},
        {"a backslash anywhere", u"Users\\bob"_s, hidden},
        {"a network share", u"\\\\server\\share"_s, hidden},
        {"a home-relative path", u"~/tovra ok"_s, hidden + u" ok"_s},
        {"a quoted path", u"(\"/opt/tovra\")"_s, hidden},
        {"a URL with a query", u"see https://gw.example/a?token=x"_s, u"see "_s + hidden},
        {"a mail address", u"user bob@example.test signed"_s, u"user "_s + hidden + u" signed"_s},
        {"a credential", u"token=abc123 ok"_s, hidden + u" ok"_s},
        {"a credential with its value apart", u"password: hunter2 rest"_s, hidden + u" rest"_s},
        {"an authorization header", u"Authorization: Bearer abc.def end"_s, hidden + u" end"_s},
        {"a digest", u"digest "_s + digest + u" end"_s, u"digest "_s + hidden + u" end"_s},
        {"a lower-case digest in parentheses", u"("_s + digest.toLower() + u")"_s, u"("_s + hidden + u")"_s},
        {"a digest split by zero-width spaces",
         digest.left(10) + u"\u200B"_s + digest.mid(10, 10) + u"\u200B"_s + digest.mid(20), hidden},
        {"a digest inside a word", u"build-0123456789abcdef0123"_s, u"build-"_s + hidden},
        {"a random token", u"v2 Zk9xR3tLm8Qp2Wv7Ys1Nc4Hb6Jd0Fg"_s, u"v2 "_s + hidden},
        {"a signed token's parts", u"eyJzdWIiOiIxMjM0NTY3ODkwIn0.dozjgNryP4J3jVmNHl0w5N_XgL0n3I9PlFUP0THsR8U"_s,
         hidden + u"."_s + hidden},
        {"long ordinary words stay", u"Microsoft-Windows-Enterprise-Edition"_s,
         u"Microsoft-Windows-Enterprise-Edition"_s},
        {"a configured secret in any case", u"pre S3CR3T-value-xyzpost"_s, u"pre "_s + hidden + u"post"_s},
        {"secrets too short to match are ignored", u"a short text"_s, u"a short text"_s},
        {"the user's name as a word", u"Alice's build by alice2"_s, hidden + u"'s build by alice2"_s},
        {"neighbouring removals read as one", u"/a /b ~/c x"_s, hidden + u" x"_s},
        {"empty", QString(), QString()},
        {"only white space and controls", u" \n\t\u200B "_s, QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString out = sanitizeDiagnosticText(c.in, privacy);
        EXPECT_EQ(out, c.out);
        expectClean(out, privacy);
    }
}

TEST(DiagnosticSanitizer, BoundsHugeTexts)
{
    // The digest is also a configured secret here, and there are no user names.
    const DiagnosticPrivacy privacy{{digest}, {}};
    struct Case {
        const char* name;
        QString in;
        bool cut; // ends in "…"
    };
    QString manyLines;
    for (int i = 0; i < 100'000; ++i)
        manyLines += u"line "_s + QString::number(i) + u'\n';
    // A text that cleans to nothing, like the million control characters, is not marked as cut,
    // although it was far longer than the limit.
    const Case cases[] = {
        {"many words", u"word "_s.repeated(300'000), true},
        {"many lines", manyLines, true},
        // Where it ends is not known: it may be a secret.
        {"one endless word", QString(1 << 20, u'x'), true},
        {"controls only", QString(1 << 20, QChar(7)), false},
        {"a digest past the end of what is read", QString(4090, u'x') + u" "_s + digest, true},
        {"digests without end", (digest + u" "_s).repeated(20'000), true},
        {"a long word near the cut", u"a "_s.repeated(40) + QString(200, u'x'), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString out = sanitizeDiagnosticText(c.in, privacy);
        expectClean(out, privacy);
        // Looks for the first 16 characters only, since a cut could leave the head of a digest,
        // which a search for the whole one would miss.
        EXPECT_FALSE(out.contains(digest.left(16), Qt::CaseInsensitive));
        EXPECT_EQ(out.endsWith(u'…'), c.cut) << qPrintable(out);
    }
    // A word that ends where the reading stops is whole and stays.
    const QString whole = sanitizeDiagnosticText(u"short "_s + QString(4090, u'x') + u" "_s + digest);
    // The result fills the limit exactly: 6 characters for "short " with its space, limit - 7 of
    // "x", and 1 for the "…".
    EXPECT_EQ(whole, u"short "_s + QString(diagnosticTextLimit - 7, u'x') + u'…');
    // A cut text ends at a word.
    const QString words = sanitizeDiagnosticText(u"abcdefg "_s.repeated(40));
    // The input is 40 words of 8 characters, 320 in all. The cut falls back to the end of a whole
    // word and drops the space before the "…".
    EXPECT_TRUE(words.endsWith(u"abcdefg…"_s)) << qPrintable(words);
}

} // namespace
