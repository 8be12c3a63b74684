// The shell's text inputs in an offscreen window, typed into and pasted into
// as a user would.
#include "pages/common/pages_scene.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>

using namespace tovra::test;
using namespace Qt::StringLiterals;

namespace {

// The key helpers here send to the window and not to an item, so the keys land in whichever field
// has the focus; a test calls focus() or clicks an input before it types, pastes or clears.
struct ShellInputsTest : PagesScene {
    QQuickItem* part(QQuickItem* input, const char* name) const { return findItem(input, QString::fromLatin1(name)); }
    QString text(QQuickItem* input) const { return input->property("text").toString(); }
    // The error line's text while it shows, else empty.
    QString errorLine(QQuickItem* input) const
    {
        // A line that is not found and a line that is hidden both give the empty string, so an
        // empty result says only that no error can be seen.
        QQuickItem* line = part(input, "inputError");
        return line && line->isVisible() ? line->property("text").toString() : QString();
    }
    // The fatal assertion leaves only this helper: on a failure the calling test records it and
    // goes on to its next line.
    void focus(QQuickItem* input)
    {
        part(input, "inputField")->forceActiveFocus();
        ASSERT_TRUE(part(input, "inputField")->hasActiveFocus());
    }
    // Goes through the real clipboard and the platform's paste shortcut, so the text arrives in
    // one edit, unlike typing, which brings it key by key. It replaces what the clipboard held.
    void paste(const QString& clip)
    {
        QGuiApplication::clipboard()->setText(clip);
        QTest::keySequence(&window, QKeySequence::Paste);
    }
    // Empties the field by editing keys, so that the input's own handling of an edit runs; setting
    // the text property would bypass it.
    void clear()
    {
        QTest::keySequence(&window, QKeySequence::SelectAll);
        QTest::keyClick(&window, Qt::Key_Backspace);
    }
};

// A field without a label (the checkout's coupon) shows its hint whenever it
// is empty, focused or not, and its text on the line of its icon; a field
// with one shows the label in the hint's place until it takes the focus,
// and its text under the floating label.
TEST_F(ShellInputsTest, AFieldWithoutALabelShowsItsHintAndItsTextBesideItsIcon)
{
    load(uR"(Item {
        width: 400; height: 300
        XInput { objectName: "plain"; width: 360; hint: "请输入优惠券代码"; icon: "local_activity" }
        XInput { objectName: "labelled"; y: 120; width: 360; label: "邮箱"; hint: "请输入完整邮箱地址"; icon: "alternate_email" }
    })"_s);
    // The hint as a person sees it: a shown text of the field saying it.
    const auto hintShown = [this](QQuickItem* input) {
        // Looks only at the direct children of the text field, so the hint item has to stay one.
        // isVisible() also covers hidden ancestors but takes no account of opacity: a hint merely
        // faded to 0 would still count as shown.
        for (QQuickItem* child : part(input, "inputField")->childItems())
            if (child->isVisible() && child->property("text").toString() == input->property("hint").toString())
                return true;
        return false;
    };
    // How far the middle of the typed line lies below the icon's.
    const auto offset = [this](QQuickItem* input) {
        // The cursor rectangle is as high as the text line and exists in an empty field too. It is
        // in the field's coordinates, so both middles are mapped to the scene before they are
        // subtracted; a positive result means the text is the lower one.
        QQuickItem* field = part(input, "inputField");
        QQuickItem* icon = part(input, "inputIcon");
        const QRectF line = field->property("cursorRectangle").toRectF();
        return field->mapToScene(line.center()).y() - icon->mapToScene(QPointF(0, icon->height() / 2)).y();
    };
    QQuickItem* plain = item(u"plain"_s);
    QQuickItem* labelled = item(u"labelled"_s);
    ASSERT_TRUE(plain && labelled);
    EXPECT_TRUE(hintShown(plain)) << "empty and not focused, the hint shows";
    EXPECT_FALSE(hintShown(labelled)) << "the label lies where the hint would";
    focus(labelled);
    EXPECT_TRUE(hintShown(labelled));
    // Taking the focus here also takes it from the labelled input, which stays empty; that is its
    // state when its offset is measured below.
    focus(plain);
    EXPECT_TRUE(hintShown(plain));
    type(u"TOVRA10"_s);
    EXPECT_EQ(text(plain), u"TOVRA10"_s);
    // The field still has the focus, so it is the text alone that removes the hint.
    EXPECT_FALSE(hintShown(plain));
    EXPECT_LE(std::abs(offset(plain)), 1.5) << "the text lies " << offset(plain) << " px below the icon's line";
    // Nothing was typed into this input; its empty cursor line stands for the text line.
    EXPECT_GT(offset(labelled), 4) << "under a label the text sits low";
}

TEST_F(ShellInputsTest, EmailInputFiltersEveryEditAndChecksEachKeystroke)
{
    load(uR"(Item {
        width: 400; height: 300
        EmailAddressInput { objectName: "email"; width: 360; label: "邮箱" }
    })"_s);
    QQuickItem* email = item(u"email"_s);
    ASSERT_TRUE(email);
    EXPECT_EQ(email->property("hint").toString(), u"请输入完整邮箱地址"_s);
    EXPECT_EQ(errorLine(email), QString()) << "an empty input shows no error";
    focus(email);

    // Of the eight characters the two blanks and the accented letter go, and z, h, a, n, g stay.
    // With no @ in the text yet, the longer message shows, which asks for a complete address.
    type(u"zh an\u00E9g"_s);
    EXPECT_EQ(text(email), u"zhang"_s) << "blanks and letters with diacritics are not typed";
    EXPECT_EQ(errorLine(email), u"邮箱格式错误，请输入完整邮箱地址"_s);

    // The text is now zhang@example: it has an @ but no dot in the domain, which gives the short
    // message. Adding .com completes the address and removes the error without leaving the field.
    type(u"@example"_s);
    EXPECT_EQ(errorLine(email), u"邮箱格式错误"_s);
    type(u".com"_s);
    EXPECT_EQ(errorLine(email), QString());

    clear();
    EXPECT_EQ(text(email), QString());
    EXPECT_EQ(errorLine(email), QString()) << "emptied again, no error";

    // The paste has 23 characters, of which 14 stay. The cursor has to end at 14, behind the
    // filtered text, and not at a position counted from the unfiltered clip. What is left has
    // nothing between the @ and the dot, so it is still refused.
    paste(u"请发到 li.si+news@例子.cn，谢谢"_s);
    EXPECT_EQ(text(email), u"li.si+news@.cn"_s) << "only the address characters of a paste stay";
    EXPECT_EQ(part(email, "inputField")->property("cursorPosition").toInt(), 14);
    EXPECT_EQ(errorLine(email), u"邮箱格式错误"_s);

    clear();
    // Each character here is allowed by itself; it is the leading dot that the check of the whole
    // text refuses. The filter works on characters, the check on their order.
    paste(u".a@b.c"_s);
    EXPECT_EQ(errorLine(email), u"邮箱格式错误"_s);
    clear();
    paste(u"a#b@c.d"_s);
    EXPECT_EQ(text(email), u"ab@c.d"_s) << "the filter drops what the check would refuse";
    EXPECT_EQ(errorLine(email), QString());
}

TEST_F(ShellInputsTest, SecretInputHidesItsTextUntilRevealedAndKeepsPrintableAscii)
{
    load(uR"(Item {
        width: 400; height: 300
        XInput {
            objectName: "password"
            width: 360
            label: "密码"
            icon: "lock"
            obscure: true
            toggle: true
            keyboard: "visiblePassword"
            filter: ShellForms.Ascii
        }
    })"_s);
    QQuickItem* password = item(u"password"_s);
    ASSERT_TRUE(password);
    QQuickItem* field = part(password, "inputField");
    QQuickItem* toggle = part(password, "revealToggle");
    ASSERT_TRUE(field && toggle);
    focus(password);

    type(u"p\u00E4ss w\u5BC6rd"_s);
    EXPECT_EQ(text(password), u"pss wrd"_s) << "non-ASCII dropped, blanks kept";
    // Pasted at the end of the typed text. The tab and the bell are ASCII but not printable, and
    // U+3000 is a blank outside ASCII, so only the exclamation mark and the tilde are added.
    paste(u"\t!\u3000~\u0007"_s);
    EXPECT_EQ(text(password), u"pss wrd!~"_s);

    EXPECT_EQ(field->property("echoMode").toInt(), 2) << "TextInput.Password";
    EXPECT_EQ(field->property("passwordCharacter").toString(), u"\u2022"_s);
    // Joins the icon's name and the tooltip with a blank, so that one comparison proves that both
    // changed together.
    const auto shows = [&] {
        return toggle->property("text").toString() + u' ' + password->property("toggleTip").toString();
    };
    EXPECT_EQ(shows(), u"visibility 显示密码"_s);
    // The middle of the control is mapped to the scene because the click is given in window
    // coordinates.
    QTest::mouseClick(&window, Qt::LeftButton, {},
                      toggle->mapToScene(QPointF(toggle->width() / 2, toggle->height() / 2)).toPoint());
    EXPECT_TRUE(password->property("revealed").toBool());
    EXPECT_EQ(field->property("echoMode").toInt(), 0) << "TextInput.Normal";
    EXPECT_EQ(shows(), u"visibility_off 隐藏密码"_s);
    EXPECT_TRUE(field->hasActiveFocus()) << "the control does not take the focus";
    QTest::mouseClick(&window, Qt::LeftButton, {},
                      toggle->mapToScene(QPointF(toggle->width() / 2, toggle->height() / 2)).toPoint());
    EXPECT_FALSE(password->property("revealed").toBool());
    EXPECT_EQ(field->property("echoMode").toInt(), 2);
}

TEST_F(ShellInputsTest, EnterSubmitsAndTheOutlineShowsFocusAndError)
{
    load(uR"(Item {
        width: 400; height: 300
        property string sent
        XInput { objectName: "plain"; width: 360; label: "邀请码"; onSubmitted: (text) => parent.sent = text }
        XInput { objectName: "other"; y: 100; width: 360; label: "other" }
    })"_s);
    QQuickItem* plain = item(u"plain"_s);
    QQuickItem* frame = part(plain, "inputFrame");
    // The border is an object of its own with a width and a color, so it is fetched as a QObject
    // and then read by name. Each call reads it anew and gives the present value.
    const auto border = [&](const char* what) {
        QObject* b = frame->property("border").value<QObject*>();
        return b->property(what);
    };
    EXPECT_DOUBLE_EQ(border("width").toDouble(), 1.0);
    EXPECT_EQ(border("color").value<QColor>(), QColor(0xDD, 0xE5, 0xEF)) << "the light line colour";
    focus(plain);
    EXPECT_DOUBLE_EQ(border("width").toDouble(), 1.4);
    EXPECT_EQ(border("color").value<QColor>(), QColor(0x17, 0xC4, 0x8B));

    type(u"ABC 123"_s);
    EXPECT_EQ(text(plain), u"ABC 123"_s) << "no filter keeps everything";
    // The handler in the scene copies the signal's argument to the root's property, so the check
    // covers the text handed over on Enter and not just the field's content.
    QTest::keyClick(&window, Qt::Key_Return);
    EXPECT_EQ(root->property("sent").toString(), u"ABC 123"_s);

    plain->setProperty("errorText", u"邀请码无效"_s);
    EXPECT_EQ(errorLine(plain), u"邀请码无效"_s);
    // Kept from the focused state to compare after the focus has gone: the error decides the
    // colour and overrides the focus colour, while the focus alone decides the width, 1.4 with it
    // and 1.0 without.
    const QColor error = border("color").value<QColor>();
    EXPECT_NE(error, QColor(0x17, 0xC4, 0x8B));
    EXPECT_DOUBLE_EQ(border("width").toDouble(), 1.4) << "the error outline is 1.4 wide while focused";
    focus(item(u"other"_s));
    EXPECT_EQ(border("color").value<QColor>(), error);
    EXPECT_DOUBLE_EQ(border("width").toDouble(), 1.0);
}

// A press anywhere in an input's box puts the keys in its field, whichever
// field had them: on the label above the text line, on the icon, in the
// margins; a field without a label (the coupon's) too. A Tab then moves on
// to the next field, and a secret field keeps hiding what is typed.
TEST_F(ShellInputsTest, APressAnywhereInTheBoxPutsTheKeysInItsField)
{
    load(uR"(Item {
        width: 400; height: 300
        XInput { objectName: "email"; width: 360; label: "邮箱"; icon: "alternate_email" }
        XInput {
            objectName: "password"; y: 80; width: 360; label: "密码"; icon: "lock"
            obscure: true; toggle: true; filter: ShellForms.Ascii
        }
        XInput { objectName: "coupon"; y: 160; width: 360; hint: "请输入优惠券代码"; icon: "local_activity" }
    })"_s);
    struct Press {
        const char* what;
        const char* input;
        QPointF at; // in the input's box; negative: from its right or bottom edge
    };
    // The order matters for the letters typed below: the presses type a to g in turn, so email
    // ends with abce, password with d and coupon with fg.
    const Press presses[] = {
        {"the top left corner", "email", {6, 5}},  {"the top, above the text", "email", {180, 8}},
        {"the floating label", "email", {72, 14}}, {"the icon", "password", {24, 28}},
        {"the right margin", "email", {-6, 28}},   {"the top of a field without a label", "coupon", {180, 6}},
        {"the bottom edge", "coupon", {120, -3}},
    };
    // The text expected in each input so far, at the same index as its name in the next array.
    QString typed[3];
    const char* names[] = {"email", "password", "coupon"};
    int n = 0;
    for (const Press& press : presses) {
        SCOPED_TRACE(press.what);
        QQuickItem* target = item(QString::fromLatin1(press.input));
        // Another field has the keys.
        QQuickItem* other = item(QString::fromLatin1(std::strcmp(press.input, "email") ? "email" : "password"));
        // The focus starts in password when email is pressed and in email otherwise, so the press
        // itself has to move it; without this step a repeated target would pass with a press that
        // does nothing.
        focus(other);
        QQuickItem* box = part(target, "inputFrame");
        // A negative coordinate counts back from the far edge: in a box 360 wide, x = -6 becomes
        // 354.
        const QPointF at(press.at.x() < 0 ? box->width() + press.at.x() : press.at.x(),
                         press.at.y() < 0 ? box->height() + press.at.y() : press.at.y());
        QTest::mouseClick(&window, Qt::LeftButton, {}, box->mapToScene(at).toPoint());
        EXPECT_TRUE(part(target, "inputField")->hasActiveFocus());
        const QString key = QString(QChar(u'a' + n++));
        type(key);
        // The letter is expected at the end of the text, so a press must also leave the cursor
        // behind what was typed before.
        for (int i = 0; i < 3; ++i)
            if (!std::strcmp(names[i], press.input))
                typed[i] += key;
        // All three inputs are compared after each press, so a letter that went to the wrong field
        // shows up there as well.
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(text(item(QString::fromLatin1(names[i]))), typed[i]) << names[i];
    }

    QQuickItem* email = item(u"email"_s);
    QQuickItem* password = item(u"password"_s);
    QTest::mouseClick(&window, Qt::LeftButton, {}, part(email, "inputFrame")->mapToScene({100, 6}).toPoint());
    type(u"@b.c"_s);
    QTest::keyClick(&window, Qt::Key_Tab);
    ASSERT_TRUE(part(password, "inputField")->hasActiveFocus());
    type(u"pw 1"_s);
    EXPECT_EQ(text(email), typed[0] + u"@b.c"_s);
    EXPECT_EQ(text(password), typed[1] + u"pw 1"_s);
    EXPECT_EQ(part(password, "inputField")->property("echoMode").toInt(), 2) << "TextInput.Password";
    EXPECT_EQ(part(email, "inputField")->property("echoMode").toInt(), 0);
}

} // namespace
