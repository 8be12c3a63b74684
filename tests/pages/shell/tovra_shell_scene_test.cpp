// The shell's view offscreen: which of boot view, sign-in view and frame it
// shows as its state moves, the frame's layout by width, and the pages the
// sidebar and the pages' own requests lead to.
#include "pages/common/shell_theme_provided.h"
#include "shell_view_fixture.h"
#include "support/changed_items.h"

#include <QLoggingCategory>
#include <QQmlProperty>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using namespace tovra;
using namespace tovra::pages::account;
using namespace tovra::test;
using namespace Qt::StringLiterals;
using tovra::fake::FakeAnswer;

namespace {

struct ShellViewTest : ShellViewFixture {
    // Signs in with one notice waiting and shows the shell; gives the
    // notice's hide-for-today button once the notice is open, else none.
    QQuickItem* openWithNotice(int width = 760, int height = 620)
    {
        gateway(0).setData("/client/notices", R"({"notices":[{"id":"n1","title":"维护","content":"今晚维护"}]})");
        answerAccount();
        storeSession(3600);
        load(width, height);
        QQuickItem* snooze = nullptr;
        const bool open = waitUntil([&] {
            snooze = findItem(window.contentItem(), u"noticeSnooze"_s);
            return snooze && snooze->isVisible() && snooze->window();
        });
        return open ? snooze : nullptr;
    }
};
TEST_F(ShellViewTest, TheBootViewStaysUntilTheRestoreEndsAndThenTheSignInViewShows)
{
    gateway(0).setOperationAnswer("/client/auth/refresh",
                                  FakeAnswer::with(401, R"({"error":{"code":"INVALID_REFRESH_TOKEN"}})").after(300));
    storeSession(-1000);
    load();
    EXPECT_EQ(current(), u"bootView"_s);
    // Never the sign-in view while booting, though no usable session is stored.
    bool sawLogin = false;
    ASSERT_TRUE(waitUntil([&] {
        sawLogin = sawLogin || (shown->booting() && current() == u"loginView"_s);
        return !shown->booting();
    }));
    EXPECT_FALSE(sawLogin);
    EXPECT_TRUE(waitUntil([this] { return current() == u"loginView"_s; }));

    // The inputs are the view's own: empty, and holding what is put in.
    QQuickItem* email = findItem(root.get(), u"email"_s);
    ASSERT_TRUE(email);
    EXPECT_TRUE(email->property("text").toString().isEmpty());
    email->setProperty("text", u"a@b.c"_s);
    EXPECT_EQ(email->property("text").toString(), u"a@b.c"_s);
}

TEST_F(ShellViewTest, ARestoredSessionShowsTheFrameAndTheSidebarSwitchesPages)
{
    // An account without a plan: its home page offers the store.
    gateway(0).setData("/client/account", R"({"email":"acc@b.c"})");
    storeSession(3600);
    load();
    ASSERT_TRUE(waitUntil([this] { return current() == u"frame"_s; }));
    EXPECT_EQ(page(), u"homePage"_s);

    steps.clear();
    click("sidebarPage1");
    EXPECT_TRUE(waitUntil([this] { return page() == u"storePage"_s; }));
    EXPECT_EQ(steps, QStringList{u"loadPlans"_s});
    click("sidebarPage3");
    EXPECT_TRUE(waitUntil([this] { return page() == u"settingsPage"_s; }));
    click("sidebarPage0");
    EXPECT_TRUE(waitUntil([this] { return page() == u"homePage"_s; }));
    // The home page's own request for the store, once it knows the account
    // has no plan.
    ASSERT_TRUE(waitUntil([this] {
        QQuickItem* store = findItem(root.get(), u"openStore"_s);
        return !shown->accountState()->homeAccountLoading() && store && store->isVisible();
    }));
    click("openStore");
    EXPECT_TRUE(waitUntil([this] { return page() == u"storePage"_s; }));

    // Sign-out from the settings page ends on the sign-in view; the next
    // sign-in opens on the home page.
    click("sidebarPage3");
    ASSERT_TRUE(waitUntil([this] { return page() == u"settingsPage"_s; }));
    // (The account has no plan, so the runtime profile may already have been
    // dropped once before: only the sign-out's own steps count here.)
    outside.clear();
    click("signOut");
    // Only "退出" in the dialog signs out.
    QQuickItem* confirm = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (confirm = windowItem(u"logoutConfirm"_s)) && confirm->isVisible(); }));
    clickItem(confirm);
    EXPECT_TRUE(waitUntil([this] { return current() == u"loginView"_s; }));
    EXPECT_EQ(shown->page(), TovraPage::home);
    EXPECT_EQ(outside, (QStringList{u"clearRuntimeConfig"_s, u"clearRuntimeCache"_s, u"stopProxy"_s,
                                    u"clearCurrentProfileId"_s}));
}

TEST_F(ShellViewTest, TheFrameIsWideFromSevenHundredPixels)
{
    answerAccount();
    storeSession(3600);
    load(700, 600);
    ASSERT_TRUE(waitUntil([this] { return current() == u"frame"_s; }));
    const struct {
        int width;
        qreal margin;
    } cases[] = {{700, 44}, {699, 20}, {1200, 44}, {400, 20}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.width);
        root->setWidth(c.width);
        QQuickItem* sidebar = findItem(root.get(), u"sidebar"_s);
        QQuickItem* content = findItem(root.get(), u"pageContent"_s);
        ASSERT_TRUE(sidebar && content);
        EXPECT_EQ(content->x(), sidebar->width() + c.margin);
        EXPECT_EQ(root->width() - (content->x() + content->width()), c.margin);
        EXPECT_EQ(content->y(), 48);
        EXPECT_EQ(root->height() - (content->y() + content->height()), 24);
        EXPECT_EQ(sidebar->property("wide").toBool(), c.width >= 700);
    }
}

// The frame is kept as one still picture, drawn again only when something
// in it changes; the connect button's pulse is drawn on the stage above it,
// at the button's place and cut to its scrolling view. A pulse step changes
// the two circles and nothing of the picture: otherwise every step would
// draw the whole window again.
TEST_F(ShellViewTest, WhileThePulseRunsOnlyItsCirclesChangeOverTheStillFrame)
{
    answerAccount();
    storeSession(3600);
    load();
    ASSERT_TRUE(waitUntil([this] { return page() == u"homePage"_s; }));
    QQuickItem* still = findItem(root.get(), u"frameStill"_s);
    QQuickItem* stage = findItem(root.get(), u"frameStage"_s);
    QQuickItem* button = findItem(root.get(), u"connectButton"_s);
    QQuickItem* clip = findItem(root.get(), u"stagedClip"_s);
    QQuickItem* circles = findItem(root.get(), u"pulseCircles"_s);
    QQuickItem* inPlace = findItem(button, u"pulseOnStage"_s);
    ASSERT_TRUE(still && stage && button && clip && circles && inPlace);
    EXPECT_TRUE(QQmlProperty(still, u"layer.enabled"_s).read().toBool());
    EXPECT_EQ(clip->parentItem(), inPlace) << "a button at rest draws its circles in place";
    // The page's entrances and first answers (the node's delay) end first.
    ASSERT_TRUE(waitUntil([&] {
        QSignalSpy frames(&window, &QQuickWindow::frameSwapped);
        QTest::qWait(400);
        return frames.isEmpty();
    }));

    button->setProperty("connected", true);
    // Once the page's entrance has ended, the circles move to the stage.
    ASSERT_TRUE(waitUntil([&] { return clip->parentItem() == stage; }));
    const auto sameSpot = [&] {
        return circles->mapToScene(QPointF(0, 0)) == button->mapToScene(QPointF(0, 0))
               && circles->size() == button->size();
    };
    QSignalSpy swapped(&window, &QQuickWindow::frameSwapped);
    ASSERT_TRUE(waitUntil([&] { return swapped.count() >= 2; }));
    EXPECT_TRUE(sameSpot());

    QList<QQuickItem*> picture;
    collectTree(still, picture);
    {
        ChangedItems changed;
        swapped.clear();
        ASSERT_TRUE(waitUntil([&] { return swapped.count() >= 6; }));
        EXPECT_TRUE(changed.named(findItem(root.get(), u"connectHalo"_s))) << "the pulse did not step";
        for (QQuickItem* item : std::as_const(picture))
            EXPECT_FALSE(changed.named(item)) << "a pulse step changes " << item->metaObject()->className() << " "
                                              << item->objectName().toStdString();
    }

    // A scrolled page takes the circles along, cut to the scrolling view.
    QQuickItem* body = findItem(root.get(), u"homeBody"_s);
    ASSERT_TRUE(body);
    body->setProperty("contentY", 40);
    swapped.clear();
    ASSERT_TRUE(waitUntil([&] { return swapped.count() >= 2; }));
    EXPECT_TRUE(sameSpot());
    EXPECT_EQ(QRectF(clip->mapToScene(QPointF(0, 0)), clip->size()),
              QRectF(body->mapToScene(QPointF(0, 0)), body->size()));
    EXPECT_TRUE(clip->clip());

    // No pulse, no stage: the circles are drawn in the button again.
    button->setProperty("connected", false);
    EXPECT_EQ(clip->parentItem(), inPlace);
    EXPECT_TRUE(sameSpot());
}

// With the announcement open over the frame the pulse still runs under the
// dim: a step changes the two circles and nothing else of the window, not
// the dialog's card, its dim or the picture under them.
TEST_F(ShellViewTest, WithTheAnnouncementOpenAPulseStepChangesOnlyTheCircles)
{
    QQuickItem* snooze = openWithNotice(840, 680);
    ASSERT_TRUE(snooze);
    QQuickItem* button = findItem(root.get(), u"connectButton"_s);
    QQuickItem* stage = findItem(root.get(), u"frameStage"_s);
    QQuickItem* circles = findItem(root.get(), u"pulseCircles"_s);
    ASSERT_TRUE(button && stage && circles);
    ASSERT_TRUE(waitUntil([&] {
        QSignalSpy frames(&window, &QQuickWindow::frameSwapped);
        QTest::qWait(400);
        return frames.isEmpty();
    }));
    // The card blurs the frame's still picture, which holds no circles: it
    // follows that picture, taken again only when something in it changes.
    QQuickItem* blur = findItem(window.contentItem(), u"surfaceBlur"_s);
    QQuickItem* scene = findItem(root.get(), u"frameScene"_s);
    ASSERT_TRUE(blur && scene);
    EXPECT_EQ(blur->property("source").value<QQuickItem*>(), scene);
    EXPECT_TRUE(blur->property("still").toBool());
    // A picture of an item without a layer of its own wraps it for the
    // time, which redraws the still frame; the blur that follows the frame
    // would then take another, without end.
    EXPECT_TRUE(QQmlProperty(scene, u"layer.enabled"_s).read().toBool());

    button->setProperty("connected", true);
    ASSERT_TRUE(waitUntil([&] { return circles->parentItem()->parentItem()->parentItem() == stage; }));
    EXPECT_FALSE(scene->isAncestorOf(circles));
    QSignalSpy swapped(&window, &QQuickWindow::frameSwapped);
    ASSERT_TRUE(waitUntil([&] { return swapped.count() >= 2; }));

    // Everything the window draws but the circles: the frame, the overlay
    // with the dim and the dialog, the title band.
    QList<QQuickItem*> moving, still;
    collectTree(circles, moving);
    QList<QQuickItem*> all;
    collectTree(window.contentItem(), all);
    for (QQuickItem* item : std::as_const(all))
        if (!moving.contains(item))
            still.append(item);
    ASSERT_TRUE(still.contains(snooze));
    ChangedItems changed;
    swapped.clear();
    ASSERT_TRUE(waitUntil([&] { return swapped.count() >= 6; }));
    EXPECT_TRUE(changed.named(findItem(root.get(), u"connectHalo"_s))) << "the pulse did not step";
    for (QQuickItem* item : std::as_const(still))
        EXPECT_FALSE(changed.named(item)) << "a pulse step under the dialog changes " << item->metaObject()->className()
                                          << " " << item->objectName().toStdString();
}

// The dialog's dim is drawn into the frame's still picture, not as a fill
// of the whole window over it; the circles on the stage above that picture
// take the dim into their colours, so they look as they would under it.
// Closed, the dialog takes its dim along.
TEST_F(ShellViewTest, TheAnnouncementsDimIsDrawnInTheStillPictureAndOnTheCircles)
{
    QQuickItem* snooze = openWithNotice();
    ASSERT_TRUE(snooze);
    QQuickItem* button = findItem(root.get(), u"connectButton"_s);
    QQuickItem* stage = findItem(root.get(), u"frameStage"_s);
    QQuickItem* circles = findItem(root.get(), u"pulseCircles"_s);
    QQuickItem* veil = findItem(root.get(), u"frameVeil"_s);
    QQuickItem* halo = findItem(root.get(), u"connectHalo"_s);
    QQuickItem* barrier = findItem(window.contentItem(), u"dialogBarrier"_s);
    ASSERT_TRUE(button && stage && circles && veil && halo && barrier);
    const QColor dim = veil->property("color").value<QColor>();
    EXPECT_TRUE(veil->isVisible());
    EXPECT_GT(dim.alpha(), 0);
    EXPECT_EQ(barrier->property("color").value<QColor>().alpha(), 0) << "the dim is drawn twice";

    const QColor green = button->property("connectedGreen").value<QColor>();
    const auto under = [&](const QColor& c) {
        const double a = dim.alphaF();
        return QColor::fromRgbF(float(c.redF() + (dim.redF() - c.redF()) * a),
                                float(c.greenF() + (dim.greenF() - c.greenF()) * a),
                                float(c.blueF() + (dim.blueF() - c.blueF()) * a), float(c.alphaF()));
    };
    const auto haloColour = [&] { return QQmlProperty(halo, u"border.color"_s).read().value<QColor>(); };
    const auto close = [](const QColor& a, const QColor& b) {
        return std::abs(a.red() - b.red()) <= 1 && std::abs(a.green() - b.green()) <= 1
               && std::abs(a.blue() - b.blue()) <= 1 && a.alpha() == b.alpha();
    };
    button->setProperty("connected", true);
    ASSERT_TRUE(waitUntil([&] { return circles->parentItem()->parentItem()->parentItem() == stage; }));
    EXPECT_TRUE(close(haloColour(), under(green))) << haloColour().name(QColor::HexArgb).toStdString();

    const QPointF centre = snooze->mapToScene(QPointF(snooze->width() / 2, snooze->height() / 2));
    QTest::mouseClick(&window, Qt::LeftButton, {}, centre.toPoint());
    ASSERT_TRUE(waitUntil([&] { return !shown->announcements()->announcementShowing(); }));
    EXPECT_FALSE(veil->isVisible());
    EXPECT_EQ(haloColour(), green);
}

// A dialog left open as the frame goes (a sign-out) dims the window itself
// again: there is no still picture left to draw its dim.
TEST_F(ShellViewTest, ADialogLeftOpenAsTheFrameGoesDimsTheWindowItself)
{
    QQuickItem* snooze = openWithNotice();
    ASSERT_TRUE(snooze);
    QQuickItem* barrier = findItem(window.contentItem(), u"dialogBarrier"_s);
    QQuickItem* veil = findItem(root.get(), u"frameVeil"_s);
    ASSERT_TRUE(barrier && veil);
    const QColor dim = veil->property("color").value<QColor>();
    EXPECT_EQ(barrier->property("color").value<QColor>().alpha(), 0);
    shown->session()->signOut();
    ASSERT_TRUE(waitUntil([this] { return current() == u"loginView"_s; }));
    ASSERT_TRUE(snooze->isVisible()) << "the notice stays open over the sign-in view";
    EXPECT_EQ(barrier->property("color").value<QColor>(), dim);
}

TEST_F(ShellViewTest, TheSignInViewsFloatingSupportButtonAsksTheShellForTheChat)
{
    load(760, 620);
    ASSERT_TRUE(waitUntil([this] { return current() == u"loginView"_s; }));
    QSignalSpy asked(root.get(), SIGNAL(supportRequested()));
    // It sits 18 from the right and the bottom.
    QQuickItem* floating = findItem(root.get(), u"floatingSupport"_s);
    ASSERT_TRUE(floating);
    const QPointF corner = floating->mapToItem(root.get(), QPointF(floating->width(), floating->height()));
    EXPECT_EQ(corner, QPointF(760 - 18, 620 - 18));
    click("floatingSupport");
    EXPECT_EQ(asked.size(), 1);
}

TEST_F(ShellViewTest, TheSidebarShowsTheSignedInAddressAndItsSupportEntryAsksTheShellForTheChat)
{
    answerAccount("acc@b.c");
    storeSession(3600);
    load();
    ASSERT_TRUE(waitUntil([this] { return current() == u"frame"_s; }));
    QSignalSpy asked(root.get(), SIGNAL(supportRequested()));
    QQuickItem* address = findItem(root.get(), u"accountEmail"_s);
    ASSERT_TRUE(address);
    EXPECT_TRUE(waitUntil([&] { return address->property("text").toString() == u"acc@b.c"_s; }));
    EXPECT_TRUE(findItem(root.get(), u"accountBox"_s)->isVisible());
    click("sidebarSupport");
    EXPECT_EQ(asked.size(), 1);
    EXPECT_EQ(page(), u"homePage"_s);
}

TEST_F(ShellViewTest, TheNewestNoticeOpensOverTheFrameAndCanBeHiddenForToday)
{
    QQuickItem* snooze = openWithNotice();
    ASSERT_TRUE(snooze);
    EXPECT_EQ(current(), u"frame"_s);
    EXPECT_TRUE(shown->announcements()->announcementShowing());
    QQuickItem* title = findItem(window.contentItem(), u"noticeTitle"_s);
    ASSERT_TRUE(title);
    EXPECT_EQ(title->property("text").toString(), u"维护"_s);
    const QPointF centre = snooze->mapToScene(QPointF(snooze->width() / 2, snooze->height() / 2));
    QTest::mouseClick(&window, Qt::LeftButton, {}, centre.toPoint());
    ASSERT_TRUE(waitUntil([&] { return !shown->announcements()->announcementShowing(); }));
    EXPECT_EQ(prefs->getString(u"tovra_announcement_suppress_n1"_s),
              QDateTime::fromMSecsSinceEpoch(nowMs).date().toString(u"yyyy-MM-dd"_s));
    EXPECT_TRUE(waitUntil([&] { return findItem(window.contentItem(), u"noticeSnooze"_s) == nullptr; }));
}

TEST_F(ShellViewTest, WithoutServicesTheShellStaysOnItsBootView)
{
    provideSingleton(engine, locale);
    provideShellTheme(engine);
    engine.addImportPath(u"qrc:/"_s);
    QQmlComponent component(&engine);
    component.setData("import Tovra.Pages\nTovraShell {}", QUrl(u"inline.qml"_s));
    root.reset(qobject_cast<QQuickItem*>(component.create()));
    ASSERT_TRUE(root) << component.errorString().toStdString();
    EXPECT_EQ(current(), u"bootView"_s);
}

} // namespace
