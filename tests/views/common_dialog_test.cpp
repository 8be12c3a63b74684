/*
 * Drives real dialogs in a Quick window and checks their size, buttons, answers and closing. The
 * fixture loads a DialogLayer and takes its host, which also serves as the global dialog
 * presenter, so showMessage and openDialog both end up in the loaded scene. Mouse clicks on
 * buttons or the barrier finish the awaited tasks, whose outcome lands in optionals that the tests
 * poll. The last test needs no scene: it feeds text pieces through richTextOf into a QTextDocument
 * and compares what comes out.
 */
#include "l10n/app_localizations.h"
#include "providers/global_state.h"
#include "quick_scene.h"
#include "support/quick_items.h"
#include "views/dialog_host.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>

#include <gtest/gtest.h>

#include <memory>

using namespace tovra;
using namespace tovra::test;
using namespace Qt::StringLiterals;

namespace {

// Keeps the Chinese locale loaded while a test runs, because the button tests compare the
// localized labels. A test calls load before anything else that touches root or host.
class CommonDialogTest : public QuickScene {
protected:
    void SetUp() override { AppLocalizations::load(Locale{u"zh"_s, {}, u"CN"_s}); }
    // The localizations are loaded through a static call and outlive the fixture, so English is
    // put back for the tests that follow.
    void TearDown() override { AppLocalizations::load(Locale{u"en"_s, {}, QString()}); }

    // Loads a scene of the given size and takes the host from its root. The last check matters
    // most: a message shown through globalState() reaches this scene only if this host is the
    // registered presenter. A failed ASSERT leaves only this helper, not the test that called it.
    void load(int width, int height)
    {
        loadScene(R"(
            import QtQuick
            import Tovra.Views
            DialogLayer {}
        )",
                  width, height);
        ASSERT_TRUE(root);
        host = root->property("host").value<DialogHost*>();
        ASSERT_TRUE(host);
        ASSERT_EQ(globalState().dialogPresenter(), host);
    }
    QQuickItem* find(const QString& name) const { return findItem(root.get(), name); }
    // Gives the visible buttons in the order findItems yields them, which the tests read as right
    // to left on screen. Hidden ones are left out so that indices and counts match what a user
    // sees.
    QList<QQuickItem*> buttons() const
    {
        QList<QQuickItem*> visible;
        for (QQuickItem* b : findItems(root.get(), u"dialogButton"_s))
            if (b->isVisible())
                visible.append(b);
        return visible;
    }

    // Borrowed from the scene, so it must not be used after root.reset() until load has run again.
    DialogHost* host = nullptr;
};

// Shows a message and records its answer once it comes.
struct Shown {
    // Set after answer, so once a wait on done succeeds the answer can be read.
    bool done = false;
    std::optional<bool> answer;
};
// The text and options are taken by value, so the coroutine owns them while it is suspended. The
// Shown object is only pointed to and must outlive the answer.
QCoro::Task<void> showMessage(Shown* shown, QString text, MessageOptions options)
{
    auto task = globalState().showMessage(std::move(text), std::move(options));
    shown->answer = co_await task;
    shown->done = true;
}

TEST_F(CommonDialogTest, SizeFollowsTheView)
{
    // One view size with the dialog size and limits expected in it.
    struct Case {
        int width, height;
        double dialogWidth, dialogHeight, contentMax;
        // The message's area: at most 260, and no more than the content's.
        double messageMax;
    };
    // Both larger views expect the same dialog, so 430 by 560 acts as a ceiling. The small view
    // expects 40 less than itself each way: 400 - 40 = 360 and 300 - 40 = 260. In each row
    // contentMax is 116 below the dialog height, 560 - 116 = 444 and 260 - 116 = 144, and the
    // message gets the smaller of that and 260.
    const QList<Case> cases = {
        {760, 620, 430, 560, 444, 260},
        {1400, 1000, 430, 560, 444, 260},
        {400, 300, 360, 260, 144, 144},
    };
    // Eighty lines overflow even the 260 limit, so the message area is at its maximum in each
    // case.
    QString longText;
    for (int i = 0; i < 80; ++i)
        longText += u"line %1\n"_s.arg(i);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        load(c.width, c.height);
        platform::DialogRequest request;
        request.title = u"Long"_s;
        request.body = longText;
        // The outer optional tells whether the dialog has closed, the inner one whether it closed
        // with a value.
        std::optional<std::optional<QVariant>> closedWith;
        auto task = openDialog(request, &closedWith);
        QTest::qWait(50);
        QQuickItem* dialog = find(u"commonDialog"_s);
        ASSERT_TRUE(dialog);
        EXPECT_DOUBLE_EQ(dialog->width(), c.dialogWidth);
        // Only an upper bound, whereas the width is compared exactly.
        EXPECT_LE(dialog->height(), c.dialogHeight);
        EXPECT_DOUBLE_EQ(dialog->property("contentMaxHeight").toDouble(), c.contentMax);
        QQuickItem* content = find(u"dialogContent"_s);
        ASSERT_TRUE(content);
        EXPECT_DOUBLE_EQ(content->height(), c.messageMax);
        QQuickItem* message = find(u"dialogMessage"_s);
        ASSERT_TRUE(message);
        EXPECT_DOUBLE_EQ(message->height(), c.messageMax);
        EXPECT_GT(message->property("contentHeight").toDouble(), c.messageMax) << "the message scrolls";
        // This corner belongs to the barrier even in the 400 wide view, where the dialog leaves 40
        // pixels of the width free.
        QTest::mouseClick(&window, Qt::LeftButton, {}, QPoint(5, 5));
        ASSERT_TRUE(QTest::qWaitFor([&] { return closedWith.has_value(); }, 20000));
        EXPECT_FALSE(*closedWith) << "a barrier tap gives none";
        root.reset();
    }
}

// Covers both kinds of message: one that can be cancelled, and one that offers nothing but its
// confirm button and ignores the barrier.
TEST_F(CommonDialogTest, ButtonsAndBarrier)
{
    load(800, 640);
    Shown cancelable;
    auto first = showMessage(&cancelable, u"sure?"_s, {});
    QTest::qWait(50);
    // Reads the buttons anew on each call, so the same lambda serves the second dialog too.
    auto labels = [&] {
        QStringList l;
        for (QQuickItem* b : buttons())
            l.append(b->property("text").toString());
        return l;
    };
    // Laid out from the right: the confirm button is the first of the row.
    EXPECT_EQ(labels(), (QStringList{u"确定"_s, u"取消"_s}));
    QQuickItem* cancel = buttons().at(1);
    QTest::mouseClick(&window, Qt::LeftButton, {},
                      cancel->mapToScene(QPointF(cancel->width() / 2, cancel->height() / 2)).toPoint());
    ASSERT_TRUE(QTest::qWaitFor([&] { return cancelable.done; }, 20000));
    // Cancelling answers false, which differs from an answer that is still empty.
    EXPECT_EQ(cancelable.answer, false);
    // It fades out, then goes.
    ASSERT_TRUE(QTest::qWaitFor([&] { return find(u"commonDialog"_s) == nullptr; }, 20000));

    Shown confirmOnly;
    MessageOptions options;
    // Two separate switches: the first takes away the cancel button, the second makes the barrier
    // tap do nothing.
    options.cancelable = false;
    options.dismissible = false;
    auto second = showMessage(&confirmOnly, u"done"_s, options);
    QTest::qWait(50);
    EXPECT_EQ(labels(), QStringList{u"确定"_s});
    QTest::mouseClick(&window, Qt::LeftButton, {}, QPoint(3, 3));
    // Nothing is expected to happen, so there is no condition to wait for; the short pause gives
    // an unwanted close time to show.
    QTest::qWait(20);
    EXPECT_FALSE(confirmOnly.done) << "not dismissible";
    // A tap on the dialog itself never reaches the barrier.
    QQuickItem* dialog = find(u"commonDialog"_s);
    QTest::mouseClick(&window, Qt::LeftButton, {}, dialog->mapToScene(QPointF(30, 30)).toPoint());
    QTest::qWait(20);
    EXPECT_FALSE(confirmOnly.done);
    QQuickItem* confirm = buttons().first();
    QTest::mouseClick(&window, Qt::LeftButton, {},
                      confirm->mapToScene(QPointF(confirm->width() / 2, confirm->height() / 2)).toPoint());
    ASSERT_TRUE(QTest::qWaitFor([&] { return confirmOnly.done; }, 20000));
    EXPECT_EQ(confirmOnly.answer, true);
    // Checked without a wait: the host's list is already empty when the answer arrives, while the
    // dialog item of the first message needed time to fade.
    EXPECT_TRUE(host->dialogs().isEmpty());
}

// A request without buttons still has the actions row in its item tree, but hidden. The test then
// destroys the scene while the dialog is open.
TEST_F(CommonDialogTest, NoActionsNoRow)
{
    load(760, 620);
    platform::DialogRequest request;
    request.title = u"Only text"_s;
    request.body = u"body"_s;
    std::optional<std::optional<QVariant>> closedWith;
    auto task = openDialog(request, &closedWith);
    QTest::qWait(50);
    QQuickItem* row = find(u"dialogActions"_s);
    ASSERT_TRUE(row);
    EXPECT_FALSE(row->isVisible());
    EXPECT_FALSE(find(u"commonDialog"_s)->property("hasActions").toBool());
    root.reset();
    EXPECT_TRUE(QTest::qWaitFor([&] { return closedWith.has_value(); }, 20000))
        << "a host that goes closes its dialogs with none";
    // The first operand guards the dereference, because a failed EXPECT above does not end the
    // test and closedWith could still be empty.
    EXPECT_FALSE(closedWith && *closedWith);
}

TEST_F(CommonDialogTest, ARequestSetsItsBadgeWidthPaddingAndADangerButton)
{
    load(800, 640);
    platform::DialogRequest request;
    request.title = u"Stop?"_s;
    request.body = u"body"_s;
    request.icon = u"restart_alt"_s;
    request.accent = u"#E79A2F"_s;
    // Wider than the 430 that dialogs without their own width get in a view this large.
    request.maxWidth = 460;
    // Left, top, right, bottom. The title row therefore starts at (22, 20), is 460 - 22 - 22 = 416
    // wide, and the actions end 18 above the dialog's bottom edge.
    request.padding = QMarginsF(22, 20, 22, 18);
    request.buttons = {{u"back"_s, false, platform::DialogButton::Style::text},
                       {u"stop"_s, true, platform::DialogButton::Style::danger},
                       {u"go"_s, true, platform::DialogButton::Style::filled}};
    std::optional<std::optional<QVariant>> closedWith;
    auto task = openDialog(request, &closedWith);
    QTest::qWait(50);
    QQuickItem* dialog = find(u"commonDialog"_s);
    ASSERT_TRUE(dialog);
    EXPECT_DOUBLE_EQ(dialog->width(), 460);
    // The title row and the actions sit within the request's padding.
    QQuickItem* titleRow = find(u"dialogTitleRow"_s);
    QQuickItem* actions = find(u"dialogActions"_s);
    ASSERT_TRUE(titleRow && actions);
    EXPECT_EQ(titleRow->mapToItem(dialog, QPointF(0, 0)), QPointF(22, 20));
    EXPECT_DOUBLE_EQ(titleRow->width(), 460 - 44);
    // Maps the lower edge of the actions into the dialog, so the difference is the gap that
    // remains beneath them.
    EXPECT_NEAR(dialog->height() - actions->mapToItem(dialog, QPointF(0, actions->height())).y(), 18, 0.01);
    QQuickItem* icon = find(u"dialogIcon"_s);
    ASSERT_TRUE(icon);
    EXPECT_EQ(icon->property("text").toString(), u"restart_alt"_s);
    EXPECT_EQ(icon->property("color").value<QColor>(), QColor(u"#E79A2F"_s));
    // Laid out from the right: go, stop, back.
    const QList<QQuickItem*> shown = buttons();
    ASSERT_EQ(shown.size(), 3);
    // Without a background item this gives an invalid colour, which equals no real one, so the
    // comparison for the stop button would fail.
    auto fill = [](QQuickItem* button) {
        auto* background = button->property("background").value<QQuickItem*>();
        return background ? background->property("color").value<QColor>() : QColor();
    };
    EXPECT_EQ(shown[1]->property("text").toString(), u"stop"_s);
    EXPECT_EQ(fill(shown[1]), QColor(u"#E5484D"_s));
    EXPECT_NE(fill(shown[0]), QColor(u"#E5484D"_s)) << "a filled button keeps the frame's colour";
    root.reset();
    // Waits for the close that the destroyed scene causes, so closedWith is written before it goes
    // out of scope.
    ASSERT_TRUE(QTest::qWaitFor([&] { return closedWith.has_value(); }, 20000));
}

// Actions that do not fit one line wrap onto more: 10 apart in a line, the
// lines 8 apart, the first action at the end of the first line, each line
// ending at the row's end.
TEST_F(CommonDialogTest, WrappedActionsAreTenApartInALineAndTheLinesEightApart)
{
    load(400, 620);
    platform::DialogRequest request;
    request.title = u"Many"_s;
    request.body = u"body"_s;
    for (int i = 0; i < 6; ++i)
        request.buttons.append(
            platform::DialogButton{u"action number %1"_s.arg(i), i, platform::DialogButton::Style::text});
    std::optional<std::optional<QVariant>> closedWith;
    auto task = openDialog(request, &closedWith);
    QQuickItem* actions = nullptr;
    // The condition also stores the row it finds, and asks for all six buttons because the row can
    // exist before they do.
    ASSERT_TRUE(QTest::qWaitFor([&] { return (actions = find(u"dialogActions"_s)) && buttons().size() == 6; }, 20000));
    // In the row's order (the last action first), each laid out after the
    // one before, leftwards.
    const QList<QQuickItem*> shown = buttons();
    QList<QList<QQuickItem*>> lines;
    for (QQuickItem* b : std::as_const(shown)) {
        // A button whose y differs from that of the current line's first button opens a new line.
        // The buttons come in layout order, so comparing with the last line is enough.
        if (lines.isEmpty() || b->y() != lines.last().first()->y())
            lines.append(QList<QQuickItem*>());
        lines.last().append(b);
    }
    ASSERT_GE(lines.size(), 2) << "the actions fit one line: the case shows nothing";
    double bottom = 0;
    for (int l = 0; l < lines.size(); ++l) {
        SCOPED_TRACE(l);
        const QList<QQuickItem*>& line = lines[l];
        EXPECT_DOUBLE_EQ(line.first()->x() + line.first()->width(), actions->width());
        // The row runs leftwards, so the gap is the left edge of the previous button minus the
        // right edge of this one.
        for (int i = 1; i < line.size(); ++i)
            EXPECT_DOUBLE_EQ(line[i - 1]->x() - (line[i]->x() + line[i]->width()), 10);
        if (l > 0) {
            EXPECT_DOUBLE_EQ(line.first()->y() - bottom, 8);
        }
        bottom = line.first()->y() + line.first()->height();
    }
    // No space is left below the last line: the 8 pixels lie only between lines.
    EXPECT_DOUBLE_EQ(actions->height(), bottom);
    root.reset();
    ASSERT_TRUE(QTest::qWaitFor([&] { return closedWith.has_value(); }, 20000));
}

// Passes each text through each style and expects the document's plain text to match it character
// for character, apart from line endings.
TEST(StyledDialogText, OutsideTextInAPieceShowsAsWrittenAndNeverAsMarkup)
{
    using Style = platform::TextSpan::Style;
    const SpanColours colours{QColor(u"#52648A"_s), QColor(u"#BA1A1A"_s), QColor(0, 0, 0, 153)};
    const QStringList hostile = {
        u"<b>bold</b>"_s,
        u"<img src=\"file:///etc/passwd\">"_s,
        u"a &amp; b &lt; c"_s,
        u"</span></div><a href=\"https://x.test\">x</a>"_s,
        u"<!-- hidden --> <style>*{color:red}</style>"_s,
        u"quote \" and ' apostrophe"_s,
        u"two  spaces,\nnew line,\r\nand one more"_s,
    };
    for (const QString& text : hostile) {
        SCOPED_TRACE(text.toStdString());
        for (const Style style : {Style::plain, Style::headline, Style::emphasis, Style::muted, Style::link}) {
            QTextDocument document;
            // The neighbouring pieces hold angle brackets and edge spaces of their own, so the
            // check also covers plain pieces and the joints between them.
            document.setHtml(richTextOf({{u"> "_s}, {text, style}, {u" <"_s}}, colours));
            QString expected = u"> "_s + text + u" <"_s;
            // A carriage return with a newline counts as one line break, so the text with both
            // kinds of ending expects two plain newlines.
            expected.replace(u"\r\n"_s, u"\n"_s);
            EXPECT_EQ(document.toPlainText(), expected);
            EXPECT_TRUE(document.allFormats().size() > 0);
            // Nothing of it became a link or an image.
            for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
                for (auto it = block.begin(); !it.atEnd(); ++it) {
                    // This holds for Style::link as well: a link piece is styled text and not an
                    // anchor.
                    EXPECT_FALSE(it.fragment().charFormat().isAnchor());
                    EXPECT_FALSE(it.fragment().charFormat().isImageFormat());
                }
        }
    }
}

} // namespace
