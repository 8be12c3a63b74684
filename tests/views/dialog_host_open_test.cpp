// The host opening a QML dialog component by its address and waiting on it:
// the answer it finishes with, none for a dismissal, a dialog that cannot be
// made, a limit that passes, or a host that goes while it is open.
#include "quick_scene.h"
#include "views/dialog_host.h"

#include <QQmlContext>
#include <QQmlExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

using namespace tovra;
using namespace tovra::test;
using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// A dialog as the pages' dialogs are: open(), finish(value), finished(var).
const QByteArray dialogQml = R"(
import QtQuick
Item {
    objectName: "probeDialog"
    property string greeting
    property bool opened: false
    signal finished(var result)
    function open() { opened = true }
    function close() { finished(undefined) }
    function finish(value) { finished(value) }
}
)";

// Writes the probe dialog to a real file, because the host opens dialogs by address, and gives the
// host the scene's root as the place to show them. A test opens the probe through show(), then
// acts on `made` and reads the answer.
class DialogHostOpenTest : public QuickScene {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        QFile file(dir.filePath(u"ProbeDialog.qml"_s));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(dialogQml);
        // Closing flushes the buffered text; otherwise the engine could read an empty or partial
        // file when the dialog is opened.
        file.close();
        url = QUrl::fromLocalFile(file.fileName());
        loadScene("import QtQuick\nItem {}", 400, 300);
        host = std::make_unique<DialogHost>();
        host->setDialogParent(root.get());
    }

    // Opens the probe; `answer` gets what the wait ended with.
    QCoro::Task<void> show(std::optional<std::optional<QVariant>>* answer, std::chrono::milliseconds limit = 60s)
    {
        // The callback stores the dialog as soon as the host has made it. Tests use `made` right
        // after show() returns, so opening must get this far without a turn of the event loop.
        auto opening = host->open(url, {{u"greeting"_s, u"hello"_s}}, limit, [this](QObject* d) { made = d; });
        *answer = co_await std::move(opening);
    }

    QTemporaryDir dir;
    QUrl url;
    // Held by pointer so that a test can destroy the host while a dialog is open.
    std::unique_ptr<DialogHost> host;
    // Turns null when the dialog is destroyed, which is how the tests see that it is gone.
    QPointer<QObject> made;
};

TEST_F(DialogHostOpenTest, TheDialogsAnswerEndsTheWait)
{
    struct Case {
        const char* name;
        QString finishWith; // JavaScript run on the dialog
        std::optional<QVariant> expected;
    };
    const QList<Case> cases = {
        {"a value", u"finish(true)"_s, QVariant(true)},
        {"an object", u"finish({oldPassword: 'a', newPassword: 'b'})"_s,
         QVariant(QVariantMap{{u"oldPassword"_s, u"a"_s}, {u"newPassword"_s, u"b"_s}})},
        {"a dismissal", u"close()"_s, std::nullopt},
    };
    // One host serves the cases in turn, so each must leave the opened count at 0 for the next to
    // find 1.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::optional<std::optional<QVariant>> answer;
        auto task = show(&answer);
        ASSERT_TRUE(made);
        EXPECT_EQ(made->property("greeting").toString(), u"hello"_s);
        EXPECT_TRUE(made->property("opened").toBool());
        EXPECT_EQ(made->parent(), root.get());
        EXPECT_EQ(host->openedCount(), 1);
        // The outer optional is still empty: the dialog is open and the wait goes on.
        EXPECT_FALSE(answer);
        // Runs in the dialog's own QML context, so the bare `finish` and `close` resolve to its
        // functions.
        QQmlExpression(qmlContext(made), made, c.finishWith).evaluate();
        ASSERT_TRUE(QTest::qWaitFor([&] { return answer.has_value(); }, 5000));
        // A dismissal emits undefined, and this has to arrive as an empty inner optional, not as
        // an optional holding an invalid QVariant.
        EXPECT_EQ(*answer, c.expected);
        EXPECT_EQ(host->openedCount(), 0);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !made; }, 5000)) << "destroyed once closed";
    }
}

TEST_F(DialogHostOpenTest, ALimitThatPassesClosesTheDialogWithNoAnswer)
{
    std::optional<std::optional<QVariant>> answer;
    // Nothing finishes the dialog here, so the 50 ms limit is what ends the wait; the 5000 ms
    // below merely bounds the test.
    auto task = show(&answer, 50ms);
    ASSERT_TRUE(made);
    ASSERT_TRUE(QTest::qWaitFor([&] { return answer.has_value(); }, 5000));
    // Looks at the inner optional, as the wait before it has shown the outer one to be filled:
    // ended, but without an answer.
    EXPECT_FALSE(*answer);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !made; }, 5000));
    EXPECT_EQ(host->openedCount(), 0);
}

TEST_F(DialogHostOpenTest, AHostThatGoesEndsTheWaitAndTheDialog)
{
    std::optional<std::optional<QVariant>> answer;
    auto task = show(&answer);
    ASSERT_TRUE(made);
    host.reset();
    ASSERT_TRUE(QTest::qWaitFor([&] { return answer.has_value(); }, 5000));
    EXPECT_FALSE(*answer);
    // No wait is needed here, unlike after a normal close. The dialog is a child of the scene's
    // root, which lives on, so the host has to take it down itself.
    EXPECT_FALSE(made);
}

TEST_F(DialogHostOpenTest, ClosingTheOpenedDialogsEndsEachWaitWithNone)
{
    std::optional<std::optional<QVariant>> first;
    std::optional<std::optional<QVariant>> second;
    auto one = show(&first);
    // The second show() overwrites `made`, so the first dialog's pointer is kept aside to follow
    // both.
    QPointer<QObject> firstMade = made;
    auto two = show(&second);
    ASSERT_TRUE(firstMade && made);
    EXPECT_EQ(host->openedCount(), 2);
    host->closeOpened();
    ASSERT_TRUE(QTest::qWaitFor([&] { return first && second; }, 5000));
    EXPECT_FALSE(*first);
    EXPECT_FALSE(*second);
    EXPECT_EQ(host->openedCount(), 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !firstMade && !made; }, 5000));
}

TEST_F(DialogHostOpenTest, ADialogThatCannotBeMadeAnswersNone)
{
    url = QUrl::fromLocalFile(dir.filePath(u"Missing.qml"_s));
    std::optional<std::optional<QVariant>> answer;
    auto missing = show(&answer);
    // Checked without letting the event loop run: a dialog that cannot be loaded must end the wait
    // within the call, not when the 60 s limit passes.
    ASSERT_TRUE(answer);
    EXPECT_FALSE(*answer);

    host->setDialogParent(nullptr);
    // Clears the answer of the first half, which would otherwise satisfy the assertion below on
    // its own. The file is a valid one again, so the missing parent is the sole reason to fail.
    answer.reset();
    url = QUrl::fromLocalFile(dir.filePath(u"ProbeDialog.qml"_s));
    auto nowhere = show(&answer);
    ASSERT_TRUE(answer) << "no window to show it in";
    EXPECT_FALSE(*answer);
    EXPECT_FALSE(made);
}

TEST_F(DialogHostOpenTest, OnlyAPresenterHostMadeInQmlPresents)
{
    // The presenter found at the start is remembered, as it need not be null, and a quiet host
    // must leave it as it was.
    platform::DialogPresenter* before = globalState().dialogPresenter();
    QQmlComponent quiet(&engine);
    quiet.setData("import Tovra.Views\nDialogHost { presenter: false }", QUrl(u"qrc:/quiet.qml"_s));
    // This local hides the fixture's `made` and owns the host created from QML.
    std::unique_ptr<QObject> made(quiet.create());
    ASSERT_TRUE(made) << quiet.errorString().toStdString();
    EXPECT_EQ(globalState().dialogPresenter(), before);

    QQmlComponent presenting(&engine);
    presenting.setData("import Tovra.Views\nDialogHost {}", QUrl(u"qrc:/presenting.qml"_s));
    std::unique_ptr<QObject> shown(presenting.create());
    ASSERT_TRUE(shown) << presenting.errorString().toStdString();
    // Without the property set, a host registers itself. `shown` is still alive here, so the
    // comparison is with a living object.
    EXPECT_EQ(globalState().dialogPresenter(), qobject_cast<DialogHost*>(shown.get()));
}

} // namespace
