// The node picker's header buttons in the client's frame, with a message
// showing: each button's tooltip shows where nothing covers it, neither the
// message (which lies over every popup, a tooltip among them) nor the title
// bar's band.
#include "client_run_fixture.h"

#include "client_run.h"
#include "support/quick_items.h"
#include "support/wait_until.h"
#include "views/status_manager.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace tovra {
namespace {

class PickerTooltipTest : public test::ClientRunFixture {
protected:
    // A shown item of that name, once it is there.
    QQuickItem* shown(const QString& name) const
    {
        QQuickItem* found = nullptr;
        test::waitUntil([&] {
            for (QQuickItem* item : test::findItems(run->window()->contentItem(), name))
                if (item->isVisible() && item->width() > 0)
                    found = item;
            return found != nullptr;
        });
        return found;
    }
    // The shown tooltip with that text: the popup's item holding it.
    QQuickItem* tooltipSaying(const QString& text, QQuickItem* from = nullptr) const
    {
        if (!from)
            from = run->window()->contentItem();
        if (!from->isVisible())
            return nullptr;
        if (from->property("text").toString() == text) {
            for (QQuickItem* up = from->parentItem(); up; up = up->parentItem())
                if (up->inherits("QQuickPopupItem"))
                    return up;
        }
        for (QQuickItem* child : from->childItems())
            if (QQuickItem* found = tooltipSaying(text, child))
                return found;
        return nullptr;
    }
    static QRectF sceneRect(QQuickItem* item) { return item->mapRectToScene(QRectF(0, 0, item->width(), item->height())); }
};

TEST_F(PickerTooltipTest, TheHeaderButtonsTooltipsShowClearOfTheMessageAndTheTitleBar)
{
    ASSERT_NO_FATAL_FAILURE(startSignedIn());
    QQuickWindow* frame = run->window();
    QQuickItem* home = shown(u"homePage"_s);
    ASSERT_TRUE(home);
    QMetaObject::invokeMethod(home, "openNodePicker");
    ASSERT_TRUE(shown(u"pickerTest"_s));
    // The picker has entered: its header at its place.
    ASSERT_TRUE(test::waitUntil([&] { return home->property("pickerOpen").toBool(); }));
    QQuickItem* route = test::findItem(home, u"pickerRoute"_s);
    ASSERT_TRUE(route);
    ASSERT_TRUE(test::waitUntil([&] { return route->property("animation").toReal() >= 1; }));

    // A message, as the delay test's own would show, held for the test.
    StatusManagerState* toasts = run->toasts();
    ASSERT_TRUE(toasts);
    toasts->duration = 60s;
    toasts->message(u"延迟检测完成"_s, std::nullopt);
    QQuickItem* card = shown(u"notifierCard"_s);
    ASSERT_TRUE(card);
    QQuickItem* titleBar = test::findItem(frame->contentItem(), u"windowHeader"_s);

    for (const QString& name : {u"pickerTest"_s, u"pickerRefresh"_s, u"pickerBack"_s}) {
        SCOPED_TRACE(name.toStdString());
        QQuickItem* button = shown(name);
        ASSERT_TRUE(button);
        const QPoint centre = sceneRect(button).center().toPoint();
        // The pointer rests on the button; moved again at each look, since a
        // move the loaded window handled before the button took hover is lost.
        QQuickItem* tip = nullptr;
        int step = 0;
        ASSERT_TRUE(test::waitUntil([&] {
            if ((tip = tooltipSaying(button->property("tooltip").toString())))
                return true;
            QTest::mouseMove(frame, centre + QPoint(step++ % 2, 0));
            return false;
        })) << "no tooltip shows";
        // Its entrance over: it lies where it stays.
        ASSERT_TRUE(test::waitUntil([&] { return tip->opacity() == 1; }));
        const QRectF drawn = sceneRect(tip);
        EXPECT_FALSE(drawn.intersects(sceneRect(card)))
            << "the tooltip at " << drawn.y() << ".." << drawn.bottom() << " lies under the message at "
            << sceneRect(card).y();
        if (titleBar) {
            EXPECT_GE(drawn.top(), sceneRect(titleBar).bottom()) << "the title bar's band covers the tooltip";
        }
        // What a press at its middle finds is the tooltip: nothing lies over it.
        EXPECT_TRUE(test::within(test::itemAt(frame->contentItem(), drawn.center()), tip))
            << "over the tooltip lies " << test::itemAt(frame->contentItem(), drawn.center())->metaObject()->className();
        QTest::mouseMove(frame, QPoint(centre.x(), frame->height() - 20));
        ASSERT_TRUE(test::waitUntil([&] { return !tooltipSaying(button->property("tooltip").toString()); }));
    }
}

} // namespace
} // namespace tovra
