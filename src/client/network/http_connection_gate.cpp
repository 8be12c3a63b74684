/*
 * Counts the places taken per origin and hands a freed one straight to the oldest waiter still
 * alive. A Turn takes a place at once or queues a Waiter it owns, which the queue references only
 * weakly, so dropping the Turn also cancels its wait.
 */
#include "network/http_connection_gate.h"

#include <QTimer>

using namespace Qt::StringLiterals;

namespace tovra {

HttpConnectionGate::Turn::Turn(std::shared_ptr<HttpConnectionGate> gate, QString origin)
    : gate_(std::move(gate)), origin_(std::move(origin))
{}

HttpConnectionGate::Turn::~Turn()
{
    // A queued turn never sets holding_: its place shows in granted, even before it resumes.
    if (holding_ || (waiter_ && waiter_->granted))
        gate_->release(origin_);
}

bool HttpConnectionGate::Turn::take()
{
    int& busy = gate_->busy_[origin_];
    if (busy >= gate_->perOrigin_)
        return false;
    ++busy;
    holding_ = true;
    return true;
}

void HttpConnectionGate::Turn::queue(std::coroutine_handle<> waiting)
{
    waiter_ = std::make_shared<Waiter>(Waiter{waiting});
    gate_->queues_[origin_].append(waiter_);
}

QString HttpConnectionGate::originOf(const QUrl& url)
{
    // With the default port filled in, https with no port and with :443 share one key.
    return url.scheme() + u"://"_s + url.host() + u':' + QString::number(url.port(url.scheme() == u"https" ? 443 : 80));
}

void HttpConnectionGate::release(const QString& origin)
{
    // The turn passes to the first waiter still there, resumed from the event
    // loop; a waiter gone before then passes it on from its destructor.
    QList<std::weak_ptr<Waiter>>& queue = queues_[origin];
    while (!queue.isEmpty()) {
        const std::shared_ptr<Waiter> next = queue.takeFirst().lock();
        if (!next)
            continue;
        next->granted = true;
        QTimer::singleShot(0, [weak = std::weak_ptr<Waiter>(next)] {
            if (const std::shared_ptr<Waiter> w = weak.lock())
                w->handle.resume();
        });
        // The count stays: at 6 of 6, one leaves, one enters, still 6.
        return;
    }
    queues_.remove(origin);
    if (--busy_[origin] <= 0)
        busy_.remove(origin);
}

} // namespace tovra
