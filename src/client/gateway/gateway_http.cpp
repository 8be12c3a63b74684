#include "gateway/gateway_http.h"

#include "network/proxy_choice.h"
#include "network/request.h"

#include <QCryptographicHash>
#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QSslConfiguration>
#include <QTimer>

#include <qcoro/qcoronetworkreply.h>

#include <memory>
#include <vector>

using namespace Qt::StringLiterals;

namespace tovra {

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
    if (contentType && contentType->contains(u"json"_s, Qt::CaseInsensitive)
        && jsonShapeWithin(bytes, maxGatewayJsonDepth)) {
        Json json = Json::parse(bytes.constBegin(), bytes.constEnd(), nullptr, false);
        if (!json.is_discarded())
            return json;
    }
    return QString::fromUtf8(bytes);
}

GatewayHttp::GatewayHttp(const GatewaySettings& settings, QObject* parent)
    : QObject(parent), manager_(new QNetworkAccessManager(this)), settings_(settings)
{
    manager_->setProxyFactory(new ProxyChoiceFactory);
    // One configuration for every request: connections are reused only
    // between requests of equal configurations.
    tls_ = QSslConfiguration::defaultConfiguration();
    if (!settings_.extraCaCertificates.isEmpty())
        tls_.setCaCertificates(tls_.caCertificates() + settings_.extraCaCertificates);
}

QCoro::Task<GatewayAnswer> GatewayHttp::send(GatewayHttpRequest request)
{
    QNetworkRequest req(request.url);
    req.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    req.setSslConfiguration(tls_);
    for (const auto& [name, value] : request.headers)
        req.setRawHeader(name, value);

    QNetworkReply* raw = request.body.isEmpty() ? manager_->sendCustomRequest(req, request.method)
                                                : manager_->sendCustomRequest(req, request.method, request.body);
    std::unique_ptr<QNetworkReply, QScopedPointerDeleteLater> reply(raw);

    // One timer: the connection limit until the request is out, then the
    // receive limit, restarted by every arriving byte.
    const qint64 limit =
        request.responseType == GatewayResponseType::json ? settings_.maxJsonBytes : settings_.maxBytesBody;
    auto timedOut = std::make_shared<bool>(false);
    auto tooLarge = std::make_shared<bool>(false);
    // A pinned host shows one of its known leaf certificates: checked once the
    // handshake is done, before the request is written, and on the answer.
    auto pinRefused = std::make_shared<bool>(false);
    const QString host = request.url.host();
    if (!settings_.pinnedLeafSha256.value(host.toLower()).isEmpty()) {
        const auto pins = settings_.pinnedLeafSha256;
        connect(raw, &QNetworkReply::encrypted, raw, [raw, pins, host, pinRefused] {
            if (!gatewayLeafPinAccepts(pins, host, raw->sslConfiguration().peerCertificate())) {
                *pinRefused = true;
                raw->abort();
            }
        });
    }
    auto* timer = new QTimer(raw);
    timer->setSingleShot(true);
    connect(timer, &QTimer::timeout, raw, [raw, timedOut] {
        *timedOut = true;
        raw->abort();
    });
    const auto receiveLimit = settings_.receiveTimeout;
    connect(raw, &QNetworkReply::requestSent, timer, [timer, receiveLimit] { timer->start(receiveLimit); });
    connect(raw, &QNetworkReply::downloadProgress, raw,
            [raw, timer, receiveLimit, limit, tooLarge](qint64 received, qint64 total) {
                if (received > limit || total > limit) {
                    *tooLarge = true;
                    raw->abort();
                    return;
                }
                timer->start(receiveLimit);
            });
    timer->start(settings_.connectTimeout);

    co_await raw;
    timer->stop();

    const QUrl& url = request.url;
    if (!*pinRefused && !*timedOut
        && !gatewayLeafPinAccepts(settings_.pinnedLeafSha256, host, raw->sslConfiguration().peerCertificate()))
        *pinRefused = true;
    if (*pinRefused)
        throw RequestException(RequestException::Kind::certificate,
                               u"The server's certificate is not the one pinned for its host: "_s
                                   + QString::fromLatin1(request.method) + u' ' + urlForLog(url),
                               QNetworkReply::SslHandshakeFailedError);
    if (*tooLarge)
        throw RequestException(RequestException::Kind::unknown,
                               u"The gateway's answer is larger than %1 MiB: "_s.arg(limit / (1024 * 1024))
                                   + QString::fromLatin1(request.method) + u' ' + urlForLog(url));
    if (*timedOut)
        throw RequestException(RequestException::Kind::timeout,
                               describeNetworkError(QNetworkReply::TimeoutError, request.method, url),
                               QNetworkReply::TimeoutError);
    const QVariant status = raw->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid()) {
        const auto error = raw->error() == QNetworkReply::NoError ? QNetworkReply::UnknownNetworkError : raw->error();
        throw RequestException(requestErrorKind(error), describeNetworkError(error, request.method, url), error);
    }

    GatewayAnswer answer;
    answer.statusCode = status.toInt();
    answer.headers = raw->rawHeaderPairs();
    const QByteArray bytes = raw->readAll();
    if (request.responseType == GatewayResponseType::bytes)
        answer.body = bytes;
    else
        answer.body = decodeGatewayBody(bytes, answer.header("content-type"));
    co_return answer;
}

} // namespace tovra
