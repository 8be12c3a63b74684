/*
 * Signs gateway requests with the device's key, either at the moment of sending or ahead of it on
 * a worker. Both ways end in buildSignedHeaders, which signs the text from gatewayTextToSign and
 * puts the values needed to rebuild that text beside the signature. SignedHeadersAhead starts its
 * work in the constructor and keeps the future; madeFor only looks at it, so a caller that gets
 * none signs by itself.
 */
#include "gateway/gateway_signing.h"

#include <QFuture>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

namespace tovra {

namespace {

// Signing workers of their own: a signature never waits behind a long job
// (a large answer being decoded) of the shared pool.
QThreadPool& signingPool()
{
    // Made on first use and never deleted, so no static destructor waits for a running signature
    // at exit.
    static QThreadPool* pool = [] {
        auto* made = new QThreadPool;
        made->setMaxThreadCount(2);
        return made;
    }();
    return *pool;
}

} // namespace

QByteArray gatewayTextToSign(const QByteArray& method, const QByteArray& target, const QByteArray& body,
                             qint64 timestamp, const QString& nonce, const QString& deviceId, const QString& appVersion)
{
    QByteArray text = method.toUpper();
    text += '\n' + target;
    text += '\n' + sha256Base64Url(body).toLatin1();
    text += '\n' + QByteArray::number(timestamp);
    text += '\n' + nonce.toUtf8();
    text += '\n' + deviceId.toUtf8();
    text += '\n' + appVersion.toUtf8();
    return text;
}

HeaderList buildSignedHeaders(const QByteArray& method, const QByteArray& target, const QByteArray& body,
                              const GatewayDevice& device, const QString& appVersion, qint64 timestamp,
                              const QString& nonce)
{
    // The text and the headers take the same time stamp, nonce, device id and version; a value
    // that differed between them would make the signature cover something other than what is sent.
    const QByteArray text = gatewayTextToSign(method, target, body, timestamp, nonce, device.deviceId, appVersion);
    return {
        {"X-Device-Id", device.deviceId.toUtf8()},
        {"X-Timestamp", QByteArray::number(timestamp)},
        {"X-Nonce", nonce.toUtf8()},
        {"X-App-Version", appVersion.toUtf8()},
        {"X-Signature", base64UrlNoPadding(device.keyPair.sign(text)).toLatin1()},
    };
}

SignedHeadersAhead::SignedHeadersAhead(QByteArray method, QByteArray target, QByteArray body, GatewayDevice device,
                                       QString appVersion, qint64 timestamp)
    : timestamp_(timestamp),
      making_(QtConcurrent::run(&signingPool(), [=]() -> std::optional<HeaderList> {
          // The job holds copies of the parameters and nothing of the object, so it may outlive a
          // SignedHeadersAhead that is dropped early. Catching here keeps result() from rethrowing
          // in madeFor.
          try {
              return buildSignedHeaders(method, target, body, device, appVersion, timestamp, randomBase64Url());
          } catch (...) {
              return std::nullopt;
          }
      }))
{}

std::optional<HeaderList> SignedHeadersAhead::madeFor(qint64 timestamp) const
{
    // result() would block on an unfinished job, so isFinished() comes first. Headers made for
    // second 1000 are refused at 1001 even when they are ready.
    if (timestamp != timestamp_ || !making_.isFinished())
        return std::nullopt;
    return making_.result();
}

} // namespace tovra
