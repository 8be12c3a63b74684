/*
 * Carries one gateway request over a connection pool and shapes the reply by the response type
 * asked for. send() fills the exchange options from the settings, adds a leaf check for pinned
 * hosts and waits for the pool. A bytes reply keeps its raw body; a JSON reply goes through
 * decodeGatewayBody(), on the spot when small, on a worker when large. Members are read only
 * before the wait, so what is needed afterwards lives in the coroutine itself.
 */
#include "gateway/gateway_http.h"

#include "network/http_connection_pool.h"
#include "network/proxy_choice.h"

#include <QCryptographicHash>
#include <QSslConfiguration>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

#include <memory>

using namespace Qt::StringLiterals;

namespace tovra {

namespace {

using GatewayBody = decltype(GatewayAnswer::body);

} // namespace

bool gatewayLeafPinAccepts(const QHash<QString, QStringList>& pins, const QString& host, const QSslCertificate& leaf)
{
    const QStringList accepted = pins.value(host.toLower());
    if (accepted.isEmpty())
        return true;
    if (leaf.isNull())
        return false;
    return accepted.contains(QString::fromLatin1(leaf.digest(QCryptographicHash::Sha256).toBase64()));
}

decltype(GatewayAnswer::body) decodeGatewayBody(const QByteArray& bytes, const std::optional<QString>& contentType)
{
    if (bytes.isEmpty())
        return std::monostate{};
    // Failing the depth check or the parse is no error here: the body then falls through to text,
    // so a broken answer labelled JSON still reaches the caller as a string.
    if (contentType && contentType->contains(u"json"_s, Qt::CaseInsensitive)
        && jsonShapeWithin(bytes, maxGatewayJsonDepth)) {
        Json json = Json::parse(bytes.constBegin(), bytes.constEnd(), nullptr, false);
        if (!json.is_discarded())
            return json;
    }
    return QString::fromUtf8(bytes);
}

GatewayHttp::GatewayHttp(const GatewaySettings& settings, QObject* parent)
    : QObject(parent), settings_(settings), pool_(std::make_shared<HttpConnectionPool>())
{
    tls_ = QSslConfiguration::defaultConfiguration();
    // setCaCertificates() replaces the whole list, so the default authorities are put in front of
    // the extra ones; passing the extras alone would reject gateways with ordinary certificates.
    if (!settings_.extraCaCertificates.isEmpty())
        tls_.setCaCertificates(tls_.caCertificates() + settings_.extraCaCertificates);
}

bool GatewayHttp::wouldWait(const QUrl& url) const { return pool_->wouldWait(url, chooseProxy(url)); }

QCoro::Task<GatewayAnswer> GatewayHttp::send(GatewayHttpRequest request)
{
    const bool json = request.responseType == GatewayResponseType::json;
    // Given at once: the platform's default configuration is not made and
    // dropped for every request.
    HttpExchangeOptions options{tls_, chooseProxy(request.url), {}, {}};
    options.limits.connectTimeout = settings_.connectTimeout;
    options.limits.receiveTimeout = settings_.receiveTimeout;
    options.limits.maxBodyBytes = json ? settings_.maxJsonBytes : settings_.maxBytesBody;
    const QString host = request.url.host();
    // The check is installed only for hosts with pins. It holds its own copies of the table and
    // the host, because it may run after this object is gone.
    if (!settings_.pinnedLeafSha256.value(host.toLower()).isEmpty())
        options.acceptPeer = [pins = settings_.pinnedLeafSha256, host](const QSslCertificate& leaf) {
            return gatewayLeafPinAccepts(pins, host, leaf);
        };

    // Nothing below reads this object: it may be gone when the answer is in.
    HttpExchangeRequest wire{std::move(request.method), std::move(request.url), std::move(request.headers),
                             std::move(request.body), request.repeatable};
    wire.completeHeaders = std::move(request.completeHeaders);
    QCoro::Task<HttpExchangeAnswer> exchange = pool_->exchange(std::move(wire), std::move(options));
    HttpExchangeAnswer raw = co_await exchange;

    GatewayAnswer answer;
    answer.statusCode = raw.statusCode;
    answer.headers = std::move(raw.headers);
    if (!json) {
        answer.body = std::move(raw.body);
        co_return answer;
    }
    const std::optional<QString> contentType = answer.header("content-type");
    // A body of 65535 bytes is decoded right here; from 65536 on it goes to the worker.
    if (raw.body.size() < gatewayBackgroundDecodeBytes) {
        answer.body = decodeGatewayBody(raw.body, contentType);
        co_return answer;
    }
    // The worker gets its own copies of the bytes and the type; the decoded
    // body comes back behind a pointer, so that it is moved, not copied, here.
    QFuture<std::shared_ptr<GatewayBody>> decoding = QtConcurrent::run(
        [](const QByteArray& bytes, const std::optional<QString>& type) {
            return std::make_shared<GatewayBody>(decodeGatewayBody(bytes, type));
        },
        raw.body, contentType);
    const std::shared_ptr<GatewayBody> decoded = co_await decoding;
    answer.body = std::move(*decoded);
    co_return answer;
}

} // namespace tovra
