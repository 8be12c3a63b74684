#include "actions/delay_bursts.h"

#include "actions/proxies_action.h"

#include <QDebug>
#include <QScopeGuard>

#include <algorithm>
#include <exception>
#include <utility>

namespace tovra {

DelayBursts::DelayBursts(QPointer<StateContainer> cells) : cells_(std::move(cells))
{
    timer_.setSingleShot(true);
    timer_.setTimerType(Qt::PreciseTimer);
    // A write from the timer has nobody to throw to: it is logged.
    QObject::connect(&timer_, &QTimer::timeout, [this] {
        try {
            flush();
        } catch (const std::exception& e) {
            qWarning().noquote() << "node delays not written:" << e.what();
        }
    });
}

void DelayBursts::add(Delay delay)
{
    pending_.append(std::move(delay));
    if (timer_.isActive())
        return;
    const qint64 sinceLast = lastFlush_.isValid() ? lastFlush_.elapsed() : burstSpacing.count();
    timer_.start(std::chrono::milliseconds(std::max<qint64>(0, burstSpacing.count() - sinceLast)));
}

void DelayBursts::flush()
{
    timer_.stop();
    if (pending_.isEmpty())
        return;
    const QList<Delay> burst = std::exchange(pending_, {});
    // The spacing counts from when a write has landed, so a large write that
    // takes a while does not shorten the pause its readers get before the next.
    const auto landed = qScopeGuard([this] { lastFlush_.start(); });
    if (cells_)
        cells_->notifier(proxiesActionProvider()).setDelays(burst);
}

} // namespace tovra
