#include "pages/tovra/brand/tovra_webview_load_guard.h"

#include <QElapsedTimer>
#include <QTest>

#include <gtest/gtest.h>

using namespace tovra::pages::brand;

using namespace tovra;
using namespace std::chrono_literals;
using namespace Qt::StringLiterals;

namespace {

// A timer the test fires by hand, on a clock of its own.
class ManualTimer final : public OneShotTimer {
public:
    struct State {
        std::optional<std::chrono::milliseconds> dueAt; // none: stopped
        std::function<void()> onTimeout;
        std::chrono::milliseconds now{0};
    };
    explicit ManualTimer(State* state) : state_(state) {}
    void start(std::chrono::milliseconds delay, std::function<void()> onTimeout) override
    {
        state_->dueAt = state_->now + delay;
        state_->onTimeout = std::move(onTimeout);
    }
    void stop() override { state_->dueAt.reset(); }

private:
    State* state_;
};

// Moves the clock on, firing the timer when it comes due.
void advance(ManualTimer::State& timer, std::chrono::milliseconds by)
{
    timer.now += by;
    if (timer.dueAt && *timer.dueAt <= timer.now) {
        timer.dueAt.reset();
        timer.onTimeout();
    }
}

} // namespace

TEST(TovraWindowsWebViewLoadGuard, StateMoves)
{
    TovraWindowsWebViewLoadGuard g;
    EXPECT_FALSE(g.completed());
    g.markLoadError(u"net::ERR_ABORTED"_s);
    EXPECT_EQ(g.pendingError(), u"net::ERR_ABORTED"_s);
    EXPECT_EQ(g.shownError(), std::nullopt);
    g.promotePendingErrorIfUncompleted();
    EXPECT_EQ(g.shownError(), u"net::ERR_ABORTED"_s);
    g.markLoading();
    EXPECT_EQ(g.pendingError(), std::nullopt);
    EXPECT_EQ(g.shownError(), std::nullopt);

    g.markCompleted();
    g.markLoadError(u"late"_s); // after completion: ignored
    g.promotePendingErrorIfUncompleted();
    EXPECT_TRUE(g.completed());
    EXPECT_EQ(g.pendingError(), std::nullopt);
    EXPECT_EQ(g.shownError(), std::nullopt);

    // Promoting without a pending error shows nothing.
    g.markLoading();
    g.promotePendingErrorIfUncompleted();
    EXPECT_EQ(g.shownError(), std::nullopt);
}

TEST(TovraWebViewLoadErrorDelay, AnErrorIsShownOnlyWhenThePageHasNotCompletedThreeSecondsLater)
{
    struct Step {
        enum Kind { loading, error, completed, wait } kind;
        std::chrono::milliseconds ms{0};
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
        QStringList shown;
    };
    const Case cases[] = {
        {"error then completion 1 s later",
         {{Step::loading}, {Step::error}, {Step::wait, 1s}, {Step::completed}, {Step::wait, 5s}},
         {}},
        {"error without completion", {{Step::loading}, {Step::error}, {Step::wait, 2999ms}}, {}},
        {"error without completion, 3 s on", {{Step::loading}, {Step::error}, {Step::wait, 3s}}, {u"e1"_s}},
        {"error after completion", {{Step::loading}, {Step::completed}, {Step::error}, {Step::wait, 5s}}, {}},
        // A second error restarts the wait and is the one shown.
        {"two errors", {{Step::loading}, {Step::error}, {Step::wait, 2s}, {Step::error}, {Step::wait, 2s}}, {}},
        {"two errors, 3 s after the second",
         {{Step::loading}, {Step::error}, {Step::wait, 2s}, {Step::error}, {Step::wait, 3s}},
         {u"e2"_s}},
        // A new load forgets the error; the timer still fires but shows nothing.
        {"new load after an error", {{Step::loading}, {Step::error}, {Step::loading}, {Step::wait, 5s}}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ManualTimer::State timer;
        TovraWebViewLoadErrorDelay delay(std::make_unique<ManualTimer>(&timer));
        QStringList shown;
        QObject::connect(&delay, &TovraWebViewLoadErrorDelay::errorShown, &delay,
                         [&shown](const QString& text) { shown.append(text); });
        int errors = 0;
        for (const Step& s : c.steps) {
            switch (s.kind) {
            case Step::loading:
                delay.loading();
                break;
            case Step::error:
                delay.failed(u"e%1"_s.arg(++errors));
                break;
            case Step::completed:
                delay.completed();
                break;
            case Step::wait:
                advance(timer, s.ms);
                break;
            }
        }
        EXPECT_EQ(shown, c.shown);
    }
}

// The wait is three seconds; the table above drives it by the fake clock.
TEST(TovraWebViewLoadErrorDelay, WaitsThreeSeconds)
{
    EXPECT_EQ(TovraWebViewLoadErrorDelay::errorDelay, 3s);
    ManualTimer::State timer;
    TovraWebViewLoadErrorDelay delay(std::make_unique<ManualTimer>(&timer));
    delay.loading();
    delay.failed(u"offline"_s);
    ASSERT_TRUE(timer.dueAt.has_value());
    EXPECT_EQ(*timer.dueAt, 3s);
}

// The timer the delay makes by default runs on the event loop: it fires once
// after the delay it was started with, and not at all once stopped.
TEST(TovraWebViewLoadErrorDelay, DefaultTimerFiresOnceUnlessStopped)
{
    auto timer = makeQtOneShotTimer();
    int fired = 0;
    QElapsedTimer clock;
    clock.start();
    timer->start(20ms, [&fired] { ++fired; });
    EXPECT_TRUE(QTest::qWaitFor([&fired] { return fired > 0; }, 5000));
    EXPECT_GE(clock.elapsed(), 20);
    QTest::qWait(60);
    EXPECT_EQ(fired, 1);

    timer->start(20ms, [&fired] { ++fired; });
    timer->stop();
    QTest::qWait(60);
    EXPECT_EQ(fired, 1);
}
