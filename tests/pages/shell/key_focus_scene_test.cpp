// The keyboard through the whole shell offscreen: every Tab stop of each page
// shows the window's ring around something the user sees, in view; the pages
// themselves are reached by Tab; a press takes the ring away; Enter on a
// focused button presses it.
#include "pages/common/key_focus_ring.h"
#include "shell_view_fixture.h"

#include <QTest>

#include <gtest/gtest.h>

using namespace tovra;
using namespace tovra::pages::account;
using namespace tovra::test;
using namespace Qt::StringLiterals;
using tovra::fake::FakeAnswer;

namespace {

struct KeyFocusTest : ShellViewFixture {
    void showFrame(int width = 760, int height = 620)
    {
        gateway(0).setData("/client/account",
                           R"({"email":"acc@b.c","transferEnable":100,"planName":"季卡","expiredAt":4102444800})");
        gateway(0).setData("/client/store/plans",
                           R"({"plans":[{"id":7,"name":"Pro","monthPrice":1500},)"
                           R"({"id":8,"name":"Max","monthPrice":2500},{"id":9,"name":"Year","yearPrice":9900}]})");
        storeSession(3600);
        load(width, height);
        ASSERT_TRUE(waitUntil([this] { return current() == u"frame"_s; }));
    }
    // Waits for the page shown to be this one alone (the one before it has
    // faded out).
    bool onlyPage(const QString& name)
    {
        return waitUntil([&] {
            int found = 0;
            for (const char* each : {"homePage", "storePage", "accountPage", "settingsPage"})
                found += findItem(root.get(), QString::fromLatin1(each)) != nullptr;
            return found == 1 && page() == name;
        });
    }
    void tab(bool forward = true) { QTest::keyClick(&window, forward ? Qt::Key_Tab : Qt::Key_Backtab); }

    // Tabs through the window until the stops come round again (or `most`
    // were taken), checking at each that the ring shows around what has the
    // keys and that it lies in view. Gives the names of the stops.
    QStringList walk(int most = 90, bool forward = true)
    {
        QStringList names;
        QList<QQuickItem*> stops;
        for (int step = 0; step < most; ++step) {
            tab(forward);
            QQuickItem* ringed = nullptr;
            const bool shows = waitUntil([&] { return (ringed = ringedItem(window)) != nullptr; });
            QQuickItem* focused = window.activeFocusItem();
            EXPECT_TRUE(shows) << "no ring after Tab " << step << " on " << itemName(focused).toStdString()
                               << " after " << names.join(u", "_s).toStdString();
            if (!shows)
                return names;
            // What the list or page moved to bring it into view has settled.
            EXPECT_TRUE(waitUntil([&] { return inView(ringed); }))
                << itemName(ringed).toStdString() << " out of view after " << names.join(u", "_s).toStdString();
            if (!stops.isEmpty() && ringed == stops.first())
                break;
            stops.append(ringed);
            names.append(itemName(ringed));
        }
        return names;
    }
};

// A table of the pages and the stops each must offer, the ways to every page
// among them; every stop on the way shows the ring around what the user
// sees, in view, whichever way Tab runs.
TEST_F(KeyFocusTest, EveryTabStopOfEachPageShowsTheRingAroundWhatIsInView)
{
    showFrame();
    const QStringList everywhere{u"sidebarPage0"_s, u"sidebarPage1"_s, u"sidebarPage2"_s, u"sidebarPage3"_s,
                                 u"sidebarSupport"_s};
    struct PageStops {
        const char* entry;
        const char* page;
        QStringList stops;
    };
    const PageStops pages[] = {
        {"sidebarPage0", "homePage", {u"connectButton"_s, u"modeRule"_s, u"modeGlobal"_s, u"tunTile"_s, u"chainTile"_s}},
        {"sidebarPage1", "storePage", {}},
        {"sidebarPage2", "accountPage", {}},
        {"sidebarPage3", "settingsPage", {u"signOut"_s}},
    };
    for (const PageStops& row : pages) {
        SCOPED_TRACE(row.page);
        click(row.entry);
        ASSERT_TRUE(onlyPage(QString::fromLatin1(row.page)));
        EXPECT_EQ(ringedItem(window), nullptr) << "a press shows no ring";
        // The page has what it shows once its data came.
        for (const QString& name : row.stops)
            ASSERT_TRUE(waitUntil([&] {
                QQuickItem* stop = findItem(root.get(), name);
                return stop && pages::brand::KeyFocus::seen(stop);
            })) << name.toStdString();
        const QStringList names = walk();
        for (const QString& name : everywhere + row.stops)
            EXPECT_TRUE(names.contains(name)) << name.toStdString() << " never reached: " << names.join(u", "_s).toStdString();
        // Backwards the same stops (a notice that came meanwhile may add one).
        const QStringList back = walk(90, false);
        for (const QString& name : names)
            EXPECT_TRUE(back.contains(name)) << name.toStdString() << " not reached backwards: "
                                             << back.join(u", "_s).toStdString();
    }
}

// Where the ring showed, a press takes it away, also a press on the control
// that has the keys; the next Tab shows it again.
TEST_F(KeyFocusTest, APressTakesTheRingAwayAndTabBringsItBack)
{
    showFrame();
    QQuickItem* ringed = nullptr;
    for (int step = 0; step < 40 && itemName(ringed) != u"sidebarPage1"_s; ++step) {
        tab();
        ASSERT_TRUE(waitUntil([&] { return (ringed = ringedItem(window)) != nullptr; }));
    }
    ASSERT_EQ(itemName(ringed), u"sidebarPage1"_s);
    clickItem(ringed);
    ASSERT_TRUE(waitUntil([this] { return page() == u"storePage"_s; }));
    EXPECT_EQ(ringedItem(window), nullptr);
    tab();
    EXPECT_TRUE(waitUntil([&] { return ringedItem(window) != nullptr; }));
    click("sidebarPage3");
    ASSERT_TRUE(waitUntil([this] { return page() == u"settingsPage"_s; }));
    EXPECT_EQ(ringedItem(window), nullptr);
}

// Enter on a focused control does what Space does: the sidebar's entries
// change the page, and on the sign-in view 登录 signs in.
TEST_F(KeyFocusTest, EnterPressesTheFocusedControlAsSpaceDoes)
{
    showFrame();
    for (const auto& [key, entry, page] : {std::tuple{Qt::Key_Return, u"sidebarPage3"_s, u"settingsPage"_s},
                                           std::tuple{Qt::Key_Space, u"sidebarPage1"_s, u"storePage"_s},
                                           std::tuple{Qt::Key_Enter, u"sidebarPage0"_s, u"homePage"_s}}) {
        SCOPED_TRACE(entry.toStdString());
        QQuickItem* ringed = nullptr;
        for (int step = 0; step < 120 && itemName(ringed) != entry; ++step) {
            tab();
            ASSERT_TRUE(waitUntil([&] { return (ringed = ringedItem(window)) != nullptr; }));
        }
        ASSERT_EQ(itemName(ringed), entry);
        QTest::keyClick(&window, key);
        EXPECT_TRUE(onlyPage(page));
    }
}

// On the sign-in view, Enter on 登录 (reached by Tab from the password)
// signs in, as a click does.
TEST_F(KeyFocusTest, EnterOnTheSignInButtonSignsIn)
{
    gateway(0).setOperationAnswer(
        "/client/auth/login",
        FakeAnswer::with(200, R"({"ok":true,"data":)" + sessionAnswer("A-new", nowSeconds + 7200, "R-new") + "}"));
    answerAccount();
    load();
    ASSERT_TRUE(waitUntil([this] { return current() == u"loginView"_s; }));
    for (const auto& [name, text] : {std::pair{"email", u"me@b.c"_s}, std::pair{"password", u"secret 12"_s}}) {
        QQuickItem* field = findItem(windowItem(QString::fromLatin1(name)), u"inputField"_s);
        ASSERT_TRUE(field);
        clickItem(field);
        ASSERT_TRUE(waitUntil([field] { return field->hasActiveFocus(); }));
        type(text);
    }
    tab();
    ASSERT_TRUE(waitUntil([this] { return itemName(ringedItem(window)) == u"login"_s; }))
        << itemName(window.activeFocusItem()).toStdString();
    EXPECT_EQ(gateway(0).count("/client/auth/login"), 0);
    QTest::keyClick(&window, Qt::Key_Return);
    EXPECT_TRUE(waitUntil([this] { return gateway(0).count("/client/auth/login") == 1; }));
    EXPECT_TRUE(waitUntil([this] { return current() == u"frame"_s; }));
}

} // namespace
