/*
 * Collects the gateway settings fixed at build time into one GatewaySettings value, and builds the
 * extra certificate and the user agent from the same group of macros. Each macro is a text with a
 * default for when the build sets none; lists are packed into one text separated by spaces. Only
 * the user agent is kept between calls, the rest is built anew each time.
 */
#include "gateway/gateway_settings.h"

#include "common/utils.h"

#include <QDateTime>

// Set by the build (src/client/CMakeLists.txt); the defaults serve builds
// that compile this file on their own.
#ifndef TOVRA_GATEWAY_APP_VERSION
#define TOVRA_GATEWAY_APP_VERSION TOVRA_VERSION
#endif
#ifndef TOVRA_GATEWAY_FALLBACK_BASE_URL
#define TOVRA_GATEWAY_FALLBACK_BASE_URL "https://localhost:47880"
#endif
#ifndef TOVRA_GATEWAY_BASE_URLS
#define TOVRA_GATEWAY_BASE_URLS ""
#endif
#ifndef TOVRA_GATEWAY_MANIFEST_URLS
#define TOVRA_GATEWAY_MANIFEST_URLS ""
#endif
#ifndef TOVRA_GATEWAY_RETIRED_BASE_URLS
#define TOVRA_GATEWAY_RETIRED_BASE_URLS ""
#endif
#ifndef TOVRA_GATEWAY_RETIRED_MANIFEST_URLS
#define TOVRA_GATEWAY_RETIRED_MANIFEST_URLS ""
#endif
#ifndef TOVRA_GATEWAY_PINNED_LEAF_SHA256
#define TOVRA_GATEWAY_PINNED_LEAF_SHA256 ""
#endif
#ifndef TOVRA_GATEWAY_DNS_QUERY_RESOLVER
#define TOVRA_GATEWAY_DNS_QUERY_RESOLVER "https://cloudflare-dns.com"
#endif
#ifndef TOVRA_GATEWAY_DNS_RESOLVE_RESOLVER
#define TOVRA_GATEWAY_DNS_RESOLVE_RESOLVER "https://dns.google"
#endif
#ifndef TOVRA_GATEWAY_EXTRA_CA_DER_BASE64
#define TOVRA_GATEWAY_EXTRA_CA_DER_BASE64 ""
#endif

namespace tovra {

namespace {

// Runs of spaces leave no empty entries.
QStringList listSetting(const char* text)
{
    return QString::fromUtf8(text).split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

} // namespace

QString stripTrailingSlash(QString url)
{
    while (url.endsWith(u'/'))
        url.chop(1);
    return url;
}

// Entries have the form host=digest,digest and are separated by spaces. Hosts are stored in lower
// case, so lookups must use lower case too, and repeated hosts add up: "Host=a=,b= host=c=" gives
// host the digests a=, b= and c=.
QHash<QString, QStringList> parsePinTable(const QString& text)
{
    QHash<QString, QStringList> pins;
    for (const QString& entry : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const qsizetype eq = entry.indexOf(QLatin1Char('='));
        // Skips an entry with no "=" (-1) or no host before it (0).
        if (eq <= 0)
            continue;
        // Digests end in "=": the first "=" separates the host.
        pins[entry.left(eq).toLower()] += entry.mid(eq + 1).split(QLatin1Char(','), Qt::SkipEmptyParts);
    }
    return pins;
}

// Counts milliseconds, whereas the session readers expect seconds.
GatewayClock systemGatewayClock()
{
    return [] { return QDateTime::currentMSecsSinceEpoch(); };
}

GatewaySettings defaultGatewaySettings()
{
    GatewaySettings settings;
    settings.appVersion = QString::fromUtf8(TOVRA_GATEWAY_APP_VERSION);
    settings.fallbackBaseUrl = stripTrailingSlash(QString::fromUtf8(TOVRA_GATEWAY_FALLBACK_BASE_URL));
    // List entries are taken as written; only the single addresses lose their trailing slashes.
    settings.baseUrls = listSetting(TOVRA_GATEWAY_BASE_URLS);
    settings.manifestUrls = listSetting(TOVRA_GATEWAY_MANIFEST_URLS);
    settings.retiredBaseUrls = listSetting(TOVRA_GATEWAY_RETIRED_BASE_URLS);
    settings.retiredManifestUrls = listSetting(TOVRA_GATEWAY_RETIRED_MANIFEST_URLS);
    settings.pinnedLeafSha256 = parsePinTable(QString::fromUtf8(TOVRA_GATEWAY_PINNED_LEAF_SHA256));
    settings.dnsQueryResolver = stripTrailingSlash(QString::fromUtf8(TOVRA_GATEWAY_DNS_QUERY_RESOLVER));
    settings.dnsResolveResolver = stripTrailingSlash(QString::fromUtf8(TOVRA_GATEWAY_DNS_RESOLVE_RESOLVER));
    return settings;
}

QList<QSslCertificate> buildTrustedGatewayCertificates()
{
    const QByteArray der = QByteArray::fromBase64(QByteArrayLiteral(TOVRA_GATEWAY_EXTRA_CA_DER_BASE64));
    if (der.isEmpty())
        return {};
    const QSslCertificate certificate(der, QSsl::Der);
    // Data that does not parse gives an empty list, so callers never receive a null certificate.
    if (certificate.isNull())
        return {};
    return {certificate};
}

QString gatewayUserAgent()
{
    // Built on the first call and reused; the version is fixed at build time, so it cannot go
    // stale.
    static const QString ua = userAgentForVersion(defaultGatewaySettings().appVersion);
    return ua;
}

} // namespace tovra
