/*
 * Checks what a user may type as e-mail address and password. The validators take the whole text
 * and return an optional error, where nullopt means accepted and the first failed check picks the
 * message. The filters work earlier, on the text being edited: they drop characters that are not
 * allowed but do not judge the result, so filtered text can still fail validation. filterEdit
 * applies the same filters and moves the cursor along with the text. The last test runs validators
 * and filters on texts of millions of characters.
 */
#include "pages/tovra/brand/input_rules.h"

#include <gtest/gtest.h>

using namespace tovra::pages::brand;
using namespace Qt::StringLiterals;

namespace {

const QString empty = u"邮箱不能为空"_s;
const QString blank = u"邮箱格式错误，不能包含空格"_s;
const QString noAt = u"邮箱格式错误，请输入完整邮箱地址"_s;
// This text is the beginning of the three longer format errors, so results have to be compared for
// equality; a prefix check would accept the wrong message.
const QString bad = u"邮箱格式错误"_s;
const QString chars = u"邮箱格式错误，只能包含字母、数字、点、下划线和短横线"_s;

// Makes an optional printable for failure messages, with "(none)" keeping an accepted input apart
// from an empty error text.
std::string show(const std::optional<QString>& s) { return s ? s->toStdString() : "(none)"; }

TEST(InputRulesTest, EmailInputChecksInOrder)
{
    struct Case {
        QString text;
        std::optional<QString> error;
    };
    // Outer blanks are dropped first, the ideographic space U+3000 included, but a blank inside is
    // an error. A zero-width space or U+0001 counts as a forbidden character, not as a blank. Dots
    // are judged differently on the two sides: "us..er" is refused before the at sign, while
    // "ex..ample.com" passes after it.
    const Case cases[] = {
        {u""_s, empty},
        {u"   "_s, empty},
        {u"\u3000\t"_s, empty},
        {u"user@example.com"_s, std::nullopt},
        {u"  user@example.com \n"_s, std::nullopt},
        {u"\u3000user@example.com\u3000"_s, std::nullopt},
        {u"us er@example.com"_s, blank},
        {u"user@exa mple.com"_s, blank},
        {u"user@example.com\u00A0x"_s, blank},
        {u"user\u3000x@example.com"_s, blank},
        {u"user\tx@example.com"_s, blank},
        {u"userexample.com"_s, noAt},
        // A full-width at sign is not "@".
        {u"user\uFF20example.com"_s, noAt},
        {u"a@b@example.com"_s, bad},
        {u"@example.com"_s, bad},
        {u"user@"_s, bad},
        {u"us#er@example.com"_s, chars},
        {u"user!@example.com"_s, chars},
        {u"us\u00E9r@example.com"_s, chars},
        {u"\uFF55ser@example.com"_s, chars},
        {u"us\u0001er@example.com"_s, chars},
        {u"user\u200B@example.com"_s, chars},
        {u"first.last+tag_x-y@example.com"_s, std::nullopt},
        {u".user@example.com"_s, bad},
        {u"user.@example.com"_s, bad},
        {u"us..er@example.com"_s, bad},
        {u"user@example"_s, bad},
        {u"user@.com"_s, bad},
        {u"user@example."_s, bad},
        {u"user@."_s, bad},
        {u"a@b.c"_s, std::nullopt},
        {u"user@sub.example.co.uk"_s, std::nullopt},
        {u"user@ex..ample.com"_s, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(validateEmailInput(c.text), c.error)
            << c.text.toStdString() << " gave " << show(validateEmailInput(c.text));
}

TEST(InputRulesTest, EmptyEmailIsAnErrorOnlyWhenAsked)
{
    // With false as second argument an empty field is fine, and so is one of blanks only, since
    // trimming comes first. Anything else is checked as usual, so "x" still lacks its at sign.
    EXPECT_EQ(validateEmailInput(u""_s, false), std::nullopt);
    EXPECT_EQ(validateEmailInput(u"  "_s, false), std::nullopt);
    EXPECT_EQ(validateEmailInput(u"x"_s, false), noAt);
}

TEST(InputRulesTest, GeneralAddressShape)
{
    struct Case {
        QString text;
        std::optional<QString> error;
    };
    const QString wrong = u"邮箱格式不正确"_s;
    const Case cases[] = {
        {u""_s, empty},       {u"a@b.c"_s, std::nullopt}, {u"#!@b.c"_s, std::nullopt}, {u"a@b"_s, wrong},
        {u"a@.c"_s, wrong},   {u"a@b."_s, wrong},         {u"a@.b.c"_s, std::nullopt}, {u"a @b.c"_s, wrong},
        {u"a@b.c "_s, wrong}, {u"a@@b.c"_s, wrong},       {u"@b.c"_s, wrong},          {u"a@b.c@d.e"_s, wrong},
    };
    for (const Case& c : cases)
        EXPECT_EQ(validateEmail(c.text), c.error) << c.text.toStdString() << " gave " << show(validateEmail(c.text));
}

TEST(InputRulesTest, Login)
{
    EXPECT_EQ(validateLogin(u""_s, u"secret"_s), empty);
    EXPECT_EQ(validateLogin(u"user"_s, u""_s), noAt) << "the e-mail is checked first";
    // Both fields have to be present, but only the e-mail address is trimmed. The password is
    // taken as typed.
    EXPECT_EQ(validateLogin(u"user@example.com"_s, u""_s), u"密码不能为空"_s);
    EXPECT_EQ(validateLogin(u"user@example.com"_s, u"   "_s), std::nullopt) << "blanks are a password";
    EXPECT_EQ(validateLogin(u" user@example.com "_s, u"secret"_s), std::nullopt);
}

TEST(InputRulesTest, FiltersKeepOnlyWhatTheyAllow)
{
    struct Case {
        const InputFilters* filters;
        QString in;
        QString out;
    };
    const Case cases[] = {
        {&emailInputFormatters(), u"user@example.com"_s, u"user@example.com"_s},
        {&emailInputFormatters(), u"A-Z_a+z.0@9"_s, u"A-Z_a+z.0@9"_s},
        {&emailInputFormatters(), u"\u00E9"_s, u""_s},
        {&emailInputFormatters(), u"us er"_s, u"user"_s},
        {&emailInputFormatters(), u"邮箱是 zhang.san@例子.com，谢谢"_s, u"zhang.san@.com"_s},
        {&emailInputFormatters(), u"\uFF41\uFF20\uFF42"_s, u""_s},
        {&emailInputFormatters(), u"a#b!c$d%e&f*g"_s, u"abcdefg"_s},
        {&emailInputFormatters(), u"a\u0000b\tc\nd\u007Fe"_s, u"abcde"_s},
        {&asciiInputFormatters(), u"pass word ~!"_s, u"pass word ~!"_s},
        {&asciiInputFormatters(), u"密码pass\u00E9\u3000word"_s, u"password"_s},
        {&asciiInputFormatters(), u"a\tb\nc\rd\u007F\u0000e"_s, u"abcde"_s},
        // A character outside the basic plane (two UTF-16 units) goes whole.
        {&asciiInputFormatters(), u"x\U0001F600y"_s, u"xy"_s},
    };
    for (const Case& c : cases)
        EXPECT_EQ(applyFilters(*c.filters, c.in), c.out) << c.in.toStdString();
    EXPECT_EQ(&asciiInputFormatters(), &asciiInputFormatters()) << "made once and shared";
    EXPECT_EQ(asciiInputFormatters().size(), 1);
    EXPECT_EQ(emailInputFormatters().size(), 1);
}

TEST(InputRulesTest, FilteredEditKeepsTheCursorAmongTheKeptCharacters)
{
    struct Case {
        QString text;
        int cursor;
        FilteredEdit out;
    };
    // The new cursor is the number of kept characters before the old one. At 5 the text before it
    // is "ab中c文", of which a, b and c stay, giving 3. Positions outside the text are pulled to its
    // ends: 99 becomes 3 and -4 becomes 0.
    const Case cases[] = {
        // "ab" + pasted "中c文" + "d", cursor after the paste.
        {u"ab中c文d"_s, 5, {u"abcd"_s, 3}}, {u"ab中c文d"_s, 0, {u"abcd"_s, 0}}, {u"ab中c文d"_s, 6, {u"abcd"_s, 4}},
        {u"abc"_s, 99, {u"abc"_s, 3}},      {u"abc"_s, -4, {u"abc"_s, 0}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(filterEdit(emailInputFormatters(), c.text, c.cursor), c.out)
            << c.text.toStdString() << " @" << c.cursor;
}

// Pasted text can be as long as the clipboard allows: filters and checks
// walk it once (no backtracking pattern) and give the same answers.
TEST(InputRulesTest, OversizedInput)
{
    const qsizetype n = 4'000'000;
    // Valid despite the dots, because a later dot has something before it and the "b" after it.
    // The next string is the opposite case: a search for a dot runs to the end in vain.
    const QString dots = u"a@"_s + QString(n, u'.') + u"b"_s;
    const QString noDot = u"a@"_s + QString(n, u'b');
    const QString chinese = QString(n, QChar(0x4E2D));
    const QString manyAts = QString(n, u'@');
    EXPECT_EQ(validateEmailInput(dots), std::nullopt);
    EXPECT_EQ(validateEmailInput(noDot), bad);
    EXPECT_EQ(validateEmailInput(chinese), noAt);
    EXPECT_EQ(validateEmailInput(manyAts), bad);
    EXPECT_EQ(validateEmail(noDot), u"邮箱格式不正确"_s);
    EXPECT_TRUE(applyFilters(emailInputFormatters(), chinese).isEmpty());
    // Compares sizes and not texts, so a failure does not print millions of characters.
    EXPECT_EQ(applyFilters(asciiInputFormatters(), noDot).size(), noDot.size());
}

} // namespace
