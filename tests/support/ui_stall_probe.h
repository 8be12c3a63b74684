#pragma once
// How long the event loop of this thread went without turning: a precise
// timer due every 5 ms notes the longest gap between its turns.
#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <algorithm>

namespace tovra::test {

class UiStallProbe : public QObject {
public:
    UiStallProbe()
    {
        timer_.setTimerType(Qt::PreciseTimer);
        connect(&timer_, &QTimer::timeout, this, [this] {
            const qint64 now = clock_.elapsed();
            longest_ = std::max(longest_, now - last_ - tickMs);
            last_ = now;
        });
        clock_.start();
        timer_.start(tickMs);
    }
    qint64 longestMs() const { return longest_; }

private:
    static constexpr int tickMs = 5;
    QTimer timer_;
    QElapsedTimer clock_;
    qint64 last_ = 0;
    qint64 longest_ = 0;
};

} // namespace tovra::test
