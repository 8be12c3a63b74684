// A user's purchase in the demo, with the real embedded browser: sign in,
// open the store, buy the demo's second plan with its coupon, pay on the
// stand-in provider's page inside the client: the client confirms the
// payment, closes the dialog itself, says so, and the account and home pages
// show the plan bought and its nodes. On the way, a provider's page that
// tries to leave for a local file, a script address, another application's
// scheme or a download keeps the dialog where it was.
#include "user_paths/demo_user.h"

#include "support/wait_until.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QUrl>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace tovra::test {
namespace {

// Whatever the client hands the desktop to open, by scheme.
class OutsideOpener : public QObject {
    Q_OBJECT
public:
    OutsideOpener()
    {
        for (const QString& scheme : schemes())
            QDesktopServices::setUrlHandler(scheme, this, "open");
    }
    ~OutsideOpener() override
    {
        for (const QString& scheme : schemes())
            QDesktopServices::unsetUrlHandler(scheme);
    }
    static QStringList schemes()
    {
        return {u"file"_s, u"javascript"_s, u"tovra"_s, u"tovrameta"_s, u"http"_s, u"https"_s};
    }

    QList<QUrl> opened;

public Q_SLOTS:
    void open(const QUrl& url) { opened.append(url); }
};

// Whether the payment dialog ever turned to its return confirmation: told by
// the dialog's state at the moment it changes, so a confirmation that lasts
// a few milliseconds (a quick answer of the service) is seen all the same.
class ReturnWatch : public QObject {
    Q_OBJECT
public:
    explicit ReturnWatch(QObject* state)
    {
        connect(state, SIGNAL(changed()), this, SLOT(look()));
        look(state);
    }

    bool confirming = false;

private Q_SLOTS:
    void look() { look(sender()); }

private:
    void look(QObject* state) { confirming = confirming || state->property("showingReturn").toBool(); }
};

class BuyingPathTest : public DemoPathTest {
protected:
    // The embedded browser's view of the payment dialog.
    QQuickItem* browser() const
    {
        QQuickItem* loader = user.shown(u"paymentBrowser"_s);
        return loader ? loader->property("page").value<QQuickItem*>() : nullptr;
    }
    QUrl pageUrl() const { return browser() ? browser()->property("url").toUrl() : QUrl(); }
    QString pageTitle() const { return browser() ? browser()->property("title").toString() : QString(); }

    // Runs a script in the page, as the page's own; waits until the title it
    // sets (a fresh one each time) is there, and gives it.
    QString askPage(const QString& expression)
    {
        const QString tag = u"answer %1:"_s.arg(++asked);
        const QString script = u"document.title = %1 + String(%2);"_s.arg(quoted(tag), expression);
        if (!browser() || !QMetaObject::invokeMethod(browser(), "runJavaScript", Q_ARG(QString, script)))
            return {};
        if (!waitUntil([&] { return pageTitle().startsWith(tag); }, hangGuard))
            return {};
        return pageTitle().mid(tag.size());
    }
    static QString quoted(const QString& text) { return u"\""_s + text + u"\""_s; }

    // A click at a point of the page, in its own coordinates.
    void clickAt(QPointF inPage)
    {
        const QPoint at = browser()->mapToScene(inPage).toPoint();
        QTest::mouseMove(user.window(), at);
        QTest::mouseClick(user.window(), Qt::LeftButton, Qt::NoModifier, at);
    }

    // Clicks on a bare corner of the page until the page has seen one. A
    // page takes input only once its view is in place, which after a
    // navigation can come a little after its document: a click before that
    // is lost, and a lost click on a link looks just like a link that was
    // refused.
    bool pageTakesClicks()
    {
        const QString armed = askPage(u"(window.seenPress = 0, document.addEventListener('mousedown', function () {"
                                      u" ++window.seenPress; }, true), 'armed')"_s);
        if (armed != u"armed"_s)
            return false;
        return waitUntil(
            [&] {
                clickAt(QPointF(3, 3));
                return askPage(u"window.seenPress"_s) != u"0"_s;
            },
            hangGuard);
    }

    // Clicks the element of the page with the id, at its centre, once the
    // page takes clicks.
    bool clickInPage(const QString& id)
    {
        if (!pageTakesClicks())
            return false;
        const QString rect =
            askPage(u"(function () { var r = document.getElementById(%1).getBoundingClientRect();"
                    u" return [r.left + r.width / 2, r.top + r.height / 2].join(' '); })()"_s.arg(quoted(id)));
        const QStringList parts = rect.split(u' ');
        if (parts.size() != 2)
            return false;
        clickAt(QPointF(parts[0].toDouble(), parts[1].toDouble()));
        return true;
    }

    // The panel of the store's plan named `name`, and a control in it.
    QQuickItem* inPlan(const QString& plan, const QString& name) const
    {
        for (QQuickItem* panel : user.shownItems(u"planPanel"_s)) {
            bool named = false;
            QQuickItem* found = nullptr;
            for (QQuickItem* item : user.shownItems(u"planName"_s) + user.shownItems(name))
                for (QQuickItem* up = item; up; up = up->parentItem())
                    if (up == panel) {
                        if (item->objectName() == u"planName"_s && item->property("text").toString() == plan)
                            named = true;
                        else if (item->objectName() == name)
                            found = item;
                        break;
                    }
            if (named && found)
                return found;
        }
        return nullptr;
    }

    // The state of the payment dialog shown: dialogs are popups, not items,
    // so every object of the window that shows is asked for it.
    QObject* paymentState() const
    {
        for (QObject* object : user.window()->findChildren<QObject*>())
            if (object->property("visible").toBool())
                if (auto* state = object->property("payment").value<QObject*>();
                    state && state->metaObject()->indexOfProperty("showingReturn") >= 0)
                    return state;
        return nullptr;
    }

    int asked = 0;
};

TEST_F(BuyingPathTest, BuyThePlanWithTheCouponAndPayOnTheProvidersPage)
{
    OutsideOpener outside;
    ASSERT_TRUE(user.signIn()) << user.lastFailure().toStdString();

    // The store: the second plan.
    ASSERT_TRUE(user.click(u"sidebarPage1"_s)) << user.lastFailure().toStdString();
    QQuickItem* buy = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (buy = inPlan(u"高级版"_s, u"buyButton"_s)) != nullptr; }, hangGuard))
        << "the store shows no plan 高级版";
    ASSERT_TRUE(user.click(buy)) << user.lastFailure().toStdString();

    // The checkout: the coupon takes its discount off.
    ASSERT_TRUE(user.waitShown(u"checkoutPage"_s));
    ASSERT_TRUE(user.waitShown(u"methodTile0"_s)) << "no payment methods";
    ASSERT_TRUE(user.click(u"methodTile0"_s)) << user.lastFailure().toStdString();
    ASSERT_TRUE(user.typeInto(u"couponInput"_s, u"TOVRA10"_s)) << user.lastFailure().toStdString();
    ASSERT_TRUE(user.click(u"couponButton"_s)) << user.lastFailure().toStdString();
    EXPECT_TRUE(user.waitShown(u"barDiscount"_s)) << "no discount shown";
    ASSERT_TRUE(user.click(u"payButton"_s)) << user.lastFailure().toStdString();

    // The provider's page in the dialog.
    ASSERT_TRUE(waitUntil([&] { return browser() && pageTitle() == u"tovra 演示收银台"_s; }, hangGuard))
        << "the payment page did not load: " << pageUrl().toString().toStdString();
    QObject* payment = paymentState();
    ASSERT_TRUE(payment) << "no payment dialog state";
    ReturnWatch returns(payment);
    const QUrl payPage = pageUrl();
    ASSERT_EQ(payPage.path(), u"/pay"_s);

    // The provider sends the user to a page that tries to leave: it stays.
    const QString downloads = QDir::homePath() + u"/Downloads/setup.exe"_s;
    const bool downloadedBefore = QFileInfo::exists(downloads);
    askPage(u"(location.href = '/pay/hostile', 'moving')"_s);
    ASSERT_TRUE(waitUntil([&] { return pageTitle() == u"tried"_s; }, hangGuard))
        << "the hostile page was left: " << pageUrl().toString().toStdString();
    // The script address last: its text replaces the page's own (its own
    // doing, in its own origin), the address stays.
    for (const QString& link : {u"file"_s, u"scheme"_s, u"download"_s, u"script"_s}) {
        SCOPED_TRACE(link.toStdString());
        ASSERT_TRUE(clickInPage(link));
        // The page answers after the click's effects have had their turn.
        EXPECT_FALSE(askPage(u"location.pathname"_s).isEmpty());
        EXPECT_EQ(pageUrl().path(), u"/pay/hostile"_s);
    }
    EXPECT_TRUE(outside.opened.isEmpty()) << outside.opened.first().toString().toStdString();
    EXPECT_EQ(QFileInfo::exists(downloads), downloadedBefore) << "a download was written";
    EXPECT_NE(user.shown(u"paymentBrowser"_s), nullptr) << "the dialog shows the page still";

    // Back on the payment page, the user pays.
    askPage(u"(location.href = %1, 'moving')"_s.arg(quoted(payPage.toString())));
    ASSERT_TRUE(waitUntil([&] { return pageTitle() == u"tovra 演示收银台"_s; }, hangGuard));
    ASSERT_TRUE(clickInPage(u"payButton"_s));

    // The return: the client confirms the order, closes the dialog and
    // says so.
    ASSERT_TRUE(waitUntil([&] { return !user.shown(u"paymentSurface"_s); }, hangGuard))
        << "the dialog stayed open on " << pageUrl().toString().toStdString() << " titled "
        << pageTitle().toStdString();
    EXPECT_TRUE(returns.confirming) << "the provider's return was not taken for one: no \"正在确认支付结果\"";
    EXPECT_TRUE(user.waitToast(u"支付完成，套餐信息已刷新"_s)) << user.toasts().join(u" | "_s).toStdString();

    // The account shows the plan bought; home, its nodes.
    ASSERT_TRUE(user.click(u"sidebarPage2"_s)) << user.lastFailure().toStdString();
    EXPECT_TRUE(waitUntil([&] { return user.textOf(u"planTitle"_s) == u"tovra: 高级版"_s; }, hangGuard))
        << user.textOf(u"planTitle"_s).toStdString();
    ASSERT_TRUE(user.click(u"sidebarPage0"_s)) << user.lastFailure().toStdString();
    EXPECT_TRUE(waitUntil(
        [&] {
            const QString node = user.textOf(u"rowValue"_s);
            return node == u"自动选择"_s || node.contains(u"演示节点"_s);
        },
        hangGuard))
        << user.textOf(u"rowValue"_s).toStdString();
    QQuickItem* connect = user.shown(u"connectButton"_s);
    EXPECT_TRUE(connect && connect->property("hasPlan").toBool());
    EXPECT_TRUE(outside.opened.isEmpty()) << outside.opened.first().toString().toStdString();
}

} // namespace
} // namespace tovra::test

#include "buying_path_test.moc"
