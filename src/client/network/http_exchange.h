#pragma once
// One HTTP/1.1 request, written to the wire once and never again: a
// connection that fails before the whole answer is in fails the request,
// whatever the server did with it. Sending it again is the caller's decision,
// with a request it may sign anew (one-time nonces, orders and transfers that
// must not run twice). The request goes on a connection of its own, or on an
// open one a pool kept (network/http_connection_pool.h).
//
// Both time limits are totals. Connecting (name lookup, proxy, TLS handshake)
// and writing the request share the connection limit; the whole answer must
// be in within the receive limit from then on, however slowly it trickles.
// The answer's head and body have size limits; a body comes with a length, in
// chunks, or until the connection closes. No content coding is asked for, so
// none is undone.
#include "network/request.h"

#include <QByteArray>
#include <QList>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QUrl>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace tovra {

struct HttpExchangeLimits {
    std::chrono::milliseconds connectTimeout{12'000};
    std::chrono::milliseconds receiveTimeout{30'000};
    // Status line and header fields, interim answers and trailers included.
    qint64 maxHeadBytes = 64 * 1024;
    qint64 maxBodyBytes = 8ll * 1024 * 1024;
};

struct HttpExchangeRequest {
    QByteArray method;
    QUrl url; // http or https, with a host
    // Sent in this order after "Host"; the framing fields ("Host",
    // "Content-Length", "Transfer-Encoding", "Connection") are the exchange's
    // own and are not taken from here.
    QList<std::pair<QByteArray, QByteArray>> headers;
    // Empty: no body ("Content-Length: 0" on methods that carry one).
    QByteArray body;
    // Whether the server may see it twice without harm (a read). One that
    // may not (an order, a transfer) goes on a kept connection only when
    // that is known to be open; a GET or HEAD that may goes out once more
    // when a kept connection loses it unanswered. See HttpConnectionPool.
    bool repeatable = false;
    // Called when the request's turn has come and just before it goes out,
    // once each time it goes out: adds the headers that must be fresh on the
    // wire (a time stamp, a one-time nonce, a signature over them), however
    // long the request waited for a connection. What it throws fails the
    // request unsent.
    std::function<void(QList<std::pair<QByteArray, QByteArray>>& headers)> completeHeaders = {};
};

// Runs the request's completeHeaders, once.
void completeRequestHeaders(HttpExchangeRequest& request);

struct HttpExchangeAnswer {
    int statusCode = 0;
    QList<QNetworkReply::RawHeaderPair> headers;
    QByteArray body;
};

struct HttpExchangeOptions {
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    QNetworkProxy proxy{QNetworkProxy::NoProxy};
    HttpExchangeLimits limits;
    // Once the TLS handshake is done and before anything is written: whether
    // this peer (its leaf certificate) may receive the request. Null: any
    // peer the platform's checks accept.
    std::function<bool(const QSslCertificate& leaf)> acceptPeer;
};

// The answer, whatever its status (redirects and interim answers are not
// followed; an interim 1xx answer is skipped). Failures throw a
// RequestException: kind timeout when a limit ran out; connection when the
// connection was refused or closed before the answer was whole; certificate
// for a failed handshake or a refused peer (then nothing was written);
// unknown for a malformed or oversized answer and for a request that cannot
// be written (no host, a line break in a header).
QCoro::Task<HttpExchangeAnswer> httpExchange(HttpExchangeRequest request, HttpExchangeOptions options);

// The answer, and the connection when it may carry another request: the
// answer was whole and framed by its length or chunks, nothing followed it,
// and the server did not ask to close (nor spoke HTTP/1.0). The request goes
// on `kept` when given (an open connection, of the request's scheme, host,
// port and proxy; the peer check is not made again), else on a new
// connection; either way it asks to keep the connection. Fails as
// httpExchange does, but gives the failure rather than throwing it (only a
// failure to make its headers is thrown); a failed connection is closed,
// never handed back.
struct HttpKeptExchange {
    std::optional<HttpExchangeAnswer> answer;
    std::optional<RequestException> failure; // when there is no answer
    // The request went on `kept`, and that closed before any byte of an
    // answer came: the server had ended the connection as it went out, or
    // it dropped the request unanswered.
    bool lostUnanswered = false;
    std::unique_ptr<QSslSocket> connection;
};
QCoro::Task<HttpKeptExchange> httpExchangeKeeping(HttpExchangeRequest request, HttpExchangeOptions options,
                                                  std::unique_ptr<QSslSocket> kept);

} // namespace tovra
