/*
 * Runs the QML title bar in a real window and checks that mouse and keyboard input reach the
 * window state, the controls object and the recorded native calls. The fixture turns on
 * minimise-on-exit, builds the controls, then creates the header from inline QML with those
 * controls and puts it in the window. Tests find buttons by object name, send input in window
 * coordinates and poll with waitUntil, since window changes may arrive later.
 */
#include "views/window_header_controls.h"
#include "window_fixture.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QGuiApplication>
#include <QStyleHints>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

#include <gtest/gtest.h>

// Refers to the plugin class so that a static link keeps it; without this the import of
// Tovra.Views could not resolve.
Q_IMPORT_QML_PLUGIN(Tovra_ViewsPlugin)

namespace tovra::test {
namespace {

class WindowHeaderTest : public WindowFixture {
protected:
    void SetUp() override
    {
        WindowFixture::SetUp();
        container->update(appSettingProvider(), [](AppSettingProps p) {
            p.minimizeOnExit = true;
            return p;
        });
        initShown();
        controls = std::make_unique<WindowHeaderControls>(*container, &window, &ext);
        // The module's QML files are resources under its own prefix.
        engine.addImportPath(u"qrc:/"_s);
        QQmlComponent component(&engine);
        component.setData("import QtQuick\nimport Tovra.Views\nWindowHeader {}",
                          QUrl(u"qrc:/window_header_test.qml"_s));
        ASSERT_TRUE(component.isReady()) << component.errorString().toStdString();
        // Passing controls as an initial property sets it before creation completes, so bindings
        // don't first run against a null object. A root that isn't a QQuickItem gives null and
        // stops at the assertion below.
        header.reset(qobject_cast<QQuickItem*>(
            component.createWithInitialProperties({{u"controls"_s, QVariant::fromValue(controls.get())}})));
        ASSERT_TRUE(header) << component.errorString().toStdString();
        // This sets only the visual parent; the unique_ptr still owns and deletes the header.
        header->setParentItem(window.contentItem());
        ASSERT_TRUE(waitUntil([&] { return window.isExposed(); }));
    }
    void TearDown() override
    {
        // The header goes first because it uses controls, and controls go before the base teardown
        // because they were built on the fixture's window and container.
        header.reset();
        controls.reset();
        WindowFixture::TearDown();
    }
    // The buttons are items of the header's item tree, not its QObject children.
    static QQuickItem* findItem(QQuickItem* item, const QString& name)
    {
        if (item->objectName() == name)
            return item;
        for (QQuickItem* child : item->childItems())
            if (QQuickItem* found = findItem(child, name))
                return found;
        return nullptr;
    }
    QString maximizeIcon() const
    {
        auto* button = findItem(header.get(), u"maximizeButton"_s);
        return button ? button->property("icon").toString() : QString();
    }
    QPoint centreOf(const char* name) const
    {
        auto* button = findItem(header.get(), QString::fromLatin1(name));
        // A 40 by 40 button at scene x 100, y 0 gives (120, 20). A missing button gives (0, 0), so
        // the click misses and the test fails at a later check.
        return button ? button->mapToScene(QPointF(button->width() / 2, button->height() / 2)).toPoint() : QPoint();
    }

    QQmlEngine engine;
    std::unique_ptr<WindowHeaderControls> controls;
    std::unique_ptr<QQuickItem> header;
};

TEST_F(WindowHeaderTest, DoubleClickOnAMaximisedTitleBarRestoresWithRoundCorners)
{
    EXPECT_EQ(header->height(), 40);
    window.showMaximized();
    ASSERT_TRUE(waitUntil([&] { return controls->maximized(); }));
    EXPECT_EQ(maximizeIcon(), u"filter_none"_s);

    QTest::mouseDClick(&window, Qt::LeftButton, {}, QPoint(20, 20));
    ASSERT_TRUE(waitUntil([&] { return !native.calls.isEmpty(); }));
    EXPECT_FALSE(window.windowStates() & Qt::WindowMaximized);
    EXPECT_FALSE(controls->maximized());
    EXPECT_EQ(maximizeIcon(), u"crop_square"_s);
    // Exactly one call also shows that showMaximized() above recorded none.
    ASSERT_EQ(native.calls.size(), 1);
    EXPECT_EQ(native.calls[0].method, u"setWindowCornerPreference"_s);
    EXPECT_EQ(native.calls[0].arguments.toMap(), (QVariantMap{{u"round"_s, true}}));

    // The button maximises again, with square corners (past the double-click time).
    QTest::qWait(QGuiApplication::styleHints()->mouseDoubleClickInterval() + 50);
    QTest::mouseClick(&window, Qt::LeftButton, {}, centreOf("maximizeButton"));
    ASSERT_TRUE(waitUntil([&] { return native.calls.size() == 2; }));
    EXPECT_TRUE(controls->maximized());
    EXPECT_EQ(native.calls[1].arguments.toMap(), (QVariantMap{{u"round"_s, false}}));
}

TEST_F(WindowHeaderTest, TheCloseButtonAndCtrlWHideToTheTrayWithMinimizeOnExit)
{
    QTest::mouseClick(&window, Qt::LeftButton, {}, centreOf("closeButton"));
    ASSERT_TRUE(waitUntil([&] { return !window.isVisible(); }));

    runTask(main->show());
    ASSERT_TRUE(waitUntil([&] { return window.isExposed(); }));
    window.requestActivate();
    QTest::keyClick(&window, Qt::Key_W, Qt::ControlModifier);
    EXPECT_TRUE(waitUntil([&] { return !window.isVisible(); }));
}

TEST_F(WindowHeaderTest, TheMinimiseButtonMinimises)
{
    QTest::mouseClick(&window, Qt::LeftButton, {}, centreOf("minimizeButton"));
    EXPECT_TRUE(waitUntil([&] { return bool(window.windowStates() & Qt::WindowMinimized); }));
}

// The keys reach the title bar's buttons in their order, and Space presses
// the one they are on.
TEST_F(WindowHeaderTest, TabReachesEachButtonAndSpacePressesIt)
{
    window.requestActivate();
    QStringList reached;
    for (int step = 0; step < 3; ++step) {
        QTest::keyClick(&window, Qt::Key_Tab);
        QQuickItem* focused = window.activeFocusItem();
        // No focus adds an empty string, so the list keeps one entry per Tab and a mismatch shows
        // which step failed.
        reached += focused ? focused->objectName() : QString();
    }
    EXPECT_EQ(reached, (QStringList{u"minimizeButton"_s, u"maximizeButton"_s, u"closeButton"_s}));
    // Steps back from closeButton, so that Space maximises the window instead of closing it.
    QTest::keyClick(&window, Qt::Key_Backtab);
    ASSERT_EQ(window.activeFocusItem()->objectName(), u"maximizeButton"_s);
    QTest::keyClick(&window, Qt::Key_Space);
    EXPECT_TRUE(waitUntil([&] { return controls->maximized(); }));
}

} // namespace
} // namespace tovra::test
