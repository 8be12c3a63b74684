// Every way of drawing the signed-in window uses is met before the user
// needs it: under the sign-in view, while the render warm-up runs. A way
// met for the first time later (a new glow, a faded or smoothed layer)
// compiles on the render thread while the window waits, a stall in the
// user's first seconds; here it is counted, through the demo's whole path
// on a real X server: the sign-in, the service's notice, home and its node
// picker, every page, a shell dialog and a page's dialog, a toast, the
// connection and its pulse.
#include "support/draw_states.h"
#include "user_paths/demo_user.h"

#include "support/wait_until.h"

#include <QQuickItem>
#include <QQuickWindow>

#include <gtest/gtest.h>

#include <memory>
#include <utility>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace tovra::test {
namespace {

class FirstDrawsPathTest : public DemoPathTest {
protected:
    void TearDown() override { states.reset(); }

    // Lets the window draw what the last input started to its end.
    static void settle()
    {
        waitUntil([] { return false; }, 700ms);
    }

    std::unique_ptr<DrawStates> states;
};

TEST_F(FirstDrawsPathTest, NoWayOfDrawingIsMetAfterTheSignInView)
{
    ASSERT_TRUE(user.waitShown(u"loginCard"_s));
    states = std::make_unique<DrawStates>(user.window());
    if (!states->runsShaders())
        GTEST_SKIP() << "the scene graph draws without shaders: nothing is compiled";
    auto* warmUp = user.window()->findChild<QQuickItem*>(u"renderWarmUp"_s);
    ASSERT_NE(warmUp, nullptr);
    ASSERT_TRUE(waitUntil([&] { return warmUp->property("done").toBool(); }, hangGuard))
        << "the warm-up stopped at step " << warmUp->property("step").toInt();
    settle();
    ASSERT_GT(states->seen(), 0) << "no pipeline was counted: the probe reads nothing";

    states->step(u"the sign-in"_s);
    ASSERT_TRUE(user.signIn()) << user.lastFailure().toStdString();
    ASSERT_TRUE(user.waitShown(u"nodeRow"_s));
    // The row opens the picker once it names a node.
    ASSERT_TRUE(user.waitNodesShown()) << user.lastFailure().toStdString();
    settle();

    const std::pair<QString, QString> pages[]{{u"sidebarPage1"_s, u"storePage"_s},
                                              {u"sidebarPage2"_s, u"accountPage"_s},
                                              {u"sidebarPage3"_s, u"settingsPage"_s}};
    for (const auto& [entry, page] : pages) {
        states->step(page);
        ASSERT_TRUE(user.click(entry)) << user.lastFailure().toStdString();
        ASSERT_TRUE(user.waitShown(page));
        settle();
    }

    // What opens over a page (the sidebar's entry of that page) and is
    // closed again: the node picker, a shell dialog, a page's own dialog.
    struct Opened {
        QString step, page, open, shown, close;
    };
    const Opened opened[]{
        {u"the node picker"_s, u"sidebarPage0"_s, u"nodeRow"_s, u"nodeList"_s, u"pickerBack"_s},
        {u"a shell dialog"_s, u"sidebarPage3"_s, u"changePassword"_s, u"cancelChange"_s, u"cancelChange"_s},
        {u"a page's dialog"_s, u"sidebarPage3"_s, u"signOut"_s, u"logoutCancel"_s, u"logoutCancel"_s},
    };
    for (const Opened& o : opened) {
        states->step(o.step);
        if (!user.shown(o.open)) {
            ASSERT_TRUE(user.click(o.page)) << user.lastFailure().toStdString();
        }
        ASSERT_TRUE(user.click(o.open)) << o.step.toStdString() << ": " << user.lastFailure().toStdString();
        ASSERT_TRUE(user.waitShown(o.shown)) << o.step.toStdString() << ": no " << o.shown.toStdString();
        settle();
        ASSERT_TRUE(user.click(o.close)) << user.lastFailure().toStdString();
        ASSERT_TRUE(user.waitGone(o.shown));
        settle();
    }

    states->step(u"a toast"_s);
    ASSERT_TRUE(user.click(u"customRules"_s)) << user.lastFailure().toStdString();
    ASSERT_TRUE(user.waitShown(u"ruleList"_s));
    ASSERT_TRUE(user.typeInto(u"contentField"_s, u"draws.example"_s)) << user.lastFailure().toStdString();
    ASSERT_TRUE(user.click(u"addRule"_s)) << user.lastFailure().toStdString();
    EXPECT_TRUE(user.waitToast(u"规则已添加"_s)) << user.toasts().join(u" | "_s).toStdString();
    settle();

    states->step(u"the connection's pulse"_s);
    ASSERT_TRUE(user.click(u"sidebarPage0"_s)) << user.lastFailure().toStdString();
    ASSERT_TRUE(user.waitShown(u"homePage"_s));
    ASSERT_TRUE(user.connect()) << user.lastFailure().toStdString();
    // A few of the pulse's steps.
    waitUntil([] { return false; }, 1500ms);

    const QStringList met = states->met();
    EXPECT_TRUE(met.isEmpty()) << met.size() << " ways of drawing met after the sign-in view:\n"
                               << met.join(u'\n').toStdString();
}

} // namespace
} // namespace tovra::test
