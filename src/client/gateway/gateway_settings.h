#pragma once
// What a GatewayClient is built with: the build settings of the gateway, its
// time limits, and the clock it reads. Tests hand their own record and clock.
#include <QHash>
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
    // Further base URLs of the fixed list (InterimGatewayBaseUrls), offered
    // after the fallback in this order; discovery does not read them.
    QStringList baseUrls;
    // Discovery sources in order: HTTPS manifests, or "dns-txt://" and
    // "txt://" names read through the two DNS-over-HTTPS resolvers.
    QStringList manifestUrls;
    // Never used or fetched, wherever they come from (compared without
    // trailing "/").
    QStringList retiredBaseUrls;
    QStringList retiredManifestUrls;
    // Host (lower case) -> accepted leaf certificates: standard base64 of the
    // SHA-256 of the DER encoding. Hosts without an entry are not pinned.
    QHash<QString, QStringList> pinnedLeafSha256;
    // The two resolvers that answer in the JSON form: the first is asked at
    // "/dns-query", the second at "/resolve" (base URLs, without the path).
    QString dnsQueryResolver;
    QString dnsResolveResolver;

    std::chrono::milliseconds connectTimeout{12'000};
    std::chrono::milliseconds receiveTimeout{30'000};
    std::chrono::milliseconds cooldown{600'000};

    // Discovery: health probes, manifest and resolver fetches, and how often
    // the stored choice is checked again in the background.
    std::chrono::milliseconds probeConnectTimeout{2'500};
    std::chrono::milliseconds probeReceiveTimeout{3'500};
    std::chrono::milliseconds probeBudget{5'000};
    std::chrono::milliseconds manifestConnectTimeout{3'000};
    std::chrono::milliseconds manifestReceiveTimeout{5'000};
    std::chrono::milliseconds warmUpInterval{600'000};
    // A stored base URL this old is used, but a forced warm-up checks it.
    std::chrono::milliseconds storedBaseUrlStaleAfter{1'800'000};
    qint64 maxManifestBytes = 256 * 1024;
    qint64 maxProbeBytes = 64 * 1024;
    // Longer answers fail as transport errors.
    qint64 maxJsonBytes = 8ll * 1024 * 1024;
    qint64 maxBytesBody = 64ll * 1024 * 1024;
    // Trusted on top of the system's CAs: only tests and the demo set this.
    QList<QSslCertificate> extraCaCertificates;
};

// The build's settings (CMake: TOVRA_GATEWAY_APP_VERSION,
// TOVRA_GATEWAY_FALLBACK_BASE_URL, TOVRA_GATEWAY_BASE_URLS,
// TOVRA_GATEWAY_MANIFEST_URLS, TOVRA_GATEWAY_RETIRED_BASE_URLS,
// TOVRA_GATEWAY_RETIRED_MANIFEST_URLS, TOVRA_GATEWAY_PINNED_LEAF_SHA256,
// TOVRA_GATEWAY_DNS_QUERY_RESOLVER, TOVRA_GATEWAY_DNS_RESOLVE_RESOLVER).
GatewaySettings defaultGatewaySettings();

// The certificates this build trusts for the gateway on top of the system's:
// the demo build's stand-in certificate (CMake: TOVRA_DEMO), none otherwise.
// Kept apart from the settings above, which tests build themselves.
QList<QSslCertificate> buildTrustedGatewayCertificates();

// The URL without any trailing "/".
QString stripTrailingSlash(QString url);

// "host=digest,digest host=digest": the pin table's text form.
QHash<QString, QStringList> parsePinTable(const QString& text);

// "tovra/v" + the build's gateway version + " Platform/windows".
QString gatewayUserAgent();

} // namespace tovra
