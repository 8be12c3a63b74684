// The rules pane's import field in the signed-in frame. The frame is kept as
// still pictures (the page's, and the frame's of that) drawn again when
// something in them changes; a field of a whole pasted list drawn in them
// was drawn again, whole, with each keystroke and blink of its cursor. It is
// drawn on the frame's stage above the pictures, at its place in the pane and
// cut to the pane's scrolling list, and a paste or a keystroke changes
// nothing of the pictures.
#include "pages/shell/shell_view_fixture.h"
#include "support/changed_items.h"

#include <QClipboard>
#include <QQmlProperty>
#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace tovra;
using namespace tovra::test;
using namespace Qt::StringLiterals;

namespace {

struct RulesInFrameTest : ShellViewFixture {
    QQuickItem* waitItem(const QString& name)
    {
        QQuickItem* found = nullptr;
        waitUntil([&] { return (found = windowItem(name)) != nullptr && found->isVisible(); });
        return found;
    }
    // Until the window has drawn nothing new for a while.
    bool settled()
    {
        return waitUntil([&] {
            QSignalSpy frames(&window, &QQuickWindow::frameSwapped);
            QTest::qWait(300);
            return frames.isEmpty();
        });
    }
    void paste(const QString& clip)
    {
        QGuiApplication::clipboard()->setText(clip);
        QTest::keySequence(&window, QKeySequence::Paste);
    }
    static QRectF sceneRect(QQuickItem* item) { return {item->mapToScene(QPointF(0, 0)), item->size()}; }
};

QString lines(int from, int count)
{
    QString text;
    for (int i = from; i < from + count; ++i)
        text += u"DOMAIN-SUFFIX,d0-%1.example.com,DIRECT\n"_s.arg(i);
    return text;
}

TEST_F(RulesInFrameTest, TheImportFieldIsDrawnOverTheStillFrame)
{
    answerAccount();
    storeSession(3600);
    load(840, 680);
    ASSERT_TRUE(waitUntil([this] { return page() == u"homePage"_s; }));
    shown->selectPage(pages::account::TovraPage::settings);
    ASSERT_TRUE(waitItem(u"customRules"_s));
    ASSERT_TRUE(settled());
    click("customRules");
    ASSERT_TRUE(waitItem(u"advancedMode"_s));
    ASSERT_TRUE(settled());
    click("advancedMode");
    QQuickItem* area = waitItem(u"importField"_s);
    ASSERT_TRUE(area);
    QQuickItem* still = findItem(root.get(), u"frameStill"_s);
    QQuickItem* stage = findItem(root.get(), u"frameStage"_s);
    QQuickItem* list = windowItem(u"ruleList"_s);
    ASSERT_TRUE(still && stage && list);
    ASSERT_TRUE(settled());

    // No picture holds the field: it lies on the stage, where its box is.
    bool onStage = false;
    for (QQuickItem* up = area; up; up = up->parentItem()) {
        EXPECT_FALSE(QQmlProperty(up, u"layer.enabled"_s).read().toBool())
            << "drawn in the picture of " << up->metaObject()->className() << " " << up->objectName().toStdString();
        onStage = onStage || up == stage;
    }
    EXPECT_TRUE(onStage);
    QQuickItem* place = windowItem(u"importFieldStage"_s);
    ASSERT_TRUE(place);
    QQuickItem* scroller = area->parentItem()->parentItem();
    EXPECT_EQ(sceneRect(scroller), sceneRect(place));

    // Ten lines fill the box; then a paste of many more (as many as the
    // field edits) and a keystroke change the field alone.
    area->forceActiveFocus();
    paste(lines(0, 20));
    ASSERT_TRUE(settled());
    QList<QQuickItem*> picture;
    collectTree(still, picture);
    {
        ChangedItems changed;
        QSignalSpy swapped(&window, &QQuickWindow::frameSwapped);
        paste(lines(20, 900));
        for (const char c : QByteArray("DOMAIN,x.example,DIRECT"))
            QTest::keyClick(&window, c);
        ASSERT_TRUE(waitUntil([&] { return swapped.count() >= 3; }));
        EXPECT_TRUE(changed.named(area)) << "the field was not drawn anew";
        for (QQuickItem* item : std::as_const(picture))
            EXPECT_FALSE(changed.named(item))
                << "a paste changes " << item->metaObject()->className() << " " << item->objectName().toStdString();
    }

    // A scrolled pane takes the field along, cut to the list.
    list->setProperty("contentY", list->property("contentY").toReal() + 120);
    QSignalSpy swapped(&window, &QQuickWindow::frameSwapped);
    ASSERT_TRUE(waitUntil([&] { return swapped.count() >= 2; }));
    EXPECT_EQ(sceneRect(scroller), sceneRect(place));
    QQuickItem* clip = windowItem(u"stagedClip"_s);
    ASSERT_TRUE(clip);
    EXPECT_TRUE(clip->clip());
    EXPECT_EQ(sceneRect(clip), sceneRect(list).intersected(sceneRect(clip)));
}

} // namespace
