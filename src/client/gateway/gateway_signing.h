#pragma once
// The device of this installation and the five headers that sign a gateway
// request with it.
#include "gateway/gateway_crypto.h"

#include <QByteArray>
#include <QFuture>
#include <QList>
#include <QString>

#include <optional>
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

// The signing headers of a request that waits for its turn on a
// connection, made meanwhile on a worker, with a fresh nonce and the time
// stamp of when it was queued. When the turn comes they serve if they are
// made and their time stamp (in seconds) is still that of the moment: they
// are then what signing at that moment would give. Otherwise the request is
// signed then. The thread that queues and sends requests, most often the UI
// thread, then neither signs nor waits for a worker's answer.
class SignedHeadersAhead {
public:
    SignedHeadersAhead(QByteArray method, QByteArray target, QByteArray body, GatewayDevice device,
                       QString appVersion, qint64 timestamp);

    // The headers, when made (without error) for `timestamp`.
    std::optional<HeaderList> madeFor(qint64 timestamp) const;

private:
    qint64 timestamp_;
    // None when signing failed: the request signs at its turn, and fails then.
    QFuture<std::optional<HeaderList>> making_;
};

} // namespace tovra
