#include "pages/tovra/checkout/payment_return.h"

#include <QRegularExpression>
#include <QStringDecoder>
#include <QUrl>
#include <QUrlQuery>

#include <array>

using namespace Qt::StringLiterals;

namespace tovra::pages::checkout {

namespace {

// The query keys under which payment addresses carry the page the provider
// returns to, in the order they are looked at.
constexpr std::array<QStringView, 7> returnKeys{u"return_url",  u"returnUrl",    u"return",     u"redirect_url",
                                                u"redirectUrl", u"callback_url", u"callbackUrl"};

// Addresses beyond this length are not read for a return: a payment page
// never needs more, and comparing such texts against every return address
// of the query would cost time for nothing.
constexpr qsizetype maxComparedAddress = 16 * 1024;

} // namespace

QString safeUrlDecode(const QString& text)
{
    if (!text.contains(u'%'))
        return text;
    // Every escape must be a percent sign and two hex digits.
    static const QRegularExpression malformedEscape(u"%(?![0-9A-Fa-f]{2})"_s);
    if (text.contains(malformedEscape))
        return text;
    const QByteArray decoded = QByteArray::fromPercentEncoding(text.toUtf8());
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString result = utf8.decode(decoded);
    if (utf8.hasError())
        return text;
    return result;
}

QString paymentReturnComparable(const QString& text) { return safeUrlDecode(text).trimmed().toLower(); }

bool isPaymentReturnUrl(const QString& address, const QString& paymentUrl, const std::optional<QString>& tradeNo)
{
    const QString raw = address.trimmed();
    if (raw.isEmpty() || raw == paymentUrl || raw.size() > maxComparedAddress)
        return false;
    const QUrl url(raw);
    if (!url.isValid())
        return false;
    const QString scheme = url.scheme().toLower();
    if (scheme != u"http"_s && scheme != u"https"_s)
        return false;
    const QUrl payment(paymentUrl);
    // The browser reports the address in its encoded form, which may be
    // written differently from the payment address it was given.
    if (payment.isValid() && url.adjusted(QUrl::NormalizePathSegments) == payment.adjusted(QUrl::NormalizePathSegments))
        return false;

    const QString full = paymentReturnComparable(url.toString(QUrl::FullyEncoded));
    QString tailRaw = url.path(QUrl::FullyEncoded);
    if (url.hasFragment())
        tailRaw += u'#' + url.fragment(QUrl::FullyEncoded);
    const QString tail = paymentReturnComparable(tailRaw);

    if (payment.isValid() && paymentUrl.size() <= maxComparedAddress) {
        static const QRegularExpression schemeAndHost(u"^https?://[^/]+"_s);
        const QUrlQuery query(payment);
        for (QStringView key : returnKeys) {
            for (const QString& value : query.allQueryItemValues(key.toString(), QUrl::FullyDecoded)) {
                const QString v = safeUrlDecode(safeUrlDecode(value)).trimmed().toLower();
                if (v.isEmpty())
                    continue;
                if (full.contains(v))
                    return true;
                QString path = v;
                path.remove(schemeAndHost);
                // A return address at the root of its host would make every
                // page of the provider a return page: only a path of its own
                // is recognised by the path alone.
                if (!path.isEmpty() && path != u"/"_s && tail.startsWith(path))
                    return true;
            }
        }
    }

    const QString t = tradeNo.value_or(QString()).toLower();
    const bool seen = !t.isEmpty() && (tail.contains(t) || url.query(QUrl::FullyEncoded).toLower().contains(t));
    if (seen) {
        for (QStringView marker : {u"#/order", u"/order/", u"payment/return", u"pay/return"})
            if (tail.contains(marker))
                return true;
    }
    if (tail.contains(u"payment"_s) && tail.contains(u"return"_s))
        return t.isEmpty() || seen;
    return false;
}

QString windowsPaymentWebViewInitError(const QString& description)
{
    if (description.trimmed().toLower().contains(u"webview2"))
        return u"内嵌支付组件初始化失败，请安装或修复 Microsoft Edge WebView2 Runtime 后重试。"_s;
    return u"内嵌支付组件初始化失败，请稍后重试。"_s;
}

QString paymentLoadErrorText(brand::WebErrorStatus status)
{
    static const brand::WebLoadErrorTexts texts{
        u"支付通道暂时无法连接，请稍后重试或联系客服。"_s, u"支付页面连接超时，请稍后重试。"_s,
        u"支付域名解析失败，请检查网络后重试。"_s, u"支付页面加载异常，请刷新或稍后重试。"_s};
    return brand::webLoadErrorText(status, texts);
}

} // namespace tovra::pages::checkout
