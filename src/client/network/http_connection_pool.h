#pragma once
// Kept HTTP/1.1 connections, per origin (scheme, host, port) and route (the
// proxy, or none): a request goes on an open connection an earlier answer
// left on its route, else on a new one, which is kept in turn when its answer
// leaves it open. A connection opened direct never carries a request that is
// to go through a proxy, nor the other way round. Each request is written
// once and never again (see http_exchange.h): a connection that fails under
// it fails the request, with one exception below.
//
// A server may close a kept connection while it is idle, and a request
// written then is lost. So a kept connection is looked at just before it is
// used: one on which anything has arrived since its answer (the server's
// close notice, the end of its stream, stray bytes) or whose socket is no
// longer connected is closed and not used. A request that must not be sent
// twice (not HttpExchangeRequest::repeatable) goes on a kept connection only
// when that also answered a moment ago (`sureOpenFor`), else on a new one:
// a server does not close a connection it has just answered on, whereas one
// idle for longer may be closing it while the request travels.
//
// That close can still cross a request on its way. A read (a repeatable GET
// or HEAD) whose kept connection then closes before any byte of an answer
// arrives goes out once more, on a new connection, with its headers made
// anew, as HTTP clients do for idempotent requests; the server most likely
// never read it, and reading twice does no harm. Anything else (an order, a
// transfer) fails with the connection's error and is never sent again.
//
// At most `perOrigin` requests are under way to one origin at once (others
// wait their turn in order), so no more connections than that are open to it.
// Idle connections are closed after `idleTimeout`.
//
// One pool serves one TLS configuration and one peer check per host: a kept
// connection is not checked again, so every request to an origin through a
// pool gives the same HttpExchangeOptions::tls and acceptPeer.
#include "network/http_connection_gate.h"
#include "network/http_exchange.h"

#include <QElapsedTimer>
#include <QObject>
#include <QSslSocket>
#include <QString>
#include <QTimer>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <memory>
#include <unordered_map>
#include <vector>

namespace tovra {

struct HttpConnectionPoolLimits {
    int perOrigin = 6;
    int maxIdlePerOrigin = 6;
    std::chrono::milliseconds idleTimeout{30'000};
    std::chrono::milliseconds sureOpenFor{2'000};
};

class HttpConnectionPool : public std::enable_shared_from_this<HttpConnectionPool> {
public:
    explicit HttpConnectionPool(HttpConnectionPoolLimits limits = {});
    HttpConnectionPool(const HttpConnectionPool&) = delete;
    HttpConnectionPool& operator=(const HttpConnectionPool&) = delete;
    ~HttpConnectionPool();

    // As httpExchange, on a kept connection when one may serve. The pool
    // lives on while the task runs (it must be held by a shared_ptr).
    QCoro::Task<HttpExchangeAnswer> exchange(HttpExchangeRequest request, HttpExchangeOptions options);

    // Whether a request to the URL through the proxy would wait for its
    // turn (others take all the places of its origin).
    bool wouldWait(const QUrl& url, const QNetworkProxy& proxy) const;

    // Idle connections, all origins together.
    int idleConnections() const;

    // Whether a kept connection may still carry a request: connected, and
    // nothing has arrived on it, not even the end of its stream.
    static bool looksOpen(QSslSocket& socket);

private:
    struct Idle {
        std::unique_ptr<QSslSocket> socket;
        QElapsedTimer since;
    };

    static QString keyOf(const QUrl& url, const QNetworkProxy& proxy);
    // Whether the request may go out once more after a kept connection lost
    // it unanswered.
    static bool mayGoAgain(const HttpExchangeRequest& request);
    // The newest idle connection of the key that may carry the request.
    std::unique_ptr<QSslSocket> take(const QString& key, bool repeatable);
    void keep(const QString& key, std::unique_ptr<QSslSocket> socket);
    void drop(QSslSocket* socket);
    void closeExpired();
    static void close(std::unique_ptr<QSslSocket> socket);

    HttpConnectionPoolLimits limits_;
    std::shared_ptr<HttpConnectionGate> gate_;
    // Oldest first.
    std::unordered_map<QString, std::vector<Idle>> idle_;
    // The receiver of the idle connections' signals, and the idle time-out.
    QObject watcher_;
    QTimer expiry_;
};

} // namespace tovra
