// The shell's view offscreen: which of boot view, sign-in view and frame it
// shows as its state moves, the frame's layout by width, and the pages the
// sidebar and the pages' own requests lead to.
#include "pages/common/shell_theme_provided.h"
#include "shell_view_fixture.h"

#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using namespace tovra;
using namespace tovra::pages::account;
using namespace tovra::test;
using namespace Qt::StringLiterals;
using tovra::fake::FakeAnswer;

namespace {

using ShellViewTest = ShellViewFixture;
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
    gateway(0).setData("/client/notices", R"({"notices":[{"id":"n1","title":"维护","content":"今晚维护"}]})");
    answerAccount();
    storeSession(3600);
    load();
    QQuickItem* snooze = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        snooze = findItem(window.contentItem(), u"noticeSnooze"_s);
        return snooze && snooze->isVisible() && snooze->window();
    }));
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
