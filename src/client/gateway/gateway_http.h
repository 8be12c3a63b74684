#pragma once
// The HTTP client of the gateway: sends one request and gives every answer
// that has a status as a GatewayAnswer (redirects are answers too). Transport
// failures (no status) throw the client's RequestException. Each send goes on
// the wire once, on a kept connection or a new one, and is never sent again
// behind the caller's back: a lost answer is the caller's to deal with. The
// one exception is a read that a kept connection, closed by the server as it
// went out, lost before any byte of an answer: that goes once more on a new
// connection, signed anew. A send that must not repeat goes only on a
// connection known to be open (see network/http_connection_pool.h). Its
// proxy is the process-wide choice, asked per request, and a kept connection
// carries only requests of the route it was opened on. Certificates are
// validated by the platform's rules, with the settings' extra CAs trusted on
// top, and hosts of the settings' pin table must show one of their pinned
// leaf certificates besides (a refused one is a certificate error, and
// nothing is sent).
#include "gateway/gateway_answer.h"
#include "gateway/gateway_settings.h"
#include "gateway/gateway_signing.h"

#include <QObject>
#include <QSslConfiguration>
#include <QUrl>

#include <functional>

#include <qcoro/qcorotask.h>

#include <memory>

namespace tovra {

class HttpConnectionPool;

enum class GatewayResponseType { json, bytes };

struct GatewayHttpRequest {
    QByteArray method;
    QUrl url;
    HeaderList headers;
    // Empty: no body is sent.
    QByteArray body;
    GatewayResponseType responseType = GatewayResponseType::json;
    // Whether the gateway may see it twice without harm (reads, sign-in);
    // not an order or a transfer.
    bool repeatable = false;
    // Adds the signing headers when the request's turn on a connection has
    // come (see HttpExchangeRequest::completeHeaders).
    std::function<void(HeaderList& headers)> completeHeaders = {};
};

class GatewayHttp : public QObject {
    Q_OBJECT
public:
    GatewayHttp(const GatewaySettings& settings, QObject* parent = nullptr);

    // Connecting and sending may take the connection limit in all; after
    // that the whole answer must be in within the receive limit.
    QCoro::Task<GatewayAnswer> send(GatewayHttpRequest request);
    // Whether a request to the URL sent now would wait for a connection:
    // the others under way to its gateway take them all.
    bool wouldWait(const QUrl& url) const;

private:
    GatewaySettings settings_;
    // Requests to one gateway beyond six at once wait for their turn, as
    // browsers do, on connections kept between requests.
    std::shared_ptr<HttpConnectionPool> pool_;
    QSslConfiguration tls_;
};

// Whether the leaf certificate passes the pin table for the host: hosts
// without pins pass; pinned hosts need a certificate whose SHA-256 (standard
// base64 of the DER) is listed.
bool gatewayLeafPinAccepts(const QHash<QString, QStringList>& pins, const QString& host, const QSslCertificate& leaf);

// JSON nested deeper than this is read as text, never parsed.
inline constexpr int maxGatewayJsonDepth = 256;
// The body as the pipeline sees it: JSON when the content type names JSON and
// it parses (within the depth), else text; no body when empty.
decltype(GatewayAnswer::body) decodeGatewayBody(const QByteArray& bytes, const std::optional<QString>& contentType);
// Bodies at least this long are decoded on a worker thread: parsing answers
// of megabytes would hold the UI thread for longer than frames allow.
inline constexpr qsizetype gatewayBackgroundDecodeBytes = 64 * 1024;

} // namespace tovra
