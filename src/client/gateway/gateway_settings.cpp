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

namespace tovra {

namespace {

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

GatewayClock systemGatewayClock()
{
    return [] { return QDateTime::currentMSecsSinceEpoch(); };
}

GatewaySettings defaultGatewaySettings()
{
    GatewaySettings settings;
    settings.appVersion = QString::fromUtf8(TOVRA_GATEWAY_APP_VERSION);
    settings.fallbackBaseUrl = stripTrailingSlash(QString::fromUtf8(TOVRA_GATEWAY_FALLBACK_BASE_URL));
    settings.baseUrls = listSetting(TOVRA_GATEWAY_BASE_URLS);
    settings.manifestUrls = listSetting(TOVRA_GATEWAY_MANIFEST_URLS);
    return settings;
}

QString gatewayUserAgent()
{
    static const QString ua = userAgentForVersion(defaultGatewaySettings().appVersion);
    return ua;
}

} // namespace tovra
