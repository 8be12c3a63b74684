#pragma once
// What a GatewayClient is built with: the build settings of the gateway, its
// time limits, and the clock it reads. Tests hand their own record and clock.
#include <QList>
#include <QSslCertificate>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>

namespace tovra {

// Epoch milliseconds.
using GatewayClock = std::function<qint64()>;
GatewayClock systemGatewayClock();

struct GatewaySettings {
    // The version text the gateway sees: user agent, "X-App-Version", the
    // signed text and the device registration.
    QString appVersion;
    // The last-resort base URL, without trailing "/".
    QString fallbackBaseUrl;
    // Further base URLs, offered after the fallback in this order until
    // discovery chooses them.
    QStringList baseUrls;
    QStringList manifestUrls;

    std::chrono::milliseconds connectTimeout{12'000};
    std::chrono::milliseconds receiveTimeout{30'000};
    std::chrono::milliseconds cooldown{600'000};
    // Longer answers fail as transport errors.
    qint64 maxJsonBytes = 8ll * 1024 * 1024;
    qint64 maxBytesBody = 64ll * 1024 * 1024;
    // Trusted on top of the system's CAs: only tests and the demo set this.
    QList<QSslCertificate> extraCaCertificates;
};

// The build's settings (CMake: TOVRA_GATEWAY_APP_VERSION,
// TOVRA_GATEWAY_FALLBACK_BASE_URL, TOVRA_GATEWAY_BASE_URLS,
// TOVRA_GATEWAY_MANIFEST_URLS).
GatewaySettings defaultGatewaySettings();

// The URL without any trailing "/".
QString stripTrailingSlash(QString url);

// "tovra/v" + the build's gateway version + " Platform/windows".
QString gatewayUserAgent();

} // namespace tovra
