#pragma once
// The client as a user of the demo has it: one run in this process, in the
// home the demo's stand-ins were started for (tests/user_paths/in_demo.sh),
// on a real X server, and a pair of hands that act on the window only as a
// user can: a mouse click at the centre of a control that is shown, enabled,
// at rest, uncovered and scrolled into view, the wheel to scroll, and keys typed into
// the control that has the focus. What the tests check they read from the
// window's items and from the stand-ins' records; they call no method of the
// client's.
#include "support/wait_until.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QPointF>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class QQuickItem;
class QQuickWindow;

namespace tovra {
class ClientRun;
class ScopedAppPath;
} // namespace tovra

namespace tovra::test {

using namespace std::chrono_literals;

class DemoUser {
public:
    DemoUser();
    ~DemoUser();
    DemoUser(const DemoUser&) = delete;
    DemoUser& operator=(const DemoUser&) = delete;

    // Whether the test runs in the demo (in_demo.sh set it up); the tests
    // skip otherwise.
    static bool inDemo();
    static bool demoHelperRuns();

    // Starts the client and waits for its attach and its active window.
    // Gives why it could not, or an empty text.
    QString start();
    ClientRun& run() { return *run_; }
    QQuickWindow* window() const;

    // The shown items of the window named `name`, the dialogs over it
    // included, in the visual tree's order; only those whose "text" is
    // `text` when one is given.
    QList<QQuickItem*> shownItems(const QString& name, const QString& text = {}) const;
    QQuickItem* shown(const QString& name, const QString& text = {}) const;
    // Waits until one is shown.
    QQuickItem* waitShown(const QString& name, std::chrono::milliseconds limit = hangGuard, const QString& text = {});
    bool waitGone(const QString& name, std::chrono::milliseconds limit = hangGuard);
    QString textOf(const QString& name, const char* property = "text") const;

    // Scrolls the item into its view with the wheel, waits until it is
    // enabled, at rest and nothing over it would take the press (a popup or
    // a scrim still coming or going), and clicks its centre (or its `field`,
    // for an input). False, with the reason in lastFailure(), when it could
    // not, or when another item held the press.
    bool click(QQuickItem* item);
    bool click(const QString& name, const QString& text = {}, std::chrono::milliseconds limit = hangGuard);
    // Clicks the input and types `text` into it.
    bool typeInto(const QString& name, const QString& text);
    // Keys to the focused control, printable ASCII.
    void typeKeys(const QString& text);
    const QString& lastFailure() const { return failure_; }

    // Signs in with the demo's account through the sign-in view, and closes
    // the service's notice the demo shows after it.
    bool signIn(const QString& email = QStringLiteral("demo@tovra.test"),
                const QString& password = QStringLiteral("demo1234"));

    // The text of the shown item `name` that lies inside the shown item
    // `container`, or an empty text.
    QString textInside(const QString& container, const QString& name) const;
    // What the home card's node row names (its value), or an empty text.
    QString shownNode() const;
    // Waits until the node row names a node of the demo's profile (or its
    // automatic choice): until then the row opens the node recovery, not
    // the picker.
    bool waitNodesShown();

    // Clicks the home page's connect button and waits until it shows the
    // connection made.
    bool connect();

    // The toasts shown so far, in order (each text once per showing).
    const QStringList& toasts() const { return toasts_; }
    bool waitToast(const QString& text, std::chrono::milliseconds limit = hangGuard);

    // Every request the stand-in core received so far, as JSON lines.
    QList<QByteArray> coreRequests() const;
    // The "data" of each recorded request of the method, parsed when it is a
    // JSON text, in order.
    QList<QByteArray> coreRequestsOf(const char* method) const;
    // The documents sent with "setupConfig", in order.
    QStringList setupDocuments() const;

private:
    bool atRest(QQuickItem* item);
    bool scrollIntoView(QQuickItem* item);
    void watchToasts();

    std::unique_ptr<ScopedAppPath> paths_;
    std::unique_ptr<ClientRun> run_;
    QString failure_;
    QStringList toasts_;
    QStringList seenToastIds_;
    // The run's one automatic notice has been waited for.
    bool noticeSeen_ = false;
};

// A path's fixture: the client started in the demo, or the test skipped
// outside it.
class DemoPathTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!DemoUser::inDemo())
            GTEST_SKIP() << "runs in the demo (ctest's user_path_* entries)";
        const QString why = user.start();
        ASSERT_TRUE(why.isEmpty()) << why.toStdString();
    }

    DemoUser user;
};

} // namespace tovra::test
