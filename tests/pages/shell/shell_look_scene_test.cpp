// How the mounted shell looks offscreen: every screen drawn in the shell's
// theme (brand colours, the shell's own buttons at their full heights), the
// page switch animating, the registration dialog showing at once while its
// settings load, and the home page's announcement button.
#include "shell_view_fixture.h"

#include "pages/brand/shell_brightness.h"

#include <QDir>
#include <QFont>
#include <QImage>
#include <QQuickItemGrabResult>
#include <QQmlContext>
#include <QSignalSpy>
#include <QQmlExpression>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>

using namespace tovra;
using namespace tovra::pages::brand;
using namespace tovra::test;
using namespace Qt::StringLiterals;
using tovra::fake::FakeAnswer;

namespace {

// Written out here and not read from the theme, so a change of the theme's colour fails the tests
// that compare with it.
const QColor brandGreen(u"#17C48B"_s);
const QColor actionBlue(u"#2563EB"_s);

// Adds ways to read what is really drawn: QML expressions evaluated on an item, positions in the
// scene, and pictures of one item or of the whole window. Items are found by objectName, so
// renaming one in the QML breaks the tests that look for it.
class ShellLookTest : public ShellViewFixture {
protected:
    // A QML expression in the item's own scope.
    static QVariant eval(QQuickItem* item, const QString& expression)
    {
        // The item's own context makes names such as Material.accent or ShellTheme.dangerRed
        // resolve as they would in the QML the item was written in.
        QQmlExpression e(qmlContext(item), item, expression);
        const QVariant value = e.evaluate();
        // A fatal assertion cannot be used in a function that returns a value, so a bad expression
        // is recorded as a failure and the value is still returned.
        EXPECT_FALSE(e.hasError()) << e.error().toString().toStdString();
        return value;
    }
    static QColor colour(QQuickItem* item, const QString& expression) { return eval(item, expression).value<QColor>(); }
    QQuickItem* shownItem(const QString& name) const
    {
        // A missing item and a hidden one both give null. Visibility includes the ancestors, so an
        // item on a hidden page counts as not shown.
        QQuickItem* item = windowItem(name);
        return item && item->isVisible() ? item : nullptr;
    }
    // The vertical centre of an item in the scene.
    static qreal middle(QQuickItem* item) { return item->mapToScene(QPointF(0, item->height() / 2)).y(); }
    // The item drawn on its own, as it is now.
    static QImage pictureOf(QQuickItem* item)
    {
        // The grab is asynchronous: the image exists once a later frame has been rendered. The
        // shared pointer is held until then, and connecting to `ready` after the call still comes
        // in time.
        const QSharedPointer<QQuickItemGrabResult> grab = item->grabToImage();
        EXPECT_TRUE(grab);
        if (!grab)
            return {};
        bool ready = false;
        QObject::connect(grab.data(), &QQuickItemGrabResult::ready, [&] { ready = true; });
        EXPECT_TRUE(waitUntil([&] { return ready; }));
        // One fixed pixel format, so that two pictures can be compared pixel by pixel.
        return grab->image().convertToFormat(QImage::Format_ARGB32);
    }
    // With TOVRA_SCREENSHOT_DIR naming a folder, the window as it is now.
    void snapshot(const QString& file)
    {
        const QString shots = qEnvironmentVariable("TOVRA_SCREENSHOT_DIR");
        // Without the variable this returns before the wait below, so ordinary runs lose no time
        // here.
        if (shots.isEmpty())
            return;
        // The entrances (fade-ins, the dialog's opening) end first.
        waitUntil([] { return false; }, std::chrono::milliseconds(700));
        // A failed assertion here leaves just this helper; the calling test goes on.
        ASSERT_TRUE(QDir().mkpath(shots));
        const QImage shot = window.grabWindow();
        ASSERT_FALSE(shot.isNull());
        EXPECT_TRUE(shot.save(QDir(shots).filePath(file)));
    }
};

TEST_F(ShellLookTest, TheSignInViewIsDrawnInTheShellsTheme)
{
    // No session was stored beforehand, so the shell comes up at the sign-in view.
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
    // The Material style insets a button's background from its edges by default. Checking the
    // fill's height and position as well as the button's shows that the green really covers all 50
    // pixels.
    EXPECT_EQ(login->height(), 50);
    EXPECT_EQ(fill->height(), 50);
    EXPECT_EQ(fill->y(), 0);
    EXPECT_EQ(fill->property("radius").toReal(), 16);
    EXPECT_EQ(fill->property("color").value<QColor>(), brandGreen);
    EXPECT_EQ(findItem(login, u"buttonLabel"_s)->property("color").value<QColor>(), QColor(Qt::white));
    // Compared with the theme's own value, read through the themed item, because this colour has
    // no constant in the tests.
    for (const QString& name : {u"register"_s, u"forgotPassword"_s})
        EXPECT_EQ(colour(windowItem(name), u"Material.foreground"_s), colour(themed, u"ShellTheme.brandTextColor"_s))
            << name.toStdString();
    snapshot(u"shell-sign-in.png"_s);
}

TEST_F(ShellLookTest, TheSignInSpinnerIsEighteenPixelsOnTheGreenButton)
{
    // The answer is held for 1.5 s, which keeps the sign-in busy long enough for the spinner to be
    // found and measured.
    gateway(0).setOperationAnswer(
        "/client/auth/login",
        FakeAnswer::with(200, R"({"ok":true,"data":)" + sessionAnswer("A-new", nowSeconds + 7200, "R-new") + "}")
            .after(1500));
    answerAccount();
    load();
    ASSERT_TRUE(waitUntil([this] { return current() == u"loginView"_s; }));
    // Fills the fields through their `text` property, without key events; the click that follows
    // then submits these values.
    windowItem(u"email"_s)->setProperty("text", u"me@b.c"_s);
    windowItem(u"password"_s)->setProperty("text", u"secret12"_s);
    click("login");
    ASSERT_TRUE(waitUntil([this] { return shown->session()->loginBusy(); }));
    QQuickItem* spinner = shownItem(u"loginBusy"_s);
    ASSERT_TRUE(spinner);
    // The ring itself, not a speck inside the style's padding.
    EXPECT_EQ(spinner->width(), 18);
    // availableWidth is the width less the paddings. Both being 18 means there is no padding and
    // the ring fills the item.
    EXPECT_EQ(spinner->property("availableWidth").toReal(), 18);
    EXPECT_EQ(colour(spinner, u"Material.accent"_s), QColor(Qt::white));
    // The button keeps its green while busy, which the white spinner needs to be visible.
    EXPECT_EQ(findItem(windowItem(u"login"_s), u"buttonFill"_s)->property("color").value<QColor>(), brandGreen);
}

TEST_F(ShellLookTest, TheRegistrationDialogShowsAtOnceAndWaitsForItsSettingsInside)
{
    // The settings take 3 s while the dialog is given 1 s to appear, so a dialog that waited for
    // them before opening would fail.
    gateway(0).setOperationAnswer(
        "/client/auth/config",
        FakeAnswer::with(200, R"({"ok":true,"data":{"is_email_verify":1,"is_invite_force":0}})").after(3000));
    load();
    ASSERT_TRUE(waitUntil([this] { return current() == u"loginView"_s; }));
    click("register");
    // Up well before the settings.
    ASSERT_TRUE(waitUntil([this] { return shownItem(u"authSurface"_s) != nullptr; }, std::chrono::milliseconds(1000)));
    // While waiting, the dialog shows its loading part in place of the form and cannot be
    // submitted.
    EXPECT_TRUE(shownItem(u"authLoading"_s));
    EXPECT_FALSE(shownItem(u"authBody"_s));
    EXPECT_FALSE(windowItem(u"authSubmit"_s)->isEnabled());

    // Five seconds cover what is left of the 3 s answer with room to spare.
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
    // `border` is a grouped property, so it is read as an object first and its colour from that.
    EXPECT_EQ(findItem(send, u"buttonFill"_s)->property("border").value<QObject*>()->property("color").value<QColor>(),
              brandGreen);
    // The field's centre is taken 28 below its top, not at half of the item's height.
    EXPECT_NEAR(middle(send), code->mapToScene(QPointF(0, 28)).y(), 0.5);
    EXPECT_EQ(findItem(windowItem(u"authSubmit"_s), u"buttonFill"_s)->property("color").value<QColor>(), brandGreen);
    snapshot(u"shell-register.png"_s);
}

TEST_F(ShellLookTest, AClosedWaitingDialogStaysClosedWhenItsSettingsArrive)
{
    // The 1.5 s delay leaves time to open the dialog and close it again before the settings
    // arrive.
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
    // The condition is never true, so this just lets another 200 ms pass, in which a dialog
    // reopened late would show up.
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
    // The first page's own entrance has to be over, or its fade would be taken for that of the
    // page change.
    ASSERT_TRUE(waitUntil([switcher] { return !switcher->property("switching").toBool(); }));
    QQuickItem* content = findItem(switcher, u"motionContent"_s);
    ASSERT_TRUE(content);
    qreal faintest = content->opacity();
    // Follows every change of the opacity, since polling now and then could miss the faintest
    // moment of a short fade.
    QObject::connect(content, &QQuickItem::opacityChanged,
                     [&faintest, content] { faintest = std::min(faintest, content->opacity()); });
    // The signal is named as a string because the switcher is known here just as a QQuickItem,
    // which does not declare it. The spy is in place before the click so that the start of the
    // switch is not missed.
    QSignalSpy switching(switcher, SIGNAL(switchingChanged()));
    click("sidebarPage3");
    ASSERT_TRUE(waitUntil([this] { return page() == u"settingsPage"_s; }));
    // The switch ran and ended, the new page fading in from nearly nothing.
    ASSERT_TRUE(waitUntil([&switching] { return !switching.isEmpty(); }));
    // `switching` is false before the switch as well as after it, so the end is waited for only
    // once the spy has seen a change.
    ASSERT_TRUE(waitUntil([switcher] { return !switcher->property("switching").toBool(); }));
    EXPECT_FALSE(switcher->property("switching").toBool());
    // Below one half is enough to tell a real fade from a page put in place at full opacity.
    EXPECT_LT(faintest, 0.5);
    EXPECT_EQ(content->opacity(), 1);
}

TEST_F(ShellLookTest, TheAnnouncementButtonIsTheActionBlueWithItsIcon)
{
    // The account must name a plan and answer before the home page is looked at; the session
    // stored next takes the shell past the sign-in view.
    gateway(0).setData("/client/account", R"({"email":"acc@b.c","transferEnable":100,"planName":"季卡"})");
    storeSession(3600);
    load();
    ASSERT_TRUE(waitUntil([this] { return page() == u"homePage"_s; }));
    QQuickItem* button = findItem(root.get(), u"announcements"_s);
    ASSERT_TRUE(button);
    // Reads the button's `shownColor`, the colour it says it is showing, and compares it with the
    // blue and not the brand green.
    EXPECT_EQ(button->property("shownColor").value<QColor>(), actionBlue);
    // A glyph of the icon font, not a picture character.
    EXPECT_EQ(button->property("iconName").toString(), u"campaign"_s);
    snapshot(u"shell-home.png"_s);
}

TEST_F(ShellLookTest, EveryVerticalScrollAreaHasTheSixPixelRoundedBar)
{
    gateway(0).setData("/client/account", R"({"email":"acc@b.c","transferEnable":100,"planName":"季卡"})");
    gateway(0).setData("/client/store/plans",
                       R"({"plans":[{"id":7,"name":"Pro","transferEnable":100,"monthPrice":1500}]})");
    gateway(0).setData("/client/store/payment-methods",
                       R"({"methods":[{"id":"1","name":"支付宝","payment":"alipay"}]})");
    // A case is reached by clicking a sidebar page and then the named items in order; `shown`
    // names what must be visible before the scroll bars are looked for.
    struct Case {
        const char* name;
        const char* page;
        std::vector<const char*> clicks;
        // Shown once the scroll area is.
        const char* shown;
    };
    // The order of the rows matters because they share one mounted shell. The custom rules case
    // leaves its page open, so the diagnostics case begins by clicking rulesBack; the two account
    // cases likewise follow on from each other.
    const Case cases[] = {
        {"home", "sidebarPage0", {}, "homeBody"},
        {"store", "sidebarPage1", {}, "storeCards"},
        {"checkout", "sidebarPage1", {"buyButton"}, "checkoutScroll"},
        {"account", "sidebarPage2", {}, "openOrders"},
        {"account orders", "sidebarPage2", {"openOrders"}, "ordersSection"},
        {"settings", "sidebarPage3", {}, "officialWebsite"},
        {"custom rules", "sidebarPage3", {"customRules"}, "rulesBack"},
        {"diagnostics", "sidebarPage3", {"rulesBack", "windowsDiagnostics"}, "copyDiagnostics"},
    };
    storeSession(3600);
    load();
    ASSERT_TRUE(waitUntil([this] { return page() == u"homePage"_s; }));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        click(c.page);
        for (const char* name : c.clicks) {
            // Each item is waited for before it is clicked, as it may belong to a page that the
            // click before has only just begun to open.
            ASSERT_TRUE(waitUntil([&] { return shownItem(QString::fromLatin1(name)) != nullptr; })) << name;
            click(name);
        }
        ASSERT_TRUE(
            waitUntil([&] { return shownItem(QString::fromLatin1(c.shown)) != nullptr; }, std::chrono::seconds(20)))
            << c.shown;
        // Every vertical bar shown: 6 wide, rounded to 6, on its area's right edge.
        QList<QQuickItem*> bars;
        // A std::function, so that the lambda can call itself. A hidden item ends its branch,
        // since nothing below it can be visible either.
        const std::function<void(QQuickItem*)> collect = [&](QQuickItem* item) {
            if (!item->isVisible())
                return;
            // Matching by class name avoids the private header of the control, and scroll bars
            // derived from it in QML match too.
            if (item->inherits("QQuickScrollBar") && item->property("orientation").toInt() == Qt::Vertical)
                bars.append(item);
            for (QQuickItem* child : item->childItems())
                collect(child);
        };
        collect(window.contentItem());
        // Without this a page that shows no vertical bar would pass, as the loop below would have
        // nothing to check.
        ASSERT_FALSE(bars.isEmpty());
        for (QQuickItem* bar : bars) {
            EXPECT_EQ(bar->width(), 6);
            auto* thumb = bar->property("contentItem").value<QQuickItem*>();
            ASSERT_TRUE(thumb);
            EXPECT_EQ(thumb->property("radius").toReal(), 6);
            ASSERT_TRUE(bar->parentItem());
            // The bar's position is relative to its parent, so its right edge lies on the parent's
            // when x plus width equals the parent's width.
            EXPECT_EQ(bar->x() + bar->width(), bar->parentItem()->width());
        }
        // Back out of the checkout page the case opened.
        if (shownItem(u"checkoutHeader"_s))
            clickItem(findItem(windowItem(u"checkoutHeader"_s), u"headerBack"_s));
        // True at once for the cases that opened no checkout; after one, the next case must not
        // start until its header is gone.
        ASSERT_TRUE(waitUntil([&] { return shownItem(u"checkoutHeader"_s) == nullptr; }));
    }
}

TEST_F(ShellLookTest, TheWalletOrdersAndTrafficRecordsShowTheirMetricsPillsAndChips)
{
    // The answers are prepared before the shell is loaded: both wallet amounts, two orders of
    // different status and one traffic record that names no rate.
    gateway(0).setData("/client/account",
                       R"({"email":"acc@b.c","transferEnable":100,"planName":"季卡","balance":123.5,)"
                       R"("commissionBalance":8})");
    gateway(0).setData("/client/store/orders",
                       R"({"orders":[{"tradeNo":"T1","status":"0","planName":"Pro","period":"month_price",)"
                       R"("totalAmount":1500},{"tradeNo":"T2","status":"3","planName":"Pro","totalAmount":1500}]})");
    gateway(0).setData("/client/account/traffic-log",
                       R"({"records":[{"upload":1024,"download":2048,"recordAt":1700000000}]})");
    storeSession(3600);
    load();
    ASSERT_TRUE(waitUntil([this] { return page() == u"homePage"_s; }));
    click("sidebarPage2");
    ASSERT_TRUE(waitUntil([this] { return shownItem(u"walletBalance"_s) != nullptr; }));

    // The wallet's two metrics: a small label over a large value, side by
    // side on the row of a card this wide.
    QQuickItem* wallet = shownItem(u"walletBalance"_s);
    // A precondition for the layout checks below: they describe the side by side arrangement,
    // which belongs to a card at least this wide.
    ASSERT_GE(wallet->width(), 430);
    QQuickItem* balance = shownItem(u"walletBalanceMetric"_s);
    QQuickItem* commission = shownItem(u"walletCommissionMetric"_s);
    ASSERT_TRUE(balance && commission);
    // Equal centres put the two metrics on one row, and the next check puts the commission wholly
    // to the right of the balance.
    EXPECT_NEAR(middle(balance), middle(commission), 0.5);
    EXPECT_GT(commission->mapToScene(QPointF(0, 0)).x(), balance->mapToScene(QPointF(balance->width(), 0)).x());
    for (QQuickItem* metric : {balance, commission}) {
        QQuickItem* label = findItem(metric, u"metricLabel"_s);
        QQuickItem* value = findItem(metric, u"metricValue"_s);
        ASSERT_TRUE(label && value);
        EXPECT_FALSE(value->property("text").toString().isEmpty());
        // The value must be at least 20 pixels high, and the label smaller than whatever size the
        // value has.
        EXPECT_GE(value->property("font").value<QFont>().pixelSize(), 20);
        EXPECT_LT(label->property("font").value<QFont>().pixelSize(),
                  value->property("font").value<QFont>().pixelSize());
    }

    // Each order's status on a pill tinted with its colour.
    click("openOrders");
    QList<QQuickItem*> pills;
    // The assignment inside the condition keeps the list from the last poll, so `pills` holds both
    // orders' pills once the wait succeeds.
    ASSERT_TRUE(waitUntil([&] { return (pills = findItems(root.get(), u"orderStatus"_s)).size() == 2; }));
    for (QQuickItem* pill : pills) {
        QQuickItem* text = findItem(pill, u"statusChipText"_s);
        ASSERT_TRUE(text);
        SCOPED_TRACE(text->property("text").toString().toStdString());
        const QColor tone = text->property("color").value<QColor>();
        // A radius of half the height makes the ends full half circles.
        EXPECT_EQ(pill->property("radius").toReal(), pill->height() / 2);
        QColor tint = tone;
        tint.setAlphaF(0.12f);
        // The expected fill is the text's own colour at 12 % opacity, so the check holds for any
        // status. It is made at eight bits a channel, which leaves out finer differences in how
        // the alpha is stored.
        EXPECT_EQ(pill->property("color").value<QColor>().rgba(), tint.rgba());
    }

    // A traffic record's upload, download and rate as chips, the rate with the speed icon.
    clickItem(windowItem(u"headerBack"_s));
    // The traffic entry is on the account page, which has to be back in view after leaving the
    // orders.
    ASSERT_TRUE(waitUntil([this] { return shownItem(u"openTraffic"_s) != nullptr; }));
    click("openTraffic");
    QQuickItem* rate = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (rate = shownItem(u"trafficRate"_s)) != nullptr; }));
    EXPECT_EQ(findItem(rate, u"usageChipIcon"_s)->property("name").toString(), u"speed"_s);
    // The record above gives no rate, and the chip then reads 1x.
    EXPECT_EQ(findItem(rate, u"usageChipText"_s)->property("text").toString(), u"1x"_s);
}

TEST_F(ShellLookTest, TheDiagnosticsCopyButtonCarriesTheCopyIcon)
{
    storeSession(3600);
    load();
    ASSERT_TRUE(waitUntil([this] { return page() == u"homePage"_s; }));
    click("sidebarPage3");
    ASSERT_TRUE(waitUntil([this] { return shownItem(u"windowsDiagnostics"_s) != nullptr; }));
    click("windowsDiagnostics");
    QQuickItem* copy = nullptr;
    // The page may take long to fill, hence the 20 s. The assignment keeps the button found by the
    // last poll.
    ASSERT_TRUE(
        waitUntil([&] { return (copy = shownItem(u"copyDiagnostics"_s)) != nullptr; }, std::chrono::seconds(20)));
    QQuickItem* icon = findItem(copy, u"buttonIcon"_s);
    ASSERT_TRUE(icon);
    EXPECT_TRUE(icon->isVisible());
    EXPECT_EQ(icon->property("name").toString(), u"content_copy"_s);
    // Before the label, both centred together.
    QQuickItem* label = findItem(copy, u"buttonLabel"_s);
    // Finds where the text begins inside its item: it is centred in the space that the left
    // padding leaves. With a width of 100, a padding of 20 and 60 of text this is (100 + 20 - 60)
    // / 2 = 30.
    const qreal textLeft =
        (label->width() + label->property("leftPadding").toReal() - label->property("contentWidth").toReal()) / 2;
    // Both edges are mapped to the scene, as icon and label may have different parents. Half a
    // pixel is allowed for rounding.
    EXPECT_LE(icon->mapToScene(QPointF(icon->width(), 0)).x(), label->mapToScene(QPointF(textLeft, 0)).x() + 0.5);
}

TEST_F(ShellLookTest, ACommissionRecordBelowZeroIsDrawnRed)
{
    gateway(0).setData("/client/account", R"({"email":"acc@b.c","transferEnable":100,"planName":"季卡"})");
    // Amounts are in hundredths: -150 is shown as ¥-1.5 and 250 as ¥2.5, which gives one record
    // below zero and one above.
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
    // Other rows use the same objectName, so the amounts are picked out by their leading ¥. The
    // list is cleared at each poll, or rows found earlier would be counted again.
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
        // Read in the amount's own scope, so the expected red is that of the theme the row is
        // drawn in.
        const QColor red = colour(amount, u"ShellTheme.dangerRed"_s);
        if (text == u"¥-1.5"_s)
            EXPECT_EQ(amount->property("color").value<QColor>(), red);
        else
            EXPECT_EQ(amount->property("color").value<QColor>(), colour(amount, u"ShellTheme.accountValueColor"_s));
    }
}

// A selected choice of the language and theme pickers is tinted within the
// card's rounded corners: at the card's outer corners, outside the rounding,
// the window shows what it shows without the tint, in either theme, for the
// first row and for the last.
TEST_F(ShellLookTest, TheSelectedChoiceKeepsInsideTheCardsRoundedCorners)
{
    ShellBrightness brightness;
    storeSession(3600);
    load();
    ASSERT_TRUE(waitUntil([this] { return page() == u"homePage"_s; }));
    click("sidebarPage3");
    // Two pixels count as equal when no channel, alpha included, differs by more than 2, which
    // absorbs rounding in the rendering: reds of 100 and 102 match, 100 and 103 do not.
    const auto sameColour = [](QRgb a, QRgb b) {
        return std::abs(qRed(a) - qRed(b)) <= 2 && std::abs(qGreen(a) - qGreen(b)) <= 2
               && std::abs(qBlue(a) - qBlue(b)) <= 2 && std::abs(qAlpha(a) - qAlpha(b)) <= 2;
    };
    // `chosen` is the row to click, or -1 to take the row already selected. Rows 0 and 2 are the
    // first and last of three, the ones that touch the card's rounded corners.
    struct Picker {
        const char* opener;
        QString choice;
        int chosen;
    } pickers[] = {{"languageRow", u"languageChoice"_s, -1}, {"appearanceRow", u"themeChoice"_s, 0},
                   {"appearanceRow", u"themeChoice"_s, 2}};
    for (const bool dark : {true, false}) {
        ShellBrightness::set(dark);
        for (const Picker& picker : pickers) {
            SCOPED_TRACE((QString::fromLatin1(picker.opener) + (dark ? u" dark "_s : u" light "_s)
                          + QString::number(picker.chosen))
                             .toStdString());
            ASSERT_TRUE(waitUntil([&] { return shownItem(QString::fromLatin1(picker.opener)) != nullptr; }));
            click(picker.opener);
            // Waits for the last of the three rows, so that the list is complete before a row is
            // clicked or looked for.
            ASSERT_TRUE(waitUntil([&] { return shownItem(picker.choice + u"2"_s) != nullptr; }));
            if (picker.chosen >= 0)
                clickItem(shownItem(picker.choice + QString::number(picker.chosen)));
            // The selected row, the first or the last of its card.
            QQuickItem* selected = nullptr;
            int index = -1;
            // The selection may move a little after the click, so the wait goes on until the
            // selected row is the one asked for. With -1 the first selected row found will do.
            ASSERT_TRUE(waitUntil([&] {
                for (int i = 0; i < 3; ++i) {
                    QQuickItem* row = shownItem(picker.choice + QString::number(i));
                    if (row && row->property("selected").toBool())
                        selected = row, index = i;
                }
                return selected != nullptr && (picker.chosen < 0 || index == picker.chosen);
            }));
            // A middle row touches none of the card's outer corners, and the comparison would then
            // show nothing.
            ASSERT_TRUE(index == 0 || index == 2) << index;
            auto* tint = selected->property("background").value<QQuickItem*>();
            ASSERT_TRUE(tint);
            // Three pixels in from each outer corner of the row: outside the
            // card's rounding of 26.
            QQuickItem* card = selected->parentItem();
            // Climbs to the enclosing card, since the rounding is the card's; the walk ends in
            // null if there is none.
            while (card && card->objectName() != u"sectionCard"_s)
                card = card->parentItem();
            ASSERT_TRUE(card);
            // Three pixels in from the row's outer edge: y = 3 for the first row; for a last row
            // 60 high, 60 - 4 = 56, three above its bottom pixel row 59. With a radius of 26 the
            // point (3, 3) is about 32.5 from the arc's centre at (26, 26), so it lies outside the
            // rounding.
            const qreal y = index == 0 ? 3 : selected->height() - 4;
            // Mapped to the card, because the pictures taken below are of the card and not of the
            // row.
            const QList<QPoint> corners{selected->mapToItem(card, QPointF(3, y)).toPoint(),
                                        selected->mapToItem(card, QPointF(selected->width() - 4, y)).toPoint()};
            const QImage with = pictureOf(card);
            // The same card is drawn again with the tint hidden, so any difference between the
            // pictures comes from the tint. No fixed colours are needed, and the check works in
            // both themes.
            tint->setVisible(false);
            const QImage without = pictureOf(card);
            tint->setVisible(true);
            for (const QPoint& at : corners)
                EXPECT_TRUE(sameColour(with.pixel(at), without.pixel(at)))
                    << "at " << at.x() << "," << at.y() << ": " << QColor::fromRgba(with.pixel(at)).name(QColor::HexArgb).toStdString()
                    << " where the card's corner shows " << QColor::fromRgba(without.pixel(at)).name(QColor::HexArgb).toStdString();
            // And inside the rounding the row is tinted.
            const QPoint inner = selected->mapToItem(card, QPointF(selected->width() / 2, y)).toPoint();
            // Guards the corner check, which a tint that is not drawn at all would pass.
            EXPECT_FALSE(sameColour(with.pixel(inner), without.pixel(inner))) << "the selected row is not tinted";
            // Returns to the settings page, where the next round waits for the row that opens its
            // picker.
            click("headerBack");
        }
    }
}

} // namespace
