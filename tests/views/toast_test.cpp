#include "providers/global_state.h"
#include "quick_scene.h"
#include "support/consistent_animation_steps.h"
#include "support/quick_items.h"
#include "support/wait_until.h"
#include "views/dialog_host.h"
#include "views/status_manager.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QPointer>
#include <QTimer>
#include <QVariantAnimation>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <optional>

using namespace tovra;
using namespace tovra::test;
using namespace Qt::StringLiterals;

namespace {

// The opacity an item is drawn with: its own and that of every item it lies in.
qreal effectiveOpacity(const QQuickItem* item)
{
    qreal opacity = 1;
    for (; item; item = item->parentItem())
        opacity *= item->isVisible() ? item->opacity() : 0;
    return opacity;
}

QString shownText(const StatusManagerState& state)
{
    const QVariantList shown = state.shown();
    return shown.isEmpty() ? QString() : shown.last().toMap().value(u"text"_s).toString();
}

TEST(StatusManagerTest, MessagesShowOneAtATimeInOrder)
{
    StatusManagerState state;
    EXPECT_EQ(state.duration, std::chrono::milliseconds(3000));
    state.duration = std::chrono::milliseconds(120);
    QStringList seen;
    QObject::connect(&state, &StatusManagerState::shownChanged, [&] {
        EXPECT_LE(state.shown().size(), 1);
        if (!state.shown().isEmpty())
            seen.append(shownText(state));
    });
    QElapsedTimer clock;
    clock.start();
    state.message(u"one"_s, std::nullopt);
    state.message(u"two"_s, std::nullopt);
    state.message(u"three"_s, std::nullopt);
    EXPECT_EQ(shownText(state), u"one"_s);
    EXPECT_EQ(state.pendingCount(), 2);
    EXPECT_TRUE(QTest::qWaitFor([&] { return seen.size() == 3 && state.shown().isEmpty(); }, 20000));
    EXPECT_EQ(seen, (QStringList{u"one"_s, u"two"_s, u"three"_s}));
    EXPECT_GE(clock.elapsed(), 3 * 120 - 10);
}

TEST(StatusManagerTest, CancellingMovesOnAtOnceAndActionsRunAfter)
{
    StatusManagerState state;
    int ran = 0;
    state.message(u"first"_s, platform::MessageAction{u"Undo"_s, [&] {
                                                          EXPECT_EQ(shownText(state), u"second"_s);
                                                          ++ran;
                                                      }});
    state.message(u"second"_s, std::nullopt);
    state.message(u"third"_s, std::nullopt);
    const QString first = state.shown().first().toMap().value(u"id"_s).toString();
    EXPECT_EQ(state.shown().first().toMap().value(u"actionLabel"_s).toString(), u"Undo"_s);
    state.triggerAction(first);
    EXPECT_EQ(ran, 1);
    EXPECT_EQ(shownText(state), u"second"_s);
    state.cancelMessage(state.shown().first().toMap().value(u"id"_s).toString());
    EXPECT_EQ(shownText(state), u"third"_s);
    state.cancelMessage(u"unknown"_s);
    EXPECT_EQ(shownText(state), u"third"_s);
}

// Zero-interval timers fire in the order they were started: once the last
// one started has fired, the ones before it have too.
void letDueTimersFire()
{
    bool fired = false;
    QTimer::singleShot(0, [&] { fired = true; });
    EXPECT_TRUE(waitUntil([&] { return fired; }));
}

TEST(StatusManagerTest, TheTimerOfACancelledMessageLeavesTheNextOneAlone)
{
    StatusManagerState state;
    // The first message's time is up at once, and its timer is due when the
    // message is swiped away.
    state.duration = std::chrono::milliseconds(0);
    state.message(u"first"_s, std::nullopt);
    state.duration = std::chrono::hours(1);
    state.message(u"second"_s, std::nullopt);
    state.message(u"third"_s, std::nullopt);
    state.cancelMessage(state.shown().first().toMap().value(u"id"_s).toString());
    letDueTimersFire();
    ASSERT_EQ(state.shown().size(), 1);
    EXPECT_EQ(shownText(state), u"second"_s);
    EXPECT_EQ(state.pendingCount(), 1);
}

TEST(StatusManagerTest, WhileAViewDrawsAMessagesTimeRunsFromItsFirstFrame)
{
    StatusManagerState state;
    state.setDrawing(true);
    // Its time is up long before the view draws it: it stays until drawn.
    state.duration = std::chrono::milliseconds(0);
    state.message(u"one"_s, std::nullopt);
    state.message(u"two"_s, std::nullopt);
    letDueTimersFire();
    EXPECT_EQ(shownText(state), u"one"_s);
    // Drawn: its whole time from then.
    const QString one = state.shown().first().toMap().value(u"id"_s).toString();
    state.duration = std::chrono::hours(1);
    state.cardDrawn(one);
    letDueTimersFire();
    EXPECT_EQ(shownText(state), u"one"_s);
    // Drawn again, or an unknown card: no new time.
    state.duration = std::chrono::milliseconds(0);
    state.cardDrawn(one);
    state.cardDrawn(u"unknown"_s);
    letDueTimersFire();
    EXPECT_EQ(shownText(state), u"one"_s);
    // The next, not drawn yet, waits too; a view that stops drawing lets it
    // go at once.
    state.cancelMessage(one);
    letDueTimersFire();
    EXPECT_EQ(shownText(state), u"two"_s);
    state.setDrawing(false);
    EXPECT_TRUE(state.shown().isEmpty());
}

TEST(StatusManagerTest, EntryNormalisesTexts)
{
    StatusManagerState state;
    EXPECT_EQ(globalState().statusQueue(), &state);
    globalState().showNotifier(u"   "_s);
    globalState().showNotifier(u" NOT INITIALIZED "_s);
    globalState().showNotifier(u"service disconnected"_s);
    EXPECT_TRUE(state.shown().isEmpty());
    globalState().showNotifier(u"core not initialized yet"_s);
    EXPECT_EQ(shownText(state), u"代理服务正在初始化，请稍后再试。"_s);
    EXPECT_EQ(state.pendingCount(), 0);
}

TEST(StatusManagerTest, IconAndColourFollowTheText)
{
    struct Case {
        QString text;
        QString icon;
        QString accent;
    };
    const QList<Case> cases = {
        {u"TUN 后台服务不可用，请到设置 > 网络诊断修复后台服务"_s, u"priorityHigh"_s, u"error"_s},
        {u"延迟检测完成"_s, u"bolt"_s, u"success"_s},
        {u"核心未就绪，请稍后再试"_s, u"info"_s, u"primary"_s},
        {u"节点更新失败，请稍后重试。"_s, u"sync"_s, u"error"_s},
        {u"复制成功"_s, u"check"_s, u"success"_s},
        {u"请求超时"_s, u"priorityHigh"_s, u"error"_s},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(StatusManagerState::iconForText(c.text), c.icon) << c.text.toStdString();
        EXPECT_EQ(StatusManagerState::accentForText(c.text), c.accent) << c.text.toStdString();
    }
}

TEST(StatusManagerTest, AMessageGivenItsKindLooksLikeWhatHappened)
{
    using Kind = platform::MessageKind;
    struct Case {
        QString text;
        Kind kind;
        QString icon;
        QString accent;
    };
    const QList<Case> cases = {
        {u"可用佣金不足"_s, Kind::byText, u"check"_s, u"success"_s},
        {u"可用佣金不足"_s, Kind::failure, u"priorityHigh"_s, u"error"_s},
        {u"已划转到余额"_s, Kind::success, u"check"_s, u"success"_s},
        {u"获得 100MB 流量"_s, Kind::success, u"check"_s, u"success"_s},
        {u"节点更新失败，请稍后重试。"_s, Kind::failure, u"sync"_s, u"error"_s},
        {u"延迟检测完成"_s, Kind::info, u"bolt"_s, u"primary"_s},
        {u"复制成功"_s, Kind::info, u"info"_s, u"primary"_s},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(StatusManagerState::iconFor(c.text, c.kind), c.icon) << c.text.toStdString();
        EXPECT_EQ(StatusManagerState::accentFor(c.text, c.kind), c.accent) << c.text.toStdString();
    }
    // What the card is handed.
    StatusManagerState state;
    globalState().showNotifier(u"可用佣金不足"_s, Kind::failure);
    ASSERT_EQ(state.shown().size(), 1);
    EXPECT_EQ(state.shown().first().toMap().value(u"accent"_s), u"error"_s);
    EXPECT_EQ(state.shown().first().toMap().value(u"icon"_s), u"priorityHigh"_s);
}

// The window content of the client, reduced: the dialogs inside the toast layer.
class ToastViewTest : public QuickScene {
protected:
    void load(int width, int height, bool darkBehind = false)
    {
        loadScene(QString::fromUtf8(R"(
            import QtQuick
            import Tovra.Views
            StatusManager {
                Rectangle { anchors.fill: parent; color: "black"; visible: %1 }
                DialogLayer { objectName: "dialogLayer"; anchors.fill: parent }
            }
        )")
                      .arg(darkBehind ? u"true"_s : u"false"_s)
                      .toUtf8(),
                  width, height);
        ASSERT_TRUE(root);
        manager = root->property("manager").value<StatusManagerState*>();
        ASSERT_TRUE(manager);
    }
    QQuickItem* card() const
    {
        const auto cards = findItems(root.get(), u"notifierCard"_s);
        return cards.isEmpty() ? nullptr : cards.last();
    }
    // The newest card once its entrance is over, where it then stays.
    QQuickItem* enteredCard() const
    {
        QQuickItem* c = nullptr;
        waitUntil([&] { return (c = card()) && shownInFull(c); });
        return c;
    }
    QString cardText() const
    {
        QQuickItem* c = card();
        return c ? c->property("text").toString() : QString();
    }

    StatusManagerState* manager = nullptr;
};

TEST_F(ToastViewTest, CardAtTheTopRightAboveAnOpenDialog)
{
    load(760, 620);
    platform::DialogRequest request;
    request.title = u"Tip"_s;
    request.body = u"body"_s;
    std::optional<std::optional<QVariant>> closedWith;
    auto task = openDialog(request, &closedWith);
    globalState().showNotifier(u"节点更新失败，请稍后重试。"_s);
    QQuickItem* c = enteredCard();
    ASSERT_TRUE(c);
    EXPECT_DOUBLE_EQ(c->width(), 430);
    const QPointF topLeft = c->mapToScene(QPointF(0, 0));
    EXPECT_DOUBLE_EQ(topLeft.x() + c->width(), 760 - 12);
    EXPECT_DOUBLE_EQ(topLeft.y(), 96 + 8);
    EXPECT_EQ(c->property("accent").value<QColor>(), c->property("errorColor").value<QColor>());
    EXPECT_EQ(c->property("glyph").toString(), u"\u27F3"_s);

    // What lies at the card's centre is the card, not the dialog's barrier.
    const QPointF centre = c->mapToScene(QPointF(c->width() / 2, c->height() / 2));
    QQuickItem* barrier = findItem(root.get(), u"dialogBarrier"_s);
    ASSERT_TRUE(barrier);
    QQuickItem* top = window.contentItem();
    for (QQuickItem* next = top; next;) {
        top = next;
        next = top->childAt(top->mapFromScene(centre).x(), top->mapFromScene(centre).y());
    }
    for (QQuickItem* up = top; up; up = up->parentItem())
        EXPECT_NE(up, barrier);
    bool inCard = false;
    for (QQuickItem* up = top; up; up = up->parentItem())
        inCard = inCard || up == c;
    EXPECT_TRUE(inCard);
    EXPECT_FALSE(closedWith);

    // With TOVRA_SCREENSHOT_DIR naming a folder, the scene is also written there.
    const QString shots = qEnvironmentVariable("TOVRA_SCREENSHOT_DIR");
    if (!shots.isEmpty()) {
        ASSERT_TRUE(QDir().mkpath(shots));
        const QImage shot = window.grabWindow();
        ASSERT_FALSE(shot.isNull());
        EXPECT_TRUE(shot.save(QDir(shots).filePath(u"toast-over-dialog.png"_s)));
    }
    root.reset();
    EXPECT_TRUE(QTest::qWaitFor([&] { return closedWith.has_value(); }, 20000));
}

TEST_F(ToastViewTest, SwipeShowsTheNextAtOnce)
{
    load(900, 700);
    manager->message(u"first"_s, std::nullopt);
    manager->message(u"second"_s, std::nullopt);
    QQuickItem* c = enteredCard();
    ASSERT_TRUE(c);
    EXPECT_EQ(cardText(), u"first"_s);
    // From here every frame moves the animations on by one frame's time,
    // however late it comes: the fade is timed in frames, not by the wall
    // clock a loaded machine stretches.
    ConsistentAnimationSteps steps;
    const QPoint start = c->mapToScene(QPointF(c->width() / 2, c->height() / 2)).toPoint();
    QTest::mousePress(&window, Qt::LeftButton, {}, start);
    for (int dx = 10; dx <= 200; dx += 10)
        QTest::mouseMove(&window, start + QPoint(dx, 0), 5);
    // An animation of its own, started with the fade, reads the animation
    // time at each frame.
    QVariantAnimation clock;
    clock.setDuration(600000);
    clock.setStartValue(0.0);
    clock.setEndValue(1.0);
    const QPointer<QQuickItem> old = c;
    std::optional<int> through;
    QObject::connect(&clock, &QVariantAnimation::valueChanged, &clock, [&] {
        QQuickItem* now = card();
        if (!through && (!old || effectiveOpacity(old) == 0) && now && now != old && shownInFull(now))
            through = clock.currentTime();
    });
    QTest::mouseRelease(&window, Qt::LeftButton, {}, start + QPoint(200, 0));
    clock.start();
    EXPECT_EQ(shownText(*manager), u"second"_s);
    // The old card fades through to the new one within 300 ms: by the first
    // frame at or past 300 ms, give or take the frame in which the clock
    // looked before the cards moved.
    ASSERT_TRUE(waitUntil([&] { return through.has_value(); }));
    EXPECT_LE(*through, 300 + 2 * 16);
    EXPECT_GE(*through, 300 - 16) << "no fade at all";
    EXPECT_TRUE(waitUntil([&] { return findItems(root.get(), u"notifierCard"_s).size() == 1; }));
    EXPECT_EQ(cardText(), u"second"_s);
}

TEST_F(ToastViewTest, NarrowLayerCentresASmallerCard)
{
    load(500, 600);
    manager->message(u"hello"_s, std::nullopt);
    QQuickItem* c = enteredCard();
    ASSERT_TRUE(c);
    EXPECT_DOUBLE_EQ(c->width(), 360);
    EXPECT_DOUBLE_EQ(c->mapToScene(QPointF(0, 0)).x(), 12 + (476 - 360) / 2.0);
}

TEST_F(ToastViewTest, TheCardHidesWhatLiesBehindItAndItsRightEndHasNoShapeOfItsOwn)
{
    load(760, 620, true);
    manager->message(u"延迟检测完成"_s, std::nullopt);
    QQuickItem* c = enteredCard();
    ASSERT_TRUE(c);
    const QImage shot = window.grabWindow();
    ASSERT_FALSE(shot.isNull());
    const qreal dpr = window.effectiveDevicePixelRatio();
    auto at = [&](qreal x, qreal y) {
        const QPointF p = c->mapToScene(QPointF(x, y)) * dpr;
        return shot.pixelColor(p.toPoint());
    };
    // Between the rounded edge and the icon badge, over black: the card's
    // own white.
    const QColor edge = at(7, c->height() / 2);
    EXPECT_GE(std::min({edge.red(), edge.green(), edge.blue()}), 245) << edge.name().toStdString();
    // Along the middle of the right end the colour only drifts: no edge of a
    // disc or badge.
    QColor previous = at(c->width() - 70, c->height() / 2);
    for (qreal x = c->width() - 69; x < c->width() - 3; ++x) {
        const QColor next = at(x, c->height() / 2);
        EXPECT_LE(std::abs(next.red() - previous.red()) + std::abs(next.green() - previous.green())
                      + std::abs(next.blue() - previous.blue()),
                  6)
            << "at " << x;
        previous = next;
    }
}

} // namespace
