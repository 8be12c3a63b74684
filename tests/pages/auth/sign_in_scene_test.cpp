// The sign-in view, the registration and reset dialog and the change-password
// dialog offscreen in the whole shell: typed and clicked as a user would,
// against the stand-in gateway.
#include "pages/shell/shell_view_fixture.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

using namespace tovra;

using namespace tovra::test;
using namespace Qt::StringLiterals;
using tovra::fake::FakeAnswer;

namespace {

// Drives the sign-in view and the session's dialogs through mouse and key events on the offscreen
// window. Each test first scripts what gateway(0) answers, then loads the shell, types and clicks,
// and waits for the state that follows. Results are read in three places: the items in the window,
// the recorded toasts and message dialogs, and the gateway's request log.
class SignInViewTest : public ShellViewFixture {
protected:
    void SetUp() override
    {
        ShellViewFixture::SetUp();
        // Message dialogs go to the recording presenter, so tests read their title and body from
        // dialogs.shown and not from items in the window.
        presentDialogs(dialogs);
    }
    void showSignIn()
    {
        load();
        ASSERT_TRUE(waitUntil([this] { return current() == u"loginView"_s; }));
    }
    // Types into the field of an input by name.
    void typeInto(QQuickItem* input, const QString& text)
    {
        // The focus wait matters because type() sends keys to the window, not to a given item.
        // Text already in the field stays and the new text is added to it: short12 followed by 3
        // gives short123, which the change-password test relies on.
        ASSERT_TRUE(input);
        QQuickItem* field = findItem(input, u"inputField"_s);
        ASSERT_TRUE(field);
        clickItem(field);
        ASSERT_TRUE(waitUntil([field] { return field->hasActiveFocus(); }));
        type(text);
    }
    // Return goes to whichever item has the keys, so this follows a typeInto() on the field that
    // is to submit.
    void enter() { QTest::keyClick(&window, Qt::Key_Return); }
    QQuickItem* shownItem(const QString& name) const
    {
        QQuickItem* item = windowItem(name);
        // Null covers both an item that does not exist and one that is hidden, itself or through a
        // parent, so EXPECT_FALSE on it accepts either.
        return item && item->isVisible() ? item : nullptr;
    }
    // Waits for the dialog holding the item to have opened, its entrance
    // ended: it takes input from then on.
    void waitForDialog(const QString& name)
    {
        ASSERT_TRUE(waitUntil([&] { return shownItem(name) != nullptr; }, std::chrono::seconds(20)));
        // Climbs the QObject parents, not the visual ones: a popup is no QQuickItem and would not
        // turn up among parentItem().
        QObject* popup = windowItem(name);
        while (popup && !popup->inherits("QQuickPopup"))
            popup = popup->parent();
        ASSERT_TRUE(popup);
        ASSERT_TRUE(waitUntil([popup] { return popup->property("opened").toBool(); }));
    }

    FakeDialogPresenter dialogs;
};

TEST_F(SignInViewTest, ASignInTypedAndClickedShowsTheFrame)
{
    gateway(0).setOperationAnswer(
        "/client/auth/login",
        FakeAnswer::with(200, R"({"ok":true,"data":)" + sessionAnswer("A-new", nowSeconds + 7200, "R-new") + "}")
            .after(200));
    answerAccount();
    showSignIn();
    typeInto(windowItem(u"email"_s), u"me@b.c"_s);
    // The space in the password checks that it is typed as text and reaches the field.
    typeInto(windowItem(u"password"_s), u"secret 12"_s);
    EXPECT_EQ(windowItem(u"password"_s)->property("text").toString(), u"secret 12"_s);
    click("login");
    ASSERT_TRUE(waitUntil([this] { return shown->session()->loginBusy(); }));
    EXPECT_TRUE(shownItem(u"loginBusy"_s));
    EXPECT_FALSE(windowItem(u"login"_s)->isEnabled());
    ASSERT_TRUE(waitUntil([this] { return current() == u"frame"_s; }));
    EXPECT_EQ(gateway(0).count("/client/auth/login"), 1);
}

// A press on the top of 邮箱, above its text line, while 密码 has the keys
// puts them in 邮箱: the address typed lands there, a Tab goes on to 密码,
// which keeps hiding what is typed, and the sign-in sends both as typed.
TEST_F(SignInViewTest, APressOnTheTopOfAFieldPutsTheKeysInIt)
{
    gateway(0).setOperationAnswer("/client/auth/login",
                                  FakeAnswer::with(401, R"({"ok":false,"error":{"code":"INVALID_CREDENTIALS"}})"));
    showSignIn();
    QQuickItem* email = windowItem(u"email"_s);
    QQuickItem* password = windowItem(u"password"_s);
    // Typed before the press on 邮箱, so that the keys have to move away from a field that holds
    // them.
    typeInto(password, u"secret"_s);
    QQuickItem* box = findItem(email, u"inputFrame"_s);
    ASSERT_TRUE(box);
    QTest::mouseClick(&window, Qt::LeftButton, {}, box->mapToScene(QPointF(box->width() / 2, 8)).toPoint());
    ASSERT_TRUE(waitUntil([email, this] { return findItem(email, u"inputField"_s)->hasActiveFocus(); }));
    type(u"me@b.c"_s);
    QTest::keyClick(&window, Qt::Key_Tab);
    ASSERT_TRUE(waitUntil([password, this] { return findItem(password, u"inputField"_s)->hasActiveFocus(); }));
    // Added to what the field held before: secret and 12 make secret12. Had the Tab led to a
    // replaced text, only 12 would be left.
    type(u"12"_s);
    EXPECT_EQ(email->property("text").toString(), u"me@b.c"_s);
    EXPECT_EQ(password->property("text").toString(), u"secret12"_s);
    EXPECT_EQ(findItem(password, u"inputField"_s)->property("echoMode").toInt(), 2) << "TextInput.Password";
    enter();
    ASSERT_TRUE(waitUntil([this] { return gateway(0).count("/client/auth/login") == 1; }));
    const auto& log = gateway(0).requests();
    // The log holds the requests to other paths too, so the sign-in is searched for by its path;
    // the wait above makes sure it is there.
    const auto sent = std::find_if(log.begin(), log.end(),
                                   [](const fake::GatewayLogEntry& e) { return e.path() == "/client/auth/login"; });
    ASSERT_NE(sent, log.end());
    const QJsonObject body = QJsonDocument::fromJson(sent->body).object();
    EXPECT_EQ(body.value(u"email"_s).toString(), u"me@b.c"_s);
    EXPECT_EQ(body.value(u"password"_s).toString(), u"secret12"_s);
}

TEST_F(SignInViewTest, EnterInThePasswordSignsInAndAFailureShowsTheDialog)
{
    gateway(0).setOperationAnswer("/client/auth/login",
                                  FakeAnswer::with(401, R"({"ok":false,"error":{"code":"INVALID_CREDENTIALS"}})"));
    showSignIn();
    typeInto(windowItem(u"email"_s), u"me@b.c"_s);
    typeInto(windowItem(u"password"_s), u"secret12"_s);
    enter();
    ASSERT_TRUE(waitUntil([this] { return !dialogs.shown.isEmpty(); }));
    EXPECT_EQ(dialogs.shown[0].title, u"登录失败"_s);
    EXPECT_EQ(dialogs.shown[0].body, u"邮箱或密码不正确"_s);
    // The session stays busy while the failure dialog is up and is freed only after it is
    // answered, hence a wait and not a plain check.
    ASSERT_TRUE(waitUntil([this] { return !shown->session()->loginBusy(); }));
    EXPECT_EQ(current(), u"loginView"_s);
}

TEST_F(SignInViewTest, TheCardIsCentredAndNarrowerOnANarrowWindow)
{
    showSignIn();
    for (const auto& [width, cardWidth] : {std::pair{900, 460.0}, std::pair{700, 440.0}, std::pair{400, 360.0}}) {
        window.resize(width, 620);
        // The root item is resized along with the window, as the card and the support button are
        // measured against it.
        root->setSize(QSizeF(width, 620));
        QQuickItem* card = windowItem(u"loginCard"_s);
        ASSERT_TRUE(card);
        EXPECT_DOUBLE_EQ(card->width(), cardWidth) << width;
        const QPointF centre = card->mapToScene(QPointF(card->width() / 2, 0));
        EXPECT_NEAR(centre.x(), width / 2.0, 1) << width;
        QQuickItem* support = windowItem(u"floatingSupport"_s);
        ASSERT_TRUE(support);
        // The button's bottom right corner, 18 pixels in from both edges: at a width of 900 that
        // is (882, 602).
        const QPointF corner = support->mapToScene(QPointF(support->width(), support->height()));
        EXPECT_NEAR(corner.x(), width - 18, 1);
        EXPECT_NEAR(corner.y(), 620 - 18, 1);
    }
}

TEST_F(SignInViewTest, TheRegistrationDialogFollowsTheSettingsAndRegisters)
{
    gateway(0).setData("/client/auth/config", R"({"is_email_verify":0,"is_invite_force":1})");
    gateway(0).setData("/client/auth/register", R"({})");
    showSignIn();
    click("register");
    waitForDialog(u"authSubmit"_s);
    // Once the settings have arrived: no code without e-mail verification;
    // the invite code is asked for.
    ASSERT_TRUE(waitUntil([this] { return shownItem(u"authInvite"_s) != nullptr; }));
    // Means something only after the invite field has appeared: before the settings arrive, a
    // missing code row would prove nothing about them.
    EXPECT_FALSE(shownItem(u"codeRow"_s));

    typeInto(windowItem(u"authEmail"_s), u"me@b.c"_s);
    typeInto(windowItem(u"authPassword"_s), u"secret12"_s);
    typeInto(windowItem(u"authConfirm"_s), u"secret12"_s);
    clickItem(windowItem(u"authSubmit"_s));
    // The other fields are filled in and the passwords match, so the empty invite code alone stops
    // it. Comparing the whole list also rules out any earlier toast.
    EXPECT_EQ(toasts.shown, QStringList{u"邀请码不能为空"_s});

    typeInto(windowItem(u"authInvite"_s), u"INV"_s);
    clickItem(windowItem(u"authSubmit"_s));
    ASSERT_TRUE(waitUntil([this] { return windowItem(u"authSubmit"_s) == nullptr; }));
    EXPECT_EQ(toasts.shown.last(), u"注册成功，请登录"_s);
    // One request for two presses: the one refused for the invite code sent nothing.
    EXPECT_EQ(gateway(0).count("/client/auth/register"), 1);
    EXPECT_EQ(current(), u"loginView"_s);
}

TEST_F(SignInViewTest, TheResetDialogAlwaysAsksForTheCodeAndClosingItEndsTheCountdown)
{
    gateway(0).setOperationAnswer("/client/auth/config", FakeAnswer::closing());
    gateway(0).setData("/client/auth/email-code", R"({})");
    showSignIn();
    // The second round opens the dialog again while the first countdown would still be running.
    for (int round = 0; round < 2; ++round) {
        click("forgotPassword");
        waitForDialog(u"sendCode"_s);
        EXPECT_FALSE(shownItem(u"authInvite"_s));
        // Looked up anew in each round, since closing the dialog removes the item.
        QQuickItem* send = windowItem(u"sendCode"_s);
        // Opened again after a countdown was cut short: ready at once.
        EXPECT_TRUE(send->isEnabled());
        EXPECT_EQ(send->property("text").toString(), u"发送"_s);
        typeInto(windowItem(u"authEmail"_s), u"me@b.c"_s);
        clickItem(send);
        ASSERT_TRUE(waitUntil([send] { return send->property("text").toString() == u"60s"_s; }));
        EXPECT_FALSE(send->isEnabled());
        clickItem(windowItem(u"authClose"_s));
        // The old button has to be gone before the next round, or the lookup by name could find it
        // again.
        ASSERT_TRUE(waitUntil([this] { return windowItem(u"sendCode"_s) == nullptr; }));
    }
    EXPECT_EQ(gateway(0).count("/client/auth/email-code"), 2);
}

TEST_F(SignInViewTest, TheChangePasswordDialogChecksThenSendsAndSignsOut)
{
    answerAccount();
    storeSession(3600);
    gateway(0).setData("/client/account/change-password", R"({})");
    load();
    ASSERT_TRUE(waitUntil([this] { return current() == u"frame"_s; }));
    // Set beforehand, as the success dialog is answered by the presenter without a further step
    // here.
    dialogs.answer = QVariant(true);
    shown->session()->showChangePasswordDialog();
    waitForDialog(u"confirmChange"_s);

    typeInto(windowItem(u"oldPassword"_s), u"old-pass"_s);
    // Seven characters, one short of the limit, and the same in both fields, so that only the
    // length check can refuse it.
    typeInto(windowItem(u"newPassword"_s), u"short12"_s);
    typeInto(windowItem(u"confirmPassword"_s), u"short12"_s);
    clickItem(windowItem(u"confirmChange"_s));
    EXPECT_EQ(toasts.shown, QStringList{u"新密码至少需要 8 位"_s});

    // The fields now hold short123 and short124: eight characters pass the length check, and the
    // difference is what gets refused.
    typeInto(windowItem(u"newPassword"_s), u"3"_s);
    typeInto(windowItem(u"confirmPassword"_s), u"4"_s);
    enter();
    EXPECT_EQ(toasts.shown.last(), u"两次输入的新密码不一致"_s);
    // Both refusals came before any request was made.
    EXPECT_EQ(gateway(0).count("/client/account/change-password"), 0);

    // The confirm field still has the keys after Enter: short124 loses its 4, and the 3 typed next
    // makes it equal to the new password.
    QTest::keyClick(&window, Qt::Key_Backspace);
    typeInto(windowItem(u"confirmPassword"_s), u"3"_s);
    clickItem(windowItem(u"confirmChange"_s));
    ASSERT_TRUE(waitUntil([this] { return current() == u"loginView"_s; }));
    // Exactly one: the two refusals above were toasts, not dialogs.
    ASSERT_EQ(dialogs.shown.size(), 1);
    EXPECT_EQ(dialogs.shown[0].title, u"修改成功"_s);
    EXPECT_EQ(dialogs.shown[0].body, u"密码已修改，请重新登录。"_s);
    const auto& log = gateway(0).requests();
    const auto sent = std::find_if(log.begin(), log.end(), [](const fake::GatewayLogEntry& e) {
        return e.path() == "/client/account/change-password";
    });
    ASSERT_NE(sent, log.end());
    // The whole object is compared, so an extra key, such as the confirmation, would fail here.
    EXPECT_EQ(QJsonDocument::fromJson(sent->body).object(),
              (QJsonObject{{u"oldPassword"_s, u"old-pass"_s}, {u"newPassword"_s, u"short123"_s}}));
}

} // namespace
