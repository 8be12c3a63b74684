// Sign-in, the registration and reset dialog's form, the registration
// settings and the password change, against the stand-in gateway: what is
// sent, what the user is shown, and what the busy flags and the code
// countdown do while the gateway is slow, refuses or is gone.
#include "shell_state_fixture.h"

#include "pages/common/fake_dialog_host.h"
#include "pages/common/held_dialogs.h"

#include "pages/tovra/auth/auth_forms.h"
#include "pages/tovra/brand/input_rules.h"

#include "support/run_task.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace tovra;
using namespace tovra::pages::account;
using namespace tovra::pages::auth;
using namespace tovra::pages::brand;
using namespace tovra::test;
using namespace Qt::StringLiterals;
using tovra::fake::FakeAnswer;

namespace {

class AuthTest : public ShellStateFixture {
protected:
    void SetUp() override
    {
        // The base goes first because the lines below need the state to exist.
        ShellStateFixture::SetUp();
        presentDialogs(dialogs);
        state->setDialogs(&flowDialogs);
    }
    void TearDown() override
    {
        // Messages still held open are closed before the fixture's own tear-down, so a flow
        // waiting on one can end first.
        dialogs.close();
        ShellStateFixture::TearDown();
    }

    // Signed in, and the change-password dialog answers with the passwords
    // it checked.
    void signInToChangePassword()
    {
        // The account answer is in place before the boot, since a boot with a stored session goes
        // on to fetch the account.
        answerAccount();
        storeSession(3600);
        startAndBoot();
        // An ASSERT leaves just this helper, not the test, so callers wrap the call in
        // ASSERT_NO_FATAL_FAILURE.
        ASSERT_TRUE(state->session()->signedIn());
        // The outer optional says whether this function answers the dialog at all, the inner one
        // carries the answer. Any other dialog gets an empty outer value and is left unanswered.
        flowDialogs.answer = [](const FakeDialogHost::Shown& d) -> std::optional<std::optional<QVariant>> {
            if (d.url.fileName() != u"ChangePasswordDialog.qml")
                return std::nullopt;
            return QVariant(QVariantMap{{u"oldPassword"_s, u"old-pass"_s}, {u"newPassword"_s, u"new-pass1"_s}});
        };
    }

    // Booted with nobody signed in.
    void bootSignedOut()
    {
        startAndBoot();
        // Guards the starting point: a session left over would make the sign-in tests pass without
        // a sign-in.
        ASSERT_FALSE(state->session()->signedIn());
    }
    void answerLogin(int delayMs = 0)
    {
        // The session is wrapped in the ok/data envelope by hand because the answer needs a delay,
        // which lets a test act while the request is under way.
        gateway(0).setOperationAnswer(
            "/client/auth/login",
            FakeAnswer::with(200, R"({"ok":true,"data":)" + sessionAnswer("A-new", nowSeconds + 7200, "R-new") + "}")
                .after(delayMs));
    }
    // The JSON body of the last request to the path.
    QJsonObject lastBody(const QByteArray& path) const
    {
        // The cast is needed because gateway() is not const; the log is just read. Walking it
        // backwards finds the newest request to the path first.
        const auto& log = const_cast<AuthTest*>(this)->gateway(0).requests();
        for (auto it = log.rbegin(); it != log.rend(); ++it)
            if (it->path() == path)
                return QJsonDocument::fromJson(it->body).object();
        // With no such request the result is an empty object, so a comparison with an expected
        // body fails plainly.
        return {};
    }
    // Starts the sign-in and returns while it is still running, so the caller has to wait for the
    // outcome.
    void signIn(const QString& email, const QString& password) { state->session()->handleLogin(email, password); }
    // An AuthFlowForm on the state, with a fast countdown.
    std::unique_ptr<AuthFlowForm> form(AuthFlowMode mode, bool emailVerify, bool inviteForce)
    {
        auto f = std::make_unique<AuthFlowForm>();
        adopt(*f);
        f->setProperty("session", QVariant::fromValue(state->session()));
        f->setMode(int(mode));
        f->setProperty("emailVerify", emailVerify);
        f->setProperty("inviteForce", inviteForce);
        // At 5 ms a tick the countdown from 60 takes about 0.3 seconds instead of a minute.
        f->setTickInterval(std::chrono::milliseconds(5));
        return f;
    }

    // Messages shown here stay open until close() is called, which lets a test look at the state
    // while the user is still reading.
    HeldDialogs dialogs;
    // The dialogs the session's flows open.
    FakeDialogHost flowDialogs;
};

TEST_F(AuthTest, ASignInStoresTheSessionFetchesTheAccountAndShowsTheFrame)
{
    // Both answers are set before the sign-in, because the account fetch follows it without a
    // further step by the test.
    answerLogin();
    answerAccount("acc@b.c");
    bootSignedOut();
    // The e-mail is sent trimmed, the password exactly as typed.
    signIn(u"  me@b.c "_s, u" pass word "_s);
    // Busy is already set when the call returns, before any answer; the guard against a second
    // request depends on that.
    EXPECT_TRUE(state->session()->loginBusy());
    ASSERT_TRUE(waitUntil([this] { return state->session()->signedIn(); }));
    EXPECT_FALSE(state->session()->loginBusy());
    // The whole body is compared, so a further field would fail the test too, not just a wrong
    // value.
    EXPECT_EQ(lastBody("/client/auth/login"),
              (QJsonObject{{u"email"_s, u"me@b.c"_s}, {u"password"_s, u" pass word "_s}}));
    EXPECT_EQ(state->session()->current()->accessToken, u"A-new"_s);
    EXPECT_EQ(state->session()->shownEmail(), u"acc@b.c"_s);
    ASSERT_TRUE(state->accountState()->current());
    EXPECT_FALSE(state->booting());
    const StoredSession stored = sessions->read();
    EXPECT_EQ(stored.accessToken, u"A-new"_s);
    EXPECT_EQ(stored.refreshToken, u"R-new"_s);
    EXPECT_EQ(stored.email, u"me@b.c"_s);
    EXPECT_TRUE(dialogs.shown.isEmpty());
    EXPECT_TRUE(steps.contains(u"warmSecondaryDataAfterLogin"_s));
    // Nothing of the password lies in the preferences.
    EXPECT_FALSE(preferencesFile().contains("pass word"));
}

TEST_F(AuthTest, TheNoticesLoadRightAfterTheSignInNotAfterTheWarmUp)
{
    answerLogin();
    answerAccount();
    gateway(0).setData("/client/notices", R"({"notices":[]})");
    bootSignedOut();
    // Being signed out loads no notices, so a later count of one is due to the sign-in. The wait
    // below ends at 1200 ms, well before the warm-up's 2.35 s, and so cannot be satisfied by it.
    EXPECT_EQ(gateway(0).count("/client/notices"), 0);
    signIn(u"me@b.c"_s, u"secret12"_s);
    ASSERT_TRUE(waitUntil([this] { return state->session()->signedIn(); }));
    // The warm-up's own load comes 2.35 s after the sign-in.
    EXPECT_TRUE(
        waitUntil([this] { return gateway(0).count("/client/notices") >= 1; }, std::chrono::milliseconds(1200)));
}

TEST_F(AuthTest, ASessionThatCannotBeStoredFailsTheSignInInTheUsersWords)
{
    answerLogin();
    answerAccount();
    bootSignedOut();
    // The preferences file cannot be replaced: a folder stands in its place.
    const QString file = home + u"/shared_preferences.json"_s;
    // A folder cannot be created while a file of that name exists. The result is ignored, since
    // the file may not have been written yet.
    QFile::remove(file);
    ASSERT_TRUE(QDir().mkpath(file));
    signIn(u"me@b.c"_s, u"secret12"_s);
    ASSERT_TRUE(waitUntil([this] { return !dialogs.shown.isEmpty(); }));
    EXPECT_EQ(dialogs.shown[0].title, u"登录失败"_s);
    EXPECT_EQ(dialogs.shown[0].body, u"登录状态保存失败，请稍后重试。"_s);
    EXPECT_FALSE(state->session()->signedIn());
    // Storing the session comes before the account fetch, so a failed store ends the sign-in with
    // no account request sent.
    EXPECT_EQ(gateway(0).count("/client/account"), 0);
}

TEST_F(AuthTest, APlanWithoutReadyNodesAfterSignInSaysTheyAreSyncing)
{
    answerLogin();
    answerAccount();
    // No runtime profile in place and no way to install one.
    current.reset();
    // Cleared before the boot, so neither the start nor the sign-in finds a configuration to run
    // with.
    runtimeConfigPresent = false;
    bootSignedOut();
    signIn(u"me@b.c"_s, u"secret12"_s);
    ASSERT_TRUE(waitUntil([this] { return state->session()->signedIn(); }));
    // The notice comes some time after the sign-in itself succeeds, hence the separate and longer
    // wait.
    ASSERT_TRUE(waitUntil([this] { return !toasts.shown.isEmpty(); }, std::chrono::seconds(10)));
    EXPECT_EQ(toasts.shown.last(), u"节点配置正在同步，请稍后刷新节点"_s);
}

TEST_F(AuthTest, BadInputIsAToastAndNothingIsSent)
{
    bootSignedOut();
    // The two expectations for empty fields are taken from validateLogin, so they follow its
    // wording. The rule must refuse there, since its optional result is dereferenced.
    const struct {
        QString email;
        QString password;
        QString toast;
    } cases[] = {
        {u"a b@c.d"_s, u"secret12"_s, u"邮箱格式错误，不能包含空格"_s},
        {u""_s, u"secret12"_s, *validateLogin(u""_s, u"x"_s)},
        {u"a@b.c"_s, u""_s, *validateLogin(u"a@b.c"_s, u""_s)},
    };
    for (const auto& c : cases) {
        // Emptied in each round, so the comparison also proves that one bad input gives exactly
        // one toast.
        toasts.shown.clear();
        signIn(c.email, c.password);
        EXPECT_EQ(toasts.shown, QStringList{c.toast}) << c.email.toStdString();
        // A refused input must not leave the flag set, or the next attempt would end at the busy
        // test.
        EXPECT_FALSE(state->session()->loginBusy());
    }
    EXPECT_EQ(gateway(0).count("/client/auth/login"), 0);
}

TEST_F(AuthTest, AWrongPasswordShowsTheFailureDialogAndStaysBusyUntilItCloses)
{
    // A 401 at sign-in means wrong credentials, and the dialog has its own text for that.
    gateway(0).setOperationAnswer("/client/auth/login", refusal(401, "INVALID_CREDENTIALS"));
    bootSignedOut();
    signIn(u"me@b.c"_s, u"wrong-pass"_s);
    ASSERT_TRUE(waitUntil([this] { return !dialogs.shown.isEmpty(); }));
    EXPECT_EQ(dialogs.shown[0].title, u"登录失败"_s);
    EXPECT_EQ(dialogs.shown[0].body, u"邮箱或密码不正确"_s);
    // The text shown must not repeat what the user typed as a password.
    EXPECT_FALSE(dialogs.shown[0].body.contains(u"wrong-pass"_s));
    EXPECT_TRUE(state->session()->loginBusy());
    // Enter while the dialog is open ends at the busy test: no second request.
    state->session()->handleLogin(u"me@b.c"_s, u"wrong-pass"_s);
    // A condition that is never true simply runs the event loop for 50 ms, time enough for a
    // wrongly sent second request to reach the log.
    waitUntil([] { return false; }, std::chrono::milliseconds(50));
    EXPECT_EQ(gateway(0).count("/client/auth/login"), 1);
    // Closing the message is what lets the sign-in finish and clear its busy flag.
    dialogs.close();
    ASSERT_TRUE(waitUntil([this] { return !state->session()->loginBusy(); }));
    EXPECT_FALSE(state->session()->signedIn());
    EXPECT_FALSE(sessions->read().accessToken);
}

TEST_F(AuthTest, ASlowOrUnreachableGatewayKeepsOneRequestAndEndsInTheFailureDialog)
{
    // One round drops the connection, the other answers 502. The 200 ms delay keeps the first
    // sign-in open while the two further ones are tried.
    for (const FakeAnswer& answer : {FakeAnswer::closing().after(200), refusal(502, "BAD_GATEWAY").after(200)}) {
        gateway(0).setOperationAnswer("/client/auth/login", answer);
        // The state stays mounted after the first round, so it is booted once.
        if (!state->mounted())
            bootSignedOut();
        // Log and messages are cleared so that each round is judged by its own.
        gateway(0).clearLog();
        dialogs.shown.clear();
        signIn(u"me@b.c"_s, u"secret12"_s);
        state->session()->handleLogin(u"me@b.c"_s, u"secret12"_s);
        state->session()->handleLogin(u"me@b.c"_s, u"secret12"_s);
        EXPECT_TRUE(state->session()->loginBusy());
        ASSERT_TRUE(waitUntil([this] { return !dialogs.shown.isEmpty(); }, std::chrono::seconds(10)));
        EXPECT_EQ(dialogs.shown[0].title, u"登录失败"_s);
        EXPECT_FALSE(dialogs.shown[0].body.isEmpty());
        dialogs.close();
        // The next round needs the flag cleared; otherwise its sign-in would be ignored.
        ASSERT_TRUE(waitUntil([this] { return !state->session()->loginBusy(); }));
        EXPECT_FALSE(state->session()->signedIn());
    }
}

TEST_F(AuthTest, AViewGoneDuringTheSignInDropsTheResult)
{
    // The delay makes sure the answer arrives after dispose(), which is called right after the
    // sign-in starts.
    answerLogin(200);
    answerAccount();
    bootSignedOut();
    signIn(u"me@b.c"_s, u"secret12"_s);
    state->dispose();
    // Waiting 400 ms outlasts the 200 ms delay, so the late answer has had its chance to do harm
    // before the checks.
    waitUntil([] { return false; }, std::chrono::milliseconds(400));
    EXPECT_FALSE(state->session()->signedIn());
    EXPECT_TRUE(dialogs.shown.isEmpty());
}

TEST_F(AuthTest, TheRegistrationSettingsFallBackToTheDefaultWhenTheGatewayCannotSay)
{
    bootSignedOut();
    // The dialog opens at once, waiting; the settings reach it once read.
    const auto settled = [this](qsizetype index) {
        // The size and the pointer are tested before the property is read, because the dialog may
        // not have been created yet.
        return waitUntil([this, index] {
            return flowDialogs.shown.size() > index && flowDialogs.shown[index].dialog
                   && !flowDialogs.shown[index].dialog->property("loading").toBool();
        });
    };
    // Gives mode, e-mail verification and forced invite in this order, so one comparison covers
    // all three.
    const auto settings = [this](qsizetype index) {
        QObject* d = flowDialogs.shown[index].dialog;
        return QVariantList{d->property("mode"), d->property("emailVerify"), d->property("inviteForce")};
    };
    // Both values are the opposite of the defaults, and they come as the numbers 0 and 1, which
    // must be read as false and true.
    gateway(0).setData("/client/auth/config", R"({"is_email_verify":0,"is_invite_force":1})");
    state->session()->showRegisterDialog();
    ASSERT_EQ(flowDialogs.names(), QStringList{u"AuthFlowDialog.qml"_s});
    // The dialog was opened with loading set, which shows it did not wait for the settings.
    EXPECT_TRUE(flowDialogs.shown[0].properties.value(u"loading"_s).toBool());
    EXPECT_EQ(flowDialogs.shown[0].limit, TovraShellState::dialogLimit);
    ASSERT_TRUE(settled(0));
    EXPECT_EQ(settings(0), (QVariantList{0, false, true}));

    gateway(0).setOperationAnswer("/client/auth/config", FakeAnswer::closing());
    state->session()->showForgotDialog();
    ASSERT_TRUE(settled(1));
    // Mode 1 is the reset. Verification on and invite off are the defaults; the answer read for
    // the first dialog is not carried over when the gateway fails.
    EXPECT_EQ(settings(1), (QVariantList{1, true, false}));
}

TEST_F(AuthTest, TheStartUpReadsTheRegistrationSettingsAndAFailureKeepsThem)
{
    // Set before the boot, because the start-up itself makes this request.
    gateway(0).setData("/client/auth/config", R"({"is_email_verify":0,"is_invite_force":1})");
    bootSignedOut();
    // Waiting for the invite flag is enough to know the answer has arrived, since it is off by
    // default.
    ASSERT_TRUE(waitUntil([this] { return state->session()->currentAuthConfig().isInviteForce; }));
    EXPECT_FALSE(state->session()->currentAuthConfig().isEmailVerify);

    gateway(0).setOperationAnswer("/client/auth/config", refusal(500, "INTERNAL"));
    auto refreshing = state->clientData()->refreshAuthConfigNow();
    runTask(std::move(refreshing));
    // The two values are verification and invite, as read at the start. A fall back to the
    // defaults would give true and false.
    EXPECT_EQ(state->session()->currentAuthConfig(), (GatewayAuthConfig{false, true}));
    // A failed refresh in the background is not reported to the user.
    EXPECT_TRUE(toasts.shown.isEmpty());
}

TEST_F(AuthTest, RegistrationSendsTheCodeAndTheInviteOnlyAsTheSettingsAsk)
{
    bootSignedOut();
    gateway(0).setOperationAnswer("/client/auth/register",
                                  FakeAnswer::with(200, R"({"ok":true,"data":{"message":"welcome"}})"));
    // Each row lists the exact body expected. With both settings off the keys for the code and the
    // invite must be missing altogether, not sent empty.
    const struct {
        bool emailVerify;
        bool inviteForce;
        QString code;
        QString invite;
        QJsonObject sent;
    } cases[] = {
        {false, false, u""_s, u""_s, {{u"email"_s, u"me@b.c"_s}, {u"password"_s, u" secret12"_s}}},
        {true,
         true,
         u" 1234 "_s,
         u" INV "_s,
         {{u"email"_s, u"me@b.c"_s},
          {u"password"_s, u" secret12"_s},
          {u"emailCode"_s, u"1234"_s},
          {u"inviteCode"_s, u"INV"_s}}},
    };
    for (const auto& c : cases) {
        toasts.shown.clear();
        // A fresh form for each row, so no state carries over from the one before.
        auto f = form(AuthFlowMode::registration, c.emailVerify, c.inviteForce);
        QSignalSpy done(f.get(), &AuthFlowForm::succeeded);
        // The address, the code and the invite are trimmed, so " 1234 " is sent as "1234", but the
        // password keeps its leading blank.
        f->submit(u" me@b.c "_s, u" secret12"_s, u" secret12"_s, c.code, c.invite);
        EXPECT_TRUE(f->submitting());
        ASSERT_TRUE(done.wait(3000));
        EXPECT_FALSE(f->submitting());
        EXPECT_EQ(lastBody("/client/auth/register"), c.sent);
        // The server's own message is not shown, and nobody is signed in.
        EXPECT_EQ(toasts.shown, QStringList{u"注册成功，请登录"_s});
        EXPECT_FALSE(state->session()->signedIn());
    }
}

TEST_F(AuthTest, TheFormsChecksRefuseBeforeAnythingIsSent)
{
    // The input fields are e-mail, password, confirmation, code and invite. "secret1" has 7
    // characters and is refused, "secret12" has 8 and is the shortest accepted. A code or invite
    // made of blanks counts as empty.
    const struct {
        AuthFlowMode mode;
        bool needsCode;
        bool inviteForce;
        AuthFlowInput input;
        std::optional<QString> refusal;
    } cases[] = {
        {AuthFlowMode::registration,
         true,
         false,
         {u""_s, u"secret12"_s, u"secret12"_s, u"1"_s, u""_s},
         validateEmailInput(u""_s)},
        {AuthFlowMode::registration,
         true,
         false,
         {u"a b@c.d"_s, u"secret12"_s, u"secret12"_s, u"1"_s, u""_s},
         u"邮箱格式错误，不能包含空格"_s},
        {AuthFlowMode::forgot,
         true,
         false,
         {u"a@b.c"_s, u"secret12"_s, u"secret12"_s, u"  "_s, u""_s},
         u"验证码不能为空"_s},
        {AuthFlowMode::registration,
         false,
         false,
         {u"a@b.c"_s, u"secret12"_s, u"secret12"_s, u""_s, u""_s},
         std::nullopt},
        {AuthFlowMode::registration,
         false,
         false,
         {u"a@b.c"_s, u"secret1"_s, u"secret1"_s, u""_s, u""_s},
         u"密码长度至少 8 位"_s},
        {AuthFlowMode::registration,
         false,
         false,
         {u"a@b.c"_s, u"secret12"_s, u"secret13"_s, u""_s, u""_s},
         u"两次输入的密码不一致"_s},
        {AuthFlowMode::registration,
         false,
         true,
         {u"a@b.c"_s, u"secret12"_s, u"secret12"_s, u""_s, u" "_s},
         u"邀请码不能为空"_s},
        // The reset asks for no invite code, whatever the settings say.
        {AuthFlowMode::forgot, true, true, {u"a@b.c"_s, u"secret12"_s, u"secret12"_s, u"9"_s, u""_s}, std::nullopt},
    };
    // The check works on plain values, so every row runs without a form or the gateway.
    for (const auto& c : cases)
        EXPECT_EQ(authFlowCheck(c.mode, c.needsCode, c.inviteForce, c.input), c.refusal)
            << c.input.email.toStdString() << " / " << c.input.password.toStdString();

    // The last row depends on the blank: " secret1" reaches 8 characters just because its leading
    // blank is counted, and an old password of one blank is not empty.
    const struct {
        QString oldPassword, newPassword, confirmation;
        std::optional<QString> refusal;
    } changes[] = {
        {u""_s, u"secret12"_s, u"secret12"_s, u"请输入旧密码"_s},
        {u"old"_s, u"secret1"_s, u"secret1"_s, u"新密码至少需要 8 位"_s},
        {u"old"_s, u"secret12"_s, u"secret13"_s, u"两次输入的新密码不一致"_s},
        // Nothing is trimmed: blanks count.
        {u" "_s, u" secret1"_s, u" secret1"_s, std::nullopt},
    };
    for (const auto& c : changes)
        EXPECT_EQ(changePasswordCheck(c.oldPassword, c.newPassword, c.confirmation), c.refusal);

    // A refused form shows its text and sends nothing.
    bootSignedOut();
    // Code and invite are both required and both left empty. One toast, about the code, shows that
    // the check stops at its first refusal.
    auto f = form(AuthFlowMode::registration, true, true);
    f->submit(u"a@b.c"_s, u"secret12"_s, u"secret12"_s, u""_s, u""_s);
    EXPECT_EQ(toasts.shown, QStringList{u"验证码不能为空"_s});
    EXPECT_FALSE(f->submitting());
    EXPECT_EQ(gateway(0).count("/client/auth/register"), 0);
}

TEST_F(AuthTest, AFailedSubmitIsAToastAndTheDialogStaysOpen)
{
    bootSignedOut();
    gateway(0).setOperationAnswer("/client/auth/forgot", refusal(400, "EMAIL_CODE_INVALID", "bad code"));
    // Verification is switched off here, yet the form still needs a code, because a reset requires
    // one whatever the settings say.
    auto f = form(AuthFlowMode::forgot, false, true);
    EXPECT_TRUE(f->needsCode());
    QSignalSpy done(f.get(), &AuthFlowForm::succeeded);
    // An invite is passed although the reset has no use for one; the body compared below must not
    // contain it.
    f->submit(u"me@b.c"_s, u"secret12"_s, u"secret12"_s, u"77"_s, u"IGNORED"_s);
    // A failure does not emit succeeded, so the test waits for the submitting flag to clear.
    ASSERT_TRUE(waitUntil([&] { return !f->submitting(); }));
    EXPECT_EQ(done.count(), 0);
    ASSERT_EQ(toasts.shown.size(), 1);
    EXPECT_FALSE(toasts.shown[0].contains(u"secret12"_s));
    EXPECT_EQ(lastBody("/client/auth/forgot"),
              (QJsonObject{{u"email"_s, u"me@b.c"_s}, {u"password"_s, u"secret12"_s}, {u"emailCode"_s, u"77"_s}}));

    toasts.shown.clear();
    gateway(0).setOperationAnswer("/client/auth/forgot", FakeAnswer::with(200, R"({"ok":true,"data":{}})"));
    // The same form is used again, which shows that the failure left it ready for another try.
    f->submit(u"me@b.c"_s, u"secret12"_s, u"secret12"_s, u"77"_s, u""_s);
    ASSERT_TRUE(done.wait(3000));
    EXPECT_EQ(toasts.shown, QStringList{u"密码已重置，请重新登录"_s});
}

TEST_F(AuthTest, ASentCodeStartsTheCountdownAndAFailedOneDoesNot)
{
    bootSignedOut();
    auto f = form(AuthFlowMode::registration, true, false);
    // progressChanged also fires for changes other than the countdown, so a value is recorded just
    // when it differs from the last one.
    QList<int> shown;
    QObject::connect(f.get(), &AuthFlowForm::progressChanged, [&] {
        if (shown.isEmpty() || shown.last() != f->cooldown())
            shown.append(f->cooldown());
    });

    // A bad address is refused before any request.
    f->sendCode(u"nobody"_s);
    EXPECT_FALSE(f->sendingCode());
    EXPECT_EQ(gateway(0).count("/client/auth/email-code"), 0);
    ASSERT_EQ(toasts.shown.size(), 1);

    toasts.shown.clear();
    // The 50 ms delay keeps the request open long enough to see sendingCode set. The refusal must
    // then leave the countdown at 0, so the user can try again at once.
    gateway(0).setOperationAnswer("/client/auth/email-code", refusal(429, "TOO_MANY_REQUESTS").after(50));
    f->sendCode(u" me@b.c "_s);
    EXPECT_TRUE(f->sendingCode());
    ASSERT_TRUE(waitUntil([&] { return !f->sendingCode(); }));
    EXPECT_EQ(f->cooldown(), 0);
    EXPECT_EQ(toasts.shown.size(), 1);

    toasts.shown.clear();
    gateway(0).setOperationAnswer("/client/auth/email-code", FakeAnswer::with(200, R"({"ok":true,"data":{}})"));
    f->sendCode(u"me@b.c"_s);
    ASSERT_TRUE(waitUntil([&] { return f->cooldown() > 0; }));
    EXPECT_EQ(lastBody("/client/auth/email-code"), (QJsonObject{{u"email"_s, u"me@b.c"_s}}));
    EXPECT_EQ(toasts.shown, QStringList{u"验证码已发送，请注意查收"_s});
    // Blocked while it runs.
    f->sendCode(u"me@b.c"_s);
    // Two requests: the refused one and the successful one. Another sent during the countdown
    // would make it three.
    EXPECT_EQ(gateway(0).count("/client/auth/email-code"), 2);
    ASSERT_TRUE(waitUntil([&] { return f->cooldown() == 0; }));
    // 60, 59, ... 1, then 0: every second shown once, in order.
    QList<int> expected;
    // The list runs from 60 down to 0, which is 61 values.
    for (int s = 60; s >= 0; --s)
        expected.append(s);
    // Zeros recorded during the failed attempt come before the 60, so the comparison starts there.
    // A skipped second or one out of order fails it.
    EXPECT_EQ(shown.mid(shown.indexOf(60)), expected);

    // A form that goes during the countdown stops it; a new one starts at 0.
    f->sendCode(u"me@b.c"_s);
    ASSERT_TRUE(waitUntil([&] { return f->cooldown() > 0; }));
    // Destroys the form while the countdown is still running; its timer must not reach the form
    // afterwards.
    f.reset();
    EXPECT_EQ(form(AuthFlowMode::registration, true, false)->cooldown(), 0);
}

TEST_F(AuthTest, AChangedPasswordSignsOutAfterTheMessageAndAFailureKeepsTheSession)
{
    ASSERT_NO_FATAL_FAILURE(signInToChangePassword());
    // The refusal is set after the sign-in, so the boot is not touched by it.
    gateway(0).setOperationAnswer("/client/account/change-password", refusal(400, "OLD_PASSWORD_INVALID", "wrong"));
    state->session()->showChangePasswordDialog();
    ASSERT_TRUE(waitUntil([this] { return !toasts.shown.isEmpty(); }));
    EXPECT_TRUE(state->session()->signedIn());
    // A failure is shown as a toast; the dialog is kept for the success message, whose closing
    // signs the user out.
    EXPECT_TRUE(dialogs.shown.isEmpty());
    EXPECT_EQ(lastBody("/client/account/change-password"),
              (QJsonObject{{u"oldPassword"_s, u"old-pass"_s}, {u"newPassword"_s, u"new-pass1"_s}}));

    gateway(0).setOperationAnswer("/client/account/change-password",
                                  FakeAnswer::with(200, R"({"ok":true,"data":{"message":"已修改"}})"));
    state->session()->showChangePasswordDialog();
    ASSERT_TRUE(waitUntil([this] { return !dialogs.shown.isEmpty(); }));
    EXPECT_EQ(dialogs.shown[0].title, u"修改成功"_s);
    // The gateway's own text, here 已修改, is joined with the request to sign in again.
    EXPECT_EQ(dialogs.shown[0].body, u"已修改，请重新登录。"_s);
    // Still signed in while the message is open; out once it closes.
    EXPECT_TRUE(state->session()->signedIn());
    // The sign-out waits for this. Signing out any earlier would take the frame away from under
    // the message.
    dialogs.close();
    ASSERT_TRUE(waitUntil([this] { return !state->session()->signedIn(); }));
    EXPECT_FALSE(sessions->read().accessToken);
}

// The proxy's stop can wait many seconds behind a configuration the core is
// still applying; the user is signed out as the message closes all the same.
TEST_F(AuthTest, AChangedPasswordSignsOutAsTheMessageClosesThoughTheProxyIsSlowToStop)
{
    ASSERT_NO_FATAL_FAILURE(signInToChangePassword());
    gateway(0).setOperationAnswer("/client/account/change-password",
                                  FakeAnswer::with(200, R"({"ok":true,"data":{"message":"已修改"}})"));
    // Held back after the sign-in is complete, so it affects just the stop that the sign-out asks
    // for.
    stopHeld = true;
    state->session()->showChangePasswordDialog();
    ASSERT_TRUE(waitUntil([this] { return !dialogs.shown.isEmpty(); }));
    EXPECT_TRUE(state->session()->signedIn());
    dialogs.close();

    // Once the stop has been asked for and is being held, the sign-out is at the point where it
    // could wrongly wait.
    ASSERT_TRUE(waitUntil([this] { return outside.contains(u"stopProxy"_s); }));
    // Lets work already queued run, since the session may be cleared a turn of the event loop
    // after the stop is requested.
    QCoreApplication::processEvents();
    EXPECT_FALSE(state->session()->signedIn()) << "still signed in while the proxy stops";
    // The stored session must be gone as well; otherwise a restart during the slow stop would sign
    // the user in again.
    EXPECT_FALSE(sessions->read().accessToken);
    // The profile is let go once the proxy has stopped.
    EXPECT_FALSE(outside.contains(u"clearCurrentProfileId"_s));
    // Releasing the stop lets the rest of the sign-out run, and the session must still be gone
    // afterwards.
    stopHeld = false;
    EXPECT_TRUE(waitUntil([this] { return outside.contains(u"clearCurrentProfileId"_s); }));
    EXPECT_FALSE(state->session()->signedIn());
}

TEST_F(AuthTest, TheChangePasswordDialogIsAskedForOnlyWhileSignedIn)
{
    bootSignedOut();
    // The refusal happens within the call itself, so the empty list can be checked without a wait.
    state->session()->showChangePasswordDialog();
    EXPECT_TRUE(flowDialogs.shown.isEmpty());
}

TEST_F(AuthTest, AChangePasswordDialogClosedWithoutAChoiceSendsNothing)
{
    // Signed in by hand, without the helper, because that would answer the dialog by itself.
    answerAccount();
    storeSession(3600);
    startAndBoot();
    state->session()->showChangePasswordDialog();
    ASSERT_EQ(flowDialogs.names(), QStringList{u"ChangePasswordDialog.qml"_s});
    EXPECT_EQ(flowDialogs.shown[0].limit, TovraShellState::dialogLimit);
    // An empty result stands for a dialog closed without a choice, as opposed to the map of
    // passwords that a confirmed one returns.
    flowDialogs.finish(0, std::nullopt);
    // Gives a wrongly started request 200 ms to show up before the count is read.
    waitUntil([] { return false; }, std::chrono::milliseconds(200));
    EXPECT_EQ(gateway(0).count("/client/account/change-password"), 0);
    EXPECT_TRUE(state->session()->signedIn());
}

} // namespace
