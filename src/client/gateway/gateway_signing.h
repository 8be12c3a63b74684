#pragma once
// The device of this installation and the five headers that sign a gateway
// request with it.
#include "gateway/gateway_crypto.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include <utility>

namespace tovra {

using HeaderList = QList<std::pair<QByteArray, QByteArray>>;

struct GatewayDevice {
    QString deviceId;
    Ed25519KeyPair keyPair;
};

// The seven lines a request signature covers, joined by "\n": method (upper
// case), request target, body digest, time stamp, nonce, device id, version.
QByteArray gatewayTextToSign(const QByteArray& method, const QByteArray& target, const QByteArray& body,
                             qint64 timestamp, const QString& nonce, const QString& deviceId,
                             const QString& appVersion);

// "X-Device-Id", "X-Timestamp", "X-Nonce", "X-App-Version" and "X-Signature"
// for one send. `target` is the request target exactly as it goes on the wire.
HeaderList buildSignedHeaders(const QByteArray& method, const QByteArray& target, const QByteArray& body,
                              const GatewayDevice& device, const QString& appVersion, qint64 timestamp,
                              const QString& nonce);

// As buildSignedHeaders with a fresh nonce, made at once: on this thread, or
// on a worker (`onWorker`), where a signature costs this thread, most often
// the UI thread, nothing but the hand-over, and the answer waits for two
// thread wake-ups more.
QCoro::Task<HeaderList> makeSignedHeaders(QByteArray method, QByteArray target, QByteArray body, GatewayDevice device,
                                          QString appVersion, qint64 timestamp, bool onWorker);

} // namespace tovra
