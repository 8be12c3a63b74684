// The start-up error screen: its texts and what "Copy Details" copies.
#include "app_view/init_error_details.h"
#include "providers/global_state.h"

#include <QClipboard>
#include <QColor>
#include <QFont>
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <stdexcept>

using namespace tovra;
using namespace Qt::StringLiterals;

namespace {

// Derives from both bases so that the message comes from what() and the trace from TracedError,
// which is where InitErrorDetails::of looks for one.
class TracedFailure : public std::runtime_error, public TracedError {
public:
    TracedFailure() : std::runtime_error("script failed") {}
    QString stackTrace() const override { return u"at line 3\nat line 9"_s; }
};

// The contrast ratio of two opaque colours (1 to 21).
double contrast(const QColor& a, const QColor& b)
{
    auto luminance = [](const QColor& c) {
        // Turns an sRGB channel from 0 to 1 into linear light, as the WCAG formula asks, before
        // the three are weighted into a luminance.
        auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
        return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
    };
    const double la = luminance(a), lb = luminance(b);
    // The lighter colour goes on top, so the order of the arguments does not matter. White on
    // black gives (1 + 0.05) / (0 + 0.05) = 21.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The engine owns the window and the window reads from details, so the caller has to keep details
// alive longer than the engine. The tests do so by declaring details first.
std::unique_ptr<QQmlApplicationEngine> loadScreen(InitErrorDetails& details)
{
    auto engine = std::make_unique<QQmlApplicationEngine>();
    // Must come before load(), because initial properties are given to the root object while it is
    // being created.
    engine->setInitialProperties({{u"details"_s, QVariant::fromValue<QObject*>(&details)}});
    engine->load(QUrl(u"qrc:/tovra/app/InitErrorScreen.qml"_s));
    return engine;
}

} // namespace

// A thrown error carries a trace only if it is also a TracedError; for a plain runtime_error the
// message is kept and the trace is empty. The caller owns the returned details.
TEST(InitErrorDetailsTest, TakesTheErrorsOwnTraceElseNone)
{
    std::unique_ptr<InitErrorDetails> traced(InitErrorDetails::of(std::make_exception_ptr(TracedFailure())));
    EXPECT_EQ(traced->error(), u"script failed"_s);
    EXPECT_EQ(traced->stackTrace(), u"at line 3\nat line 9"_s);
    std::unique_ptr<InitErrorDetails> plain(
        InitErrorDetails::of(std::make_exception_ptr(std::runtime_error("Local data is damaged."))));
    EXPECT_EQ(plain->error(), u"Local data is damaged."_s);
    EXPECT_EQ(plain->stackTrace(), QString());
}

TEST(InitErrorScreenTest, ShowsTheErrorAndCopiesBothSections)
{
    InitErrorDetails details(u"Local data is damaged. A reset is required to fix this issue."_s, u"at main\nat init"_s);
    const auto engine = loadScreen(details);
    // The list is empty when the QML did not load, and first() below must not be called on an
    // empty list.
    ASSERT_FALSE(engine->rootObjects().isEmpty());
    auto* window = qobject_cast<QQuickWindow*>(engine->rootObjects().first());
    ASSERT_TRUE(window);
    EXPECT_EQ(window->title(), u"Init Failed"_s);
    // The click further down is sent to this window, so it has to be on screen first.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));

    auto* errorText = window->findChild<QQuickItem*>(u"errorText"_s);
    auto* traceText = window->findChild<QQuickItem*>(u"traceText"_s);
    ASSERT_TRUE(errorText && traceText);
    EXPECT_EQ(errorText->property("text").toString(), details.error());
    EXPECT_EQ(traceText->property("text").toString(), details.stackTrace());
    EXPECT_TRUE(traceText->isVisible());

    // The title and the button's label read on the error colour.
    const QColor error = window->property("errorColor").value<QColor>();
    auto* title = window->findChild<QQuickItem*>(u"titleText"_s);
    ASSERT_TRUE(title);
    // 4.5 to 1 is the least contrast WCAG level AA accepts for text of normal size.
    EXPECT_GE(contrast(title->property("color").value<QColor>(), error), 4.5);
    EXPECT_GE(contrast(window->property("errorTextColor").value<QColor>(), error), 4.5);

    auto* copy = window->findChild<QQuickItem*>(u"copyDetails"_s);
    auto* snackBar = window->findChild<QQuickItem*>(u"snackBar"_s);
    ASSERT_TRUE(copy && snackBar);
    // "Copy Details" is 12 characters long. Comparing just the end allows for something placed
    // before the label in the same text.
    EXPECT_EQ(copy->property("text").toString().trimmed().right(12), u"Copy Details"_s);
    // Shown as written, not in the style's capitals.
    EXPECT_EQ(copy->property("font").value<QFont>().capitalization(), QFont::MixedCase);
    EXPECT_FALSE(snackBar->isVisible());
    // Emptied first, so that text left by an earlier copy cannot pass for the result of this
    // click.
    QGuiApplication::clipboard()->clear();
    // mouseClick wants window coordinates, while the button's width and height are in its own, so
    // its centre is mapped to the scene.
    const QPointF centre = copy->mapToScene(QPointF(copy->width() / 2, copy->height() / 2));
    QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, centre.toPoint());
    ASSERT_TRUE(QTest::qWaitFor([&] { return snackBar->isVisible(); }, 20000));
    EXPECT_EQ(QGuiApplication::clipboard()->text(),
              u"=== ERROR ===\nLocal data is damaged. A reset is required to fix this issue.\n\n"
              u"=== STACK TRACE ===\nat main\nat init"_s);
    // Shown for 2 s.
    QTest::qWait(1500);
    EXPECT_TRUE(snackBar->isVisible());
    EXPECT_TRUE(QTest::qWaitFor([&] { return !snackBar->isVisible(); }, 20000));
}

TEST(InitErrorScreenTest, WithoutAStackTraceItsSectionIsLeftOut)
{
    InitErrorDetails details(u"key store: cannot create the folder"_s, QString());
    const auto engine = loadScreen(details);
    ASSERT_FALSE(engine->rootObjects().isEmpty());
    auto* window = qobject_cast<QQuickWindow*>(engine->rootObjects().first());
    // The null check comes first, so the wait is never given a missing window.
    ASSERT_TRUE(window && QTest::qWaitForWindowExposed(window));
    // Both items must exist and be hidden. Checking that they are found keeps a renamed item from
    // passing as a hidden one.
    for (const QString& name : {u"traceLabel"_s, u"traceBox"_s}) {
        auto* item = window->findChild<QQuickItem*>(name);
        ASSERT_TRUE(item) << name.toStdString();
        EXPECT_FALSE(item->isVisible()) << name.toStdString();
    }
    EXPECT_TRUE(window->findChild<QQuickItem*>(u"errorText"_s)->isVisible());
}
