// The dialogs over the sign-in view take the keys while they show, as the
// window shows them: the message dialog on the window's dialog layer
// (登录失败) and a shell dialog (找回密码). Tab stays inside, Enter and Space
// press the focused button, Escape closes, nothing typed reaches the form
// behind, and the focus goes back to the form once the dialog has closed.
#include "pages/shell/shell_view_fixture.h"

#include "l10n/app_localizations.h"

#include <gtest/gtest.h>

using namespace tovra;
using namespace tovra::test;
using namespace Qt::StringLiterals;
using tovra::fake::FakeAnswer;

namespace {

class DialogKeysTest : public ShellViewFixture {
protected:
    void TearDown() override
    {
        layer.reset();
        ShellViewFixture::TearDown();
    }
    // The sign-in view with the window's dialog layer over it, as the
    // client's window stacks them; the layer shows the message dialogs.
    void showSignIn()
    {
        AppLocalizations::load(Locale{u"zh"_s, {}, QString()});
        load();
        QQmlComponent component(&engine);
        component.setData("import QtQuick\nimport Tovra.Views\nDialogLayer { objectName: \"dialogLayer\" }",
                          QUrl(u"layer.qml"_s));
        layer.reset(qobject_cast<QQuickItem*>(component.create()));
        ASSERT_TRUE(layer) << component.errorString().toStdString();
        layer->setParentItem(window.contentItem());
        layer->setZ(10);
        layer->setSize(QSizeF(window.width(), window.height()));
        ASSERT_TRUE(waitUntil([this] { return current() == u"loginView"_s; }));
    }
    QQuickItem* field(const char* input) const { return findItem(windowItem(QString::fromLatin1(input)), u"inputField"_s); }
    void typeInto(const char* input, const QString& text)
    {
        QQuickItem* inner = field(input);
        ASSERT_TRUE(inner);
        clickItem(inner);
        ASSERT_TRUE(waitUntil([inner] { return inner->hasActiveFocus(); }));
        type(text);
    }
    QQuickItem* messageButton() const
    {
        QQuickItem* focused = window.activeFocusItem();
        return focused && focused->objectName() == u"dialogButton"_s ? focused : nullptr;
    }
    // Whether the item lies inside the item named so.
    static bool inside(QQuickItem* item, QQuickItem* outer)
    {
        for (QQuickItem* up = item; up; up = up->parentItem())
            if (up == outer)
                return true;
        return false;
    }
    QString password() const { return windowItem(u"password"_s)->property("text").toString(); }
    QString email() const { return windowItem(u"email"_s)->property("text").toString(); }

    std::unique_ptr<QQuickItem> layer;
};

// 登录失败 takes every key while it shows: its confirm button has the keys
// as it opens, Tab and Shift+Tab go round its two buttons, a letter or a
// Space typed goes to no field behind, and each of Enter, the keypad's
// Enter, Space and Escape closes it; the keys are then back in the password
// field, whose text is as typed.
TEST_F(DialogKeysTest, TheSignInFailureTakesTheKeysWhileItShows)
{
    gateway(0).setOperationAnswer("/client/auth/login",
                                  FakeAnswer::with(401, R"({"ok":false,"error":{"code":"INVALID_CREDENTIALS"}})"));
    showSignIn();
    typeInto("email", u"me@b.c"_s);
    typeInto("password", u"secret12"_s);
    for (const Qt::Key closing : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Space, Qt::Key_Escape}) {
        SCOPED_TRACE(QKeySequence(closing).toString().toStdString());
        const int sent = gateway(0).count("/client/auth/login");
        QTest::keyClick(&window, Qt::Key_Return);
        ASSERT_TRUE(waitUntil([&] { return messageButton() != nullptr; })) << "the dialog's button has the keys";
        EXPECT_EQ(gateway(0).count("/client/auth/login"), sent + 1);
        EXPECT_TRUE(messageButton()->property("highlighted").toBool()) << "the filled 确定";
        EXPECT_TRUE(shown->session()->loginBusy());

        QSet<QQuickItem*> visited;
        for (const Qt::Key move : {Qt::Key_Tab, Qt::Key_Tab, Qt::Key_Tab, Qt::Key_Backtab}) {
            QTest::keyClick(&window, move);
            QQuickItem* at = messageButton();
            ASSERT_TRUE(at) << "Tab stays in the dialog";
            visited.insert(at);
        }
        EXPECT_EQ(visited.size(), 2) << "取消 and 确定";
        type(u"x"_s);
        EXPECT_TRUE(messageButton());
        EXPECT_EQ(password(), u"secret12"_s);
        EXPECT_EQ(email(), u"me@b.c"_s);

        QTest::keyClick(&window, closing);
        ASSERT_TRUE(waitUntil([this] { return !shown->session()->loginBusy(); })) << "the dialog closed";
        ASSERT_TRUE(waitUntil([this] { return field("password")->hasActiveFocus(); }))
            << "the keys are back in the password field";
        EXPECT_EQ(password(), u"secret12"_s);
        EXPECT_EQ(email(), u"me@b.c"_s);
    }
    // The keys typed next go to the password field again.
    type(u"3"_s);
    EXPECT_EQ(password(), u"secret123"_s);
}

// 找回密码, a shell dialog, takes the keys as it opens: what is typed goes
// into it, Tab goes round its controls without leaving it, Enter on its
// close button closes it, as Escape does, and the keys are back on the
// button that opened it.
TEST_F(DialogKeysTest, AShellDialogKeepsTheKeysInsideAndGivesThemBack)
{
    gateway(0).setOperationAnswer("/client/auth/config", FakeAnswer::closing());
    showSignIn();
    typeInto("password", u"secret12"_s);
    for (const bool byEnter : {true, false}) {
        SCOPED_TRACE(byEnter ? "Enter on 关闭" : "Escape");
        click("forgotPassword");
        // The press gave the keys to 找回密码: they go back there.
        QQuickItem* before = windowItem(u"forgotPassword"_s);
        QObject* popup = nullptr;
        ASSERT_TRUE(waitUntil([&] {
            QQuickItem* item = windowItem(u"authSurface"_s);
            for (QObject* up = item; up && !popup; up = up->parent())
                if (up->inherits("QQuickPopup"))
                    popup = up;
            return popup && popup->property("opened").toBool();
        }, std::chrono::seconds(20)));
        QQuickItem* surface = windowItem(u"authSurface"_s);
        ASSERT_TRUE(waitUntil([&] { return inside(window.activeFocusItem(), surface); }))
            << "the dialog has the keys as it opens";
        type(u"x"_s);
        EXPECT_EQ(password(), u"secret12"_s) << "nothing typed reaches the form behind";

        QQuickItem* close = windowItem(u"authClose"_s);
        bool reachedClose = false;
        for (int step = 0; step < 16; ++step) {
            QTest::keyClick(&window, Qt::Key_Tab);
            ASSERT_TRUE(inside(window.activeFocusItem(), surface)) << "Tab left the dialog at step " << step;
            reachedClose = reachedClose || window.activeFocusItem() == close;
        }
        EXPECT_TRUE(reachedClose);
        if (byEnter) {
            for (int step = 0; step < 16 && window.activeFocusItem() != close; ++step)
                QTest::keyClick(&window, Qt::Key_Tab);
            ASSERT_EQ(window.activeFocusItem(), close);
            QTest::keyClick(&window, Qt::Key_Return);
        } else {
            QTest::keyClick(&window, Qt::Key_Escape);
        }
        ASSERT_TRUE(waitUntil([&] { return !windowItem(u"authSurface"_s); })) << "the dialog closed";
        ASSERT_TRUE(waitUntil([&] { return window.activeFocusItem() == before; }, std::chrono::seconds(5)))
            << "the keys are back where they were";
        EXPECT_EQ(password(), u"secret12"_s);
    }
}

} // namespace
