// How the mounted shell looks offscreen: every screen drawn in the shell's
// theme (brand colours, the shell's own buttons at their full heights), the
// page switch animating, the registration dialog showing at once while its
// settings load, and the home page's announcement button.
#include "shell_view_fixture.h"

#include <QDir>
#include <QImage>
#include <QQmlContext>
#include <QSignalSpy>
#include <QQmlExpression>

#include <gtest/gtest.h>

#include <algorithm>

using namespace tovra;
using namespace tovra::pages::brand;
using namespace tovra::test;
using namespace Qt::StringLiterals;
using tovra::fake::FakeAnswer;

namespace {

const QColor brandGreen(u"#17C48B"_s);
const QColor actionBlue(u"#2563EB"_s);

class ShellLookTest : public ShellViewFixture {
protected:
    // A QML expression in the item's own scope.
    static QVariant eval(QQuickItem* item, const QString& expression)
    {
        QQmlExpression e(qmlContext(item), item, expression);
        const QVariant value = e.evaluate();
        EXPECT_FALSE(e.hasError()) << e.error().toString().toStdString();
        return value;
    }
    static QColor colour(QQuickItem* item, const QString& expression) { return eval(item, expression).value<QColor>(); }
    QQuickItem* shownItem(const QString& name) const
    {
        QQuickItem* item = windowItem(name);
        return item && item->isVisible() ? item : nullptr;
    }
    // The vertical centre of an item in the scene.
    static qreal middle(QQuickItem* item) { return item->mapToScene(QPointF(0, item->height() / 2)).y(); }
    // With TOVRA_SCREENSHOT_DIR naming a folder, the window as it is now.
    void snapshot(const QString& file)
    {
        const QString shots = qEnvironmentVariable("TOVRA_SCREENSHOT_DIR");
        if (shots.isEmpty())
            return;
        // The entrances (fade-ins, the dialog's opening) end first.
        waitUntil([] { return false; }, std::chrono::milliseconds(700));
        ASSERT_TRUE(QDir().mkpath(shots));
        const QImage shot = window.grabWindow();
        ASSERT_FALSE(shot.isNull());
        EXPECT_TRUE(shot.save(QDir(shots).filePath(file)));
    }
};

TEST_F(ShellLookTest, TheSignInViewIsDrawnInTheShellsTheme)
{
    load();
    ASSERT_TRUE(waitUntil([this] { return current() == u"loginView"_s; }));
    QQuickItem* themed = findItem(root.get(), u"shellTheme"_s);
    ASSERT_TRUE(themed);
    EXPECT_EQ(colour(themed, u"palette.highlight"_s), brandGreen);

    // The sign-in button: the brand green, 50 high from edge to edge, round
    // corners, a heavy label; the text buttons in the brand text colour.
    QQuickItem* login = windowItem(u"login"_s);
    ASSERT_TRUE(login);
    EXPECT_EQ(colour(login, u"Material.accent"_s), brandGreen);
    QQuickItem* fill = findItem(login, u"buttonFill"_s);
    ASSERT_TRUE(fill);
    EXPECT_EQ(login->height(), 50);
    EXPECT_EQ(fill->height(), 50);
    EXPECT_EQ(fill->y(), 0);
    EXPECT_EQ(fill->property("radius").toReal(), 16);
    EXPECT_EQ(fill->property("color").value<QColor>(), brandGreen);
    EXPECT_EQ(findItem(login, u"buttonLabel"_s)->property("color").value<QColor>(), QColor(Qt::white));
    for (const QString& name : {u"register"_s, u"forgotPassword"_s})
        EXPECT_EQ(colour(windowItem(name), u"Material.foreground"_s), colour(themed, u"ShellTheme.brandTextColor"_s))
            << name.toStdString();
    snapshot(u"shell-sign-in.png"_s);
}

TEST_F(ShellLookTest, TheSignInSpinnerIsEighteenPixelsOnTheGreenButton)
{
    gateway(0).setOperationAnswer(
        "/client/auth/login",
        FakeAnswer::with(200, R"({"ok":true,"data":)" + sessionAnswer("A-new", nowSeconds + 7200, "R-new") + "}")
            .after(1500));
    answerAccount();
    load();
    ASSERT_TRUE(waitUntil([this] { return current() == u"loginView"_s; }));
    windowItem(u"email"_s)->setProperty("text", u"me@b.c"_s);
    windowItem(u"password"_s)->setProperty("text", u"secret12"_s);
    click("login");
    ASSERT_TRUE(waitUntil([this] { return shown->session()->loginBusy(); }));
    QQuickItem* spinner = shownItem(u"loginBusy"_s);
    ASSERT_TRUE(spinner);
    // The ring itself, not a speck inside the style's padding.
    EXPECT_EQ(spinner->width(), 18);
    EXPECT_EQ(spinner->property("availableWidth").toReal(), 18);
    EXPECT_EQ(colour(spinner, u"Material.accent"_s), QColor(Qt::white));
    EXPECT_EQ(findItem(windowItem(u"login"_s), u"buttonFill"_s)->property("color").value<QColor>(), brandGreen);
}

TEST_F(ShellLookTest, TheRegistrationDialogShowsAtOnceAndWaitsForItsSettingsInside)
{
    gateway(0).setOperationAnswer(
        "/client/auth/config",
        FakeAnswer::with(200, R"({"ok":true,"data":{"is_email_verify":1,"is_invite_force":0}})").after(3000));
    load();
    ASSERT_TRUE(waitUntil([this] { return current() == u"loginView"_s; }));
    click("register");
    // Up well before the settings.
    ASSERT_TRUE(waitUntil([this] { return shownItem(u"authSurface"_s) != nullptr; }, std::chrono::milliseconds(1000)));
    EXPECT_TRUE(shownItem(u"authLoading"_s));
    EXPECT_FALSE(shownItem(u"authBody"_s));
    EXPECT_FALSE(windowItem(u"authSubmit"_s)->isEnabled());

    ASSERT_TRUE(waitUntil([this] { return shownItem(u"authBody"_s) != nullptr; }, std::chrono::seconds(5)));
    EXPECT_FALSE(shownItem(u"authLoading"_s));
    EXPECT_TRUE(windowItem(u"authSubmit"_s)->isEnabled());

    // The send button: outlined in the brand green, 54 high, centred on the
    // code field beside it.
    QQuickItem* send = shownItem(u"sendCode"_s);
    QQuickItem* code = shownItem(u"authCode"_s);
    ASSERT_TRUE(send && code);
    EXPECT_EQ(send->height(), 54);
    EXPECT_EQ(findItem(send, u"buttonFill"_s)->height(), 54);
    EXPECT_EQ(findItem(send, u"buttonFill"_s)->property("border").value<QObject*>()->property("color").value<QColor>(),
              brandGreen);
    EXPECT_NEAR(middle(send), code->mapToScene(QPointF(0, 28)).y(), 0.5);
    EXPECT_EQ(findItem(windowItem(u"authSubmit"_s), u"buttonFill"_s)->property("color").value<QColor>(), brandGreen);
    snapshot(u"shell-register.png"_s);
}

TEST_F(ShellLookTest, AClosedWaitingDialogStaysClosedWhenItsSettingsArrive)
{
    gateway(0).setOperationAnswer("/client/auth/config",
                                  FakeAnswer::with(200, R"({"ok":true,"data":{"is_email_verify":1}})").after(1500));
    load();
    ASSERT_TRUE(waitUntil([this] { return current() == u"loginView"_s; }));
    click("forgotPassword");
    ASSERT_TRUE(waitUntil([this] { return shownItem(u"authClose"_s) != nullptr; }, std::chrono::milliseconds(1000)));
    clickItem(windowItem(u"authClose"_s));
    ASSERT_TRUE(waitUntil([this] { return windowItem(u"authSurface"_s) == nullptr; }));
    // The dialog's flow ends once the settings have arrived.
    ASSERT_TRUE(waitUntil([this] { return shown->tasksRunning() == 0; }, std::chrono::milliseconds(3000)));
    waitUntil([] { return false; }, std::chrono::milliseconds(200));
    EXPECT_EQ(windowItem(u"authSurface"_s), nullptr);
}

TEST_F(ShellLookTest, APageChangeFadesTheNewPageIn)
{
    answerAccount();
    storeSession(3600);
    load();
    ASSERT_TRUE(waitUntil([this] { return current() == u"frame"_s; }));
    QQuickItem* switcher = findItem(root.get(), u"pageContent"_s);
    ASSERT_TRUE(switcher);
    ASSERT_TRUE(waitUntil([switcher] { return !switcher->property("switching").toBool(); }));
    QQuickItem* content = findItem(switcher, u"motionContent"_s);
    ASSERT_TRUE(content);
    qreal faintest = content->opacity();
    QObject::connect(content, &QQuickItem::opacityChanged,
                     [&faintest, content] { faintest = std::min(faintest, content->opacity()); });
    QSignalSpy switching(switcher, SIGNAL(switchingChanged()));
    click("sidebarPage3");
    ASSERT_TRUE(waitUntil([this] { return page() == u"settingsPage"_s; }));
    // The switch ran and ended, the new page fading in from nearly nothing.
    ASSERT_TRUE(waitUntil([&switching] { return !switching.isEmpty(); }));
    ASSERT_TRUE(waitUntil([switcher] { return !switcher->property("switching").toBool(); }));
    EXPECT_FALSE(switcher->property("switching").toBool());
    EXPECT_LT(faintest, 0.5);
    EXPECT_EQ(content->opacity(), 1);
}

TEST_F(ShellLookTest, TheAnnouncementButtonIsTheActionBlueWithItsIcon)
{
    gateway(0).setData("/client/account", R"({"email":"acc@b.c","transferEnable":100,"planName":"季卡"})");
    storeSession(3600);
    load();
    ASSERT_TRUE(waitUntil([this] { return page() == u"homePage"_s; }));
    QQuickItem* button = findItem(root.get(), u"announcements"_s);
    ASSERT_TRUE(button);
    EXPECT_EQ(button->property("shownColor").value<QColor>(), actionBlue);
    // A glyph of the icon font, not a picture character.
    EXPECT_EQ(button->property("iconName").toString(), u"campaign"_s);
    snapshot(u"shell-home.png"_s);
}

TEST_F(ShellLookTest, ACommissionRecordBelowZeroIsDrawnRed)
{
    gateway(0).setData("/client/account", R"({"email":"acc@b.c","transferEnable":100,"planName":"季卡"})");
    gateway(0).setData("/client/invite/records",
                       R"({"records":[{"id":"1","amount":-150,"orderId":"9","createdAt":1700000000},)"
                       R"({"id":"2","amount":250,"orderId":"8","createdAt":1700000000}]})");
    storeSession(3600);
    load();
    ASSERT_TRUE(waitUntil([this] { return page() == u"homePage"_s; }));
    click("sidebarPage2");
    ASSERT_TRUE(waitUntil([this] { return page() == u"accountPage"_s; }));
    click("openInvite");
    // The two records' amounts.
    QList<QQuickItem*> amounts;
    ASSERT_TRUE(waitUntil([&] {
        amounts.clear();
        for (QQuickItem* value : findItems(root.get(), u"plainRowValue"_s))
            if (value->property("text").toString().startsWith(u'¥'))
                amounts.append(value);
        return amounts.size() == 2;
    }));
    for (QQuickItem* amount : amounts) {
        const QString text = amount->property("text").toString();
        SCOPED_TRACE(text.toStdString());
        const QColor red = colour(amount, u"ShellTheme.dangerRed"_s);
        if (text == u"¥-1.5"_s)
            EXPECT_EQ(amount->property("color").value<QColor>(), red);
        else
            EXPECT_EQ(amount->property("color").value<QColor>(), colour(amount, u"ShellTheme.accountValueColor"_s));
    }
}

} // namespace
