#include "gateway/gateway_signing.h"

namespace tovra {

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
    const QByteArray text = gatewayTextToSign(method, target, body, timestamp, nonce, device.deviceId, appVersion);
    return {
        {"X-Device-Id", device.deviceId.toUtf8()},
        {"X-Timestamp", QByteArray::number(timestamp)},
        {"X-Nonce", nonce.toUtf8()},
        {"X-App-Version", appVersion.toUtf8()},
        {"X-Signature", base64UrlNoPadding(device.keyPair.sign(text)).toLatin1()},
    };
}

} // namespace tovra
