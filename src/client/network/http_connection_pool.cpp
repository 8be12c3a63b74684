#include "network/http_connection_pool.h"

#include <QCoreApplication>

#include <poll.h>

#include <algorithm>
#include <optional>

using namespace Qt::StringLiterals;

namespace tovra {

HttpConnectionPool::HttpConnectionPool(HttpConnectionPoolLimits limits)
    : limits_(limits), gate_(std::make_shared<HttpConnectionGate>(limits.perOrigin))
{
    expiry_.setSingleShot(true);
    QObject::connect(&expiry_, &QTimer::timeout, &watcher_, [this] { closeExpired(); });
}

HttpConnectionPool::~HttpConnectionPool()
{
    for (auto& [key, list] : idle_)
        for (Idle& idle : list) {
            idle.socket->disconnect(&watcher_);
            idle.socket->abort();
        }
}

QCoro::Task<HttpExchangeAnswer> HttpConnectionPool::exchange(HttpExchangeRequest request, HttpExchangeOptions options)
{
    // Kept for the whole exchange: its owner may let go of the pool meanwhile.
    const std::shared_ptr<HttpConnectionPool> self = shared_from_this();
    const QString key = keyOf(request.url, options.proxy);
    HttpConnectionGate::Turn turn(gate_, key);
    HttpConnectionGate::Turn::Wait waiting = turn.wait();
    co_await waiting;
    // A read is kept as it was asked, headers still to be made: should a kept
    // connection lose it, it goes out once more with headers of its own.
    std::optional<HttpExchangeRequest> again;
    if (mayGoAgain(request))
        again = request;
    // Before a kept connection is taken: nothing is lost when it throws.
    completeRequestHeaders(request);
    std::unique_ptr<QSslSocket> kept = take(key, request.repeatable);
    QCoro::Task<HttpKeptExchange> running = httpExchangeKeeping(std::move(request), options, std::move(kept));
    HttpKeptExchange done = co_await running;
    if (done.lostUnanswered && again) {
        // On a new connection: another kept one may be closing as well.
        QCoro::Task<HttpKeptExchange> retrying = httpExchangeKeeping(std::move(*again), std::move(options), nullptr);
        done = co_await retrying;
    }
    // Before the turn passes on: the next request finds it.
    if (done.connection)
        keep(key, std::move(done.connection));
    // This runs inside the signal of the socket that brought the end, which
    // must outlive it: a pool its owner let go of meanwhile ends (closing
    // its idle sockets) from the event loop.
    if (self.use_count() == 1)
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [last = self] {}, Qt::QueuedConnection);
    if (!done.answer)
        throw std::move(*done.failure);
    co_return std::move(*done.answer);
}

bool HttpConnectionPool::mayGoAgain(const HttpExchangeRequest& request)
{
    return request.repeatable && (request.method == "GET" || request.method == "HEAD");
}

bool HttpConnectionPool::wouldWait(const QUrl& url, const QNetworkProxy& proxy) const
{
    return !gate_->hasRoom(keyOf(url, proxy));
}

int HttpConnectionPool::idleConnections() const
{
    int count = 0;
    for (const auto& [key, list] : idle_)
        count += int(list.size());
    return count;
}

bool HttpConnectionPool::looksOpen(QSslSocket& socket)
{
    if (socket.state() != QAbstractSocket::ConnectedState || socket.bytesAvailable() > 0
        || socket.encryptedBytesAvailable() > 0)
        return false;
    // Asked of the socket itself, not of the event loop, which may not have
    // seen yet what arrived: readable is a close notice, the end of the
    // stream, an error or bytes nobody asked for.
    const qintptr descriptor = socket.socketDescriptor();
    if (descriptor < 0)
        return false;
    pollfd watched{int(descriptor), POLLIN | POLLRDHUP, 0};
    return ::poll(&watched, 1, 0) == 0;
}

QString HttpConnectionPool::keyOf(const QUrl& url, const QNetworkProxy& proxy)
{
    return HttpConnectionGate::originOf(url) + u" via "_s + QString::number(int(proxy.type())) + u' ' + proxy.hostName()
           + u':' + QString::number(proxy.port()) + u' ' + proxy.user();
}

std::unique_ptr<QSslSocket> HttpConnectionPool::take(const QString& key, bool repeatable)
{
    const auto it = idle_.find(key);
    if (it == idle_.end())
        return nullptr;
    std::vector<Idle>& list = it->second;
    std::unique_ptr<QSslSocket> found;
    while (!list.empty()) {
        Idle& newest = list.back();
        const bool open = looksOpen(*newest.socket);
        // Open, but idle too long to carry what must not be sent twice: it
        // stays for requests that may; the older ones are older still.
        if (open && !repeatable && newest.since.elapsed() >= limits_.sureOpenFor.count())
            break;
        std::unique_ptr<QSslSocket> socket = std::move(newest.socket);
        list.pop_back();
        socket->disconnect(&watcher_);
        if (open) {
            found = std::move(socket);
            break;
        }
        close(std::move(socket));
    }
    if (list.empty())
        idle_.erase(it);
    return found;
}

void HttpConnectionPool::keep(const QString& key, std::unique_ptr<QSslSocket> socket)
{
    if (!looksOpen(*socket)) {
        close(std::move(socket));
        return;
    }
    QSslSocket* raw = socket.get();
    // Nothing is to arrive on an idle connection: whatever does ends it.
    QObject::connect(raw, &QIODevice::readyRead, &watcher_, [this, raw] { drop(raw); });
    QObject::connect(raw, &QAbstractSocket::disconnected, &watcher_, [this, raw] { drop(raw); });
    QObject::connect(raw, &QAbstractSocket::errorOccurred, &watcher_, [this, raw] { drop(raw); });
    std::vector<Idle>& list = idle_[key];
    list.push_back(Idle{std::move(socket), {}});
    list.back().since.start();
    if (int(list.size()) > limits_.maxIdlePerOrigin) {
        std::unique_ptr<QSslSocket> oldest = std::move(list.front().socket);
        list.erase(list.begin());
        oldest->disconnect(&watcher_);
        close(std::move(oldest));
    }
    if (!expiry_.isActive())
        expiry_.start(limits_.idleTimeout);
}

void HttpConnectionPool::drop(QSslSocket* socket)
{
    for (auto it = idle_.begin(); it != idle_.end(); ++it) {
        std::vector<Idle>& list = it->second;
        const auto found =
            std::find_if(list.begin(), list.end(), [socket](const Idle& idle) { return idle.socket.get() == socket; });
        if (found == list.end())
            continue;
        std::unique_ptr<QSslSocket> gone = std::move(found->socket);
        list.erase(found);
        if (list.empty())
            idle_.erase(it);
        gone->disconnect(&watcher_);
        close(std::move(gone));
        return;
    }
}

void HttpConnectionPool::closeExpired()
{
    const qint64 timeout = limits_.idleTimeout.count();
    qint64 next = -1;
    for (auto it = idle_.begin(); it != idle_.end();) {
        std::vector<Idle>& list = it->second;
        while (!list.empty() && list.front().since.elapsed() >= timeout) {
            std::unique_ptr<QSslSocket> expired = std::move(list.front().socket);
            list.erase(list.begin());
            expired->disconnect(&watcher_);
            close(std::move(expired));
        }
        if (list.empty()) {
            it = idle_.erase(it);
            continue;
        }
        const qint64 left = timeout - list.front().since.elapsed();
        next = next < 0 ? left : std::min(next, left);
        ++it;
    }
    if (next >= 0)
        expiry_.start(int(std::max<qint64>(next, 1)));
}

void HttpConnectionPool::close(std::unique_ptr<QSslSocket> socket)
{
    socket->abort();
    // It may be in the middle of emitting a signal.
    socket.release()->deleteLater();
}

} // namespace tovra
