// The client's frame and its toasts after the theme and the language have
// changed again and again: each message is drawn, and stays its whole time
// from the frame that first shows it, even when that frame is slow (as the
// first frame of a new way of drawing is under a software renderer).
#include "client_run_fixture.h"

#include "client_run.h"
#include "providers/global_state.h"
#include "providers/settings_cells.h"
#include "providers/state_container.h"
#include "support/quick_items.h"
#include "support/wait_until.h"
#include "views/status_manager.h"

#include <QElapsedTimer>
#include <QHash>
#include <QImage>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSet>
#include <QThread>
#include <QTimer>
#include <private/qwindow_p.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace tovra {
namespace {

class FrameToastsTest : public test::ClientRunFixture {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(ClientRunFixture::SetUp());
        ASSERT_NO_FATAL_FAILURE(startSignedIn());
        frame = run->window();
        toasts = run->toasts();
        ASSERT_TRUE(toasts);
    }

    // The theme and the language as the settings page sets them, once the
    // frame shows them.
    void switchTo(bool dark, const QString& locale, const QString& settingsLabel)
    {
        run->cells()->update(themeSettingProvider(), [&](ThemeProps props) {
            props.themeMode = dark ? ThemeMode::dark : ThemeMode::light;
            return props;
        });
        run->cells()->update(appSettingProvider(), [&](AppSettingProps props) {
            props.locale = locale;
            return props;
        });
        ASSERT_TRUE(test::waitUntil([&] {
            return globalState().theme().scheme().dark == dark && shows(frame->contentItem(), settingsLabel);
        }));
    }
    static bool shows(QQuickItem* item, const QString& text)
    {
        if (!item->isVisible())
            return false;
        if (item->property("text").toString() == text)
            return true;
        const auto children = item->childItems();
        return std::any_of(children.cbegin(), children.cend(), [&](QQuickItem* c) { return shows(c, text); });
    }

    // The texts of the cards a frame about to be drawn shows.
    QStringList cardsInFrame() const
    {
        QStringList texts;
        for (QQuickItem* card : test::findItems(frame->contentItem(), u"notifierCard"_s)) {
            qreal opacity = 1;
            for (QQuickItem* up = card; up; up = up->parentItem())
                opacity *= up->isVisible() ? up->opacity() : 0;
            if (opacity > 0)
                texts.append(card->property("text").toString());
        }
        return texts;
    }

    // What the window system does when it covers the window wholly or maps
    // it on another workspace, and when it shows it again: the window stays
    // visible, its exposure changes and an expose event tells it so. (The
    // offscreen platform holds every visible window exposed.)
    void setExposed(bool exposed)
    {
        QWindowPrivate::get(frame)->exposed = exposed;
        QExposeEvent event(exposed ? QRegion(QRect(QPoint(0, 0), frame->size())) : QRegion());
        QCoreApplication::sendEvent(frame, &event);
    }

    QQuickWindow* frame = nullptr;
    StatusManagerState* toasts = nullptr;
};

TEST_F(FrameToastsTest, EachMessageIsDrawnAndStaysItsWholeTimeFromItsFirstFrame)
{
    for (int i = 0; i < 4; ++i) {
        ASSERT_NO_FATAL_FAILURE(switchTo(true, u"en"_s, u"Settings"_s));
        ASSERT_NO_FATAL_FAILURE(switchTo(false, u"zh_CN"_s, u"设置"_s));
    }
    ASSERT_NO_FATAL_FAILURE(switchTo(true, u"zh_CN"_s, u"设置"_s));

    QElapsedTimer clock;
    clock.start();
    QHash<QString, qint64> firstDrawn;
    QHash<QString, qint64> removed;
    QStringList order;
    QSet<QString> slowed;
    QStringList inFrame;
    QString shownNow;
    // Ends the watching below before what it writes to goes.
    QObject watching;
    // The first frame that shows a card takes 1.5 s, as the first frame of a
    // new way of drawing does under a software renderer.
    QObject::connect(frame, &QQuickWindow::afterAnimating, &watching, [&] {
        inFrame = cardsInFrame();
        for (const QString& text : std::as_const(inFrame))
            if (!slowed.contains(text)) {
                slowed.insert(text);
                QThread::msleep(1500);
            }
    });
    QObject::connect(
        frame, &QQuickWindow::frameSwapped, &watching,
        [&] {
            for (const QString& text : std::as_const(inFrame))
                if (!firstDrawn.contains(text))
                    firstDrawn.insert(text, clock.elapsed());
        },
        Qt::QueuedConnection);
    QObject::connect(toasts, &StatusManagerState::shownChanged, &watching, [&] {
        const QVariantList shown = toasts->shown();
        const QString text = shown.isEmpty() ? QString() : shown.last().toMap().value(u"text"_s).toString();
        if (!shownNow.isEmpty() && text != shownNow)
            removed.insert(shownNow, clock.elapsed());
        if (!text.isEmpty() && text != shownNow)
            order.append(text);
        shownNow = text;
    });

    const QStringList texts = {u"请先填写匹配内容"_s, u"签到成功"_s, u"Official website is not configured"_s};
    for (const QString& text : texts)
        globalState().showNotifier(text);
    ASSERT_TRUE(test::waitUntil([&] { return removed.size() == texts.size(); }));
    EXPECT_EQ(order, texts) << "one at a time, in the order posted";
    for (const QString& text : texts) {
        SCOPED_TRACE(text.toStdString());
        ASSERT_TRUE(firstDrawn.contains(text)) << "never drawn";
        // Its 3 s run from the frame that first showed it. (A timer may fire
        // up to 5 % early.)
        EXPECT_GE(removed.value(text) - firstDrawn.value(text), 2850);
    }
}

// A window that is shown but not exposed (mapped on another workspace,
// wholly covered) draws no frame, so no card of it is ever drawn: each
// message still stays its 3 s and the queue moves on. Each removal timer is
// watched: when it runs out, its message is gone at once.
TEST_F(FrameToastsTest, AWindowShownButNotExposedShowsEachMessageItsTimeAndMovesOn)
{
    setExposed(false);
    ASSERT_TRUE(frame->isVisible());
    ASSERT_FALSE(frame->isExposed());

    QElapsedTimer clock;
    clock.start();
    QHash<QString, qint64> shownAt;
    QHash<QString, qint64> removed;
    QStringList order;
    QStringList stayedAfterItsTime;
    QString shownNow;
    QObject watching;
    QObject::connect(toasts, &StatusManagerState::shownChanged, &watching, [&] {
        const QVariantList shown = toasts->shown();
        const QString text = shown.isEmpty() ? QString() : shown.last().toMap().value(u"text"_s).toString();
        if (!shownNow.isEmpty() && text != shownNow)
            removed.insert(shownNow, clock.elapsed());
        if (!text.isEmpty() && text != shownNow)
            order.append(text);
        shownNow = text;
        // The timer of the message now shown: once the queue has handled
        // its running out, the message must be gone.
        for (QTimer* timer : toasts->findChildren<QTimer*>())
            if (timer->isActive() && !timer->property("watched").toBool()) {
                timer->setProperty("watched", true);
                EXPECT_EQ(timer->intervalAsDuration(), 3000ms);
                // Its time runs from the timer's start, before the card's
                // own handlers of this change (which a loaded machine may
                // keep long) ran ahead of this one.
                shownAt.insert(text, clock.elapsed() - (timer->interval() - timer->remainingTime()));
                QObject::connect(
                    timer, &QTimer::timeout, &watching,
                    [&, text] {
                        if (shownNow == text)
                            stayedAfterItsTime.append(text);
                    },
                    Qt::QueuedConnection);
            }
    });

    const QStringList texts = {u"请先填写匹配内容"_s, u"签到成功"_s};
    for (const QString& text : texts)
        globalState().showNotifier(text);
    ASSERT_TRUE(test::waitUntil([&] { return removed.size() == texts.size() || !stayedAfterItsTime.isEmpty(); }));
    ASSERT_TRUE(stayedAfterItsTime.isEmpty())
        << stayedAfterItsTime.join(u", "_s).toStdString() << " outlived its time: the queue waits for a frame";
    EXPECT_EQ(order.join(u", "_s).toStdString(), texts.join(u", "_s).toStdString());
    for (const QString& text : texts) {
        SCOPED_TRACE(text.toStdString());
        EXPECT_GE(removed.value(text) - shownAt.value(text), 2990);
    }
    // Exposed again, the next message's time runs from its first frame.
    setExposed(true);
    EXPECT_TRUE(test::waitUntil([&] { return toasts->drawing(); }));
}

// An information message (no word of success or failure) wears the colour
// scheme's primary colour in either theme: its "i" is drawn in it, and
// nothing of the badge in the error colour.
TEST_F(FrameToastsTest, AnInformationMessageWearsThePrimaryColourInEitherTheme)
{
    for (const bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        ASSERT_NO_FATAL_FAILURE(switchTo(dark, u"en"_s, u"Settings"_s));
        globalState().showNotifier(u"Official website is not configured"_s);
        QQuickItem* card = nullptr;
        ASSERT_TRUE(test::waitUntil([&] {
            const auto cards = test::findItems(frame->contentItem(), u"notifierCard"_s);
            card = cards.isEmpty() ? nullptr : cards.last();
            return card && test::shownInFull(card);
        }));
        const QColor primary = globalState().theme().scheme().primary;
        const QColor error = card->property("errorColor").value<QColor>();
        EXPECT_EQ(card->property("accent").value<QColor>(), primary);
        EXPECT_EQ(card->property("glyph").toString(), u"i"_s);
        // The "i" is drawn in the primary colour, on the dark card in a light
        // tone of it, so that it reads on its disc.
        const QColor ink = card->property("ink").value<QColor>();
        if (dark) {
            EXPECT_EQ(ink.hslHue(), primary.hslHue());
            EXPECT_GE(ink.lightnessF(), primary.lightnessF());
        } else {
            EXPECT_EQ(ink, primary);
        }
        QQuickItem* badge = test::findItem(card, u"notifierIcon"_s);
        ASSERT_TRUE(badge);
        const QImage shot = frame->grabWindow().convertToFormat(QImage::Format_RGB32);
        const QRect area = badge->mapRectToScene(QRectF(0, 0, badge->width(), badge->height())).toRect();
        const auto near = [](QColor a, QColor b) {
            return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue()) < 30;
        };
        int inPrimary = 0;
        int inError = 0;
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x) {
                const QColor seen = shot.pixelColor(x, y);
                inPrimary += near(seen, ink);
                inError += near(seen, error);
            }
        EXPECT_GE(inPrimary, 8) << "the \"i\" is not drawn in the primary colour";
        EXPECT_EQ(inError, 0);
        toasts->cancelMessage(toasts->shown().first().toMap().value(u"id"_s).toString());
        ASSERT_TRUE(test::waitUntil([&] { return test::findItems(frame->contentItem(), u"notifierCard"_s).isEmpty(); }));
    }
}

} // namespace
} // namespace tovra
