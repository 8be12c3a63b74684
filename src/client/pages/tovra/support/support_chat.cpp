#include "pages/tovra/support/support_chat.h"

#include "pages/tovra/brand/client_config_for_messages.h"
#include "common/web_address.h"

#include <QUrl>

using namespace Qt::StringLiterals;

namespace tovra::shell {

const QString defaultSupportUrl = QStringLiteral(TOVRA_SUPPORT_URL);

QString supportUrlFor(const std::optional<QString>& supportUrl)
{
    const QString raw = supportUrl.value_or(QString()).trimmed();
    if (raw.isEmpty())
        return defaultSupportUrl;
    const QUrl url(raw, QUrl::StrictMode);
    if (!url.isValid() || url.scheme().isEmpty())
        return defaultSupportUrl;
    return url.adjusted(QUrl::NormalizePathSegments).toString(QUrl::FullyEncoded);
}

QString supportUrlWithContext() { return supportUrlFor(activeClientConfigForMessages().supportUrl); }

bool isOpenableSupportAddress(const QString& address) { return isWebAddress(QUrl(address, QUrl::StrictMode)); }

QString windowsWebViewInitError(const QString& description)
{
    if (description.trimmed().toLower().contains(u"webview2"))
        return u"在线客服组件初始化失败，请安装或修复 Microsoft Edge WebView2 Runtime 后重试。"_s;
    return u"在线客服组件初始化失败，请稍后重试。"_s;
}

WebErrorStatus webErrorStatusOf(int errorDomain, int errorCode)
{
    constexpr int dnsDomain = 6;
    if (errorDomain == dnsDomain)
        return WebErrorStatus::HostNameNotResolved;
    // Network error codes of the browser engine.
    switch (errorCode) {
    case -105: // name not resolved
    case -137: // name resolution failed
        return WebErrorStatus::HostNameNotResolved;
    case -7:   // timed out
    case -118: // connection timed out
        return WebErrorStatus::Timeout;
    case -106: // internet disconnected
    case -100: // connection closed
    case -101: // connection reset
    case -21:  // network changed
        return WebErrorStatus::Disconnected;
    case -102: // connection refused
    case -104: // connection failed
        return WebErrorStatus::CannotConnect;
    case -109: // address unreachable
    case -108: // address invalid
        return WebErrorStatus::ServerUnreachable;
    default:
        return WebErrorStatus::Unknown;
    }
}

QString supportLoadErrorText(WebErrorStatus status)
{
    switch (status) {
    case WebErrorStatus::ServerUnreachable:
    case WebErrorStatus::Disconnected:
    case WebErrorStatus::CannotConnect:
        return u"在线客服暂时无法连接，请稍后重试。"_s;
    case WebErrorStatus::Timeout:
        return u"在线客服连接超时，请稍后重试。"_s;
    case WebErrorStatus::HostNameNotResolved:
        return u"在线客服域名解析失败，请检查网络后重试。"_s;
    case WebErrorStatus::Unknown:
        break;
    }
    return u"在线客服页面加载异常，请刷新或稍后重试。"_s;
}

} // namespace tovra::shell
