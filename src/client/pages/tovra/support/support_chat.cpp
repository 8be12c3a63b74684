/*
 * Chooses the address of the support chat and the texts for its failures. supportUrlFor falls back
 * to the default for an unusable setting but accepts any scheme; isOpenableSupportAddress is the
 * separate check that must pass before the address is opened.
 */
#include "pages/tovra/support/support_chat.h"

#include "pages/tovra/brand/client_config_for_messages.h"
#include "common/web_address.h"

#include <QUrl>

using namespace Qt::StringLiterals;

namespace tovra::pages::support {

const QString defaultSupportUrl = QStringLiteral(TOVRA_SUPPORT_URL);

QString supportUrlFor(const std::optional<QString>& supportUrl)
{
    const QString raw = supportUrl.value_or(QString()).trimmed();
    if (raw.isEmpty())
        return defaultSupportUrl;
    const QUrl url(raw, QUrl::StrictMode);
    // A relative text such as "help/chat" is a valid URL, so the scheme needs its own test.
    if (!url.isValid() || url.scheme().isEmpty())
        return defaultSupportUrl;
    // A path "/a/../b" becomes "/b", and non-ASCII characters are percent-encoded.
    return url.adjusted(QUrl::NormalizePathSegments).toString(QUrl::FullyEncoded);
}

QString supportUrlWithContext() { return supportUrlFor(brand::activeClientConfigForMessages().supportUrl); }

bool isOpenableSupportAddress(const QString& address) { return isWebAddress(QUrl(address, QUrl::StrictMode)); }

QString windowsWebViewInitError(const QString& description)
{
    if (description.trimmed().toLower().contains(u"webview2"))
        return u"在线客服组件初始化失败，请安装或修复 Microsoft Edge WebView2 Runtime 后重试。"_s;
    return u"在线客服组件初始化失败，请稍后重试。"_s;
}

QString supportLoadErrorText(brand::WebErrorStatus status)
{
    static const brand::WebLoadErrorTexts texts{
        u"在线客服暂时无法连接，请稍后重试。"_s, u"在线客服连接超时，请稍后重试。"_s,
        u"在线客服域名解析失败，请检查网络后重试。"_s, u"在线客服页面加载异常，请刷新或稍后重试。"_s};
    return brand::webLoadErrorText(status, texts);
}

} // namespace tovra::pages::support
