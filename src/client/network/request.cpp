/*
 * Downloads a file over HTTP as a coroutine and turns failures into a RequestException whose text
 * can be shown to the user. A download checks its address, starts the GET, and lets a progress
 * handler abort it when it grows too large. Once the reply has finished, the outcome is judged in
 * a fixed order: size, then status, then network error, since one failed reply can match several
 * of these. Log lines and error texts name URLs through urlForLog, so queries and credentials in
 * them stay out.
 */
#include "network/request.h"

#include "common/print.h"
#include "common/utils.h"
#include "l10n/current_app_localizations.h"
#include "network/proxy_choice.h"
#include "common/web_address.h"

#include <QMetaEnum>
#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QUrl>

#include <qcoro/qcoronetworkreply.h>

#include <memory>

using namespace Qt::StringLiterals;

namespace tovra {

namespace {

// Takes a pointer to the catalogue method rather than a finished text, so that the lookup itself
// runs inside the try. Only a logic_error leads to the English text; other exceptions pass
// through.
QString localized(QString (AppLocalizations::*text)() const, const char* english)
{
    try {
        return (currentAppLocalizations().*text)();
    } catch (const std::logic_error&) {
        return QString::fromUtf8(english); // no catalogue loaded yet
    }
}

QString networkExceptionText()
{
    return localized(&AppLocalizations::networkException,
                     "Network exception, please check your connection and try again");
}

QString unknownNetworkErrorText() { return localized(&AppLocalizations::unknownNetworkError, "Unknown network error"); }

// The text names the limit.
static_assert(Request::maxDownloadBytes == 64ll * 1024 * 1024);

} // namespace

std::optional<QString> HttpFileResponse::header(QByteArrayView name) const { return findHeader(headers, name); }

// With duplicate headers the later ones are ignored. The bytes are decoded as UTF-8, so invalid
// sequences come back as replacement characters.
std::optional<QString> findHeader(const QList<QNetworkReply::RawHeaderPair>& headers, QByteArrayView name)
{
    for (const auto& [key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return QString::fromUtf8(value);
    }
    return std::nullopt;
}

// what() carries the same text as UTF-8, for handlers that know only std::exception.
RequestException::RequestException(Kind kind, const QString& text, QNetworkReply::NetworkError error)
    : std::runtime_error(text.toStdString()), kind_(kind), text_(text), error_(error)
{}

// Errors Qt derives from a status, such as ContentNotFoundError for 404, fall to unknown here, so
// a caller that wants badStatus must look at the status first.
RequestException::Kind requestErrorKind(QNetworkReply::NetworkError error)
{
    switch (error) {
    case QNetworkReply::OperationCanceledError:
        return RequestException::Kind::cancelled;
    case QNetworkReply::TimeoutError:
    case QNetworkReply::ProxyTimeoutError:
        return RequestException::Kind::timeout;
    case QNetworkReply::SslHandshakeFailedError:
        return RequestException::Kind::certificate;
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::RemoteHostClosedError:
    case QNetworkReply::HostNotFoundError:
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::ProxyConnectionRefusedError:
    case QNetworkReply::ProxyConnectionClosedError:
    case QNetworkReply::ProxyNotFoundError:
        return RequestException::Kind::connection;
    default:
        return RequestException::Kind::unknown;
    }
}

// Qt's own error texts can carry the whole URL, query included; ours name the
// error and the URL without its query.
QString describeNetworkError(QNetworkReply::NetworkError error, QByteArrayView method, const QUrl& url)
{
    // Null when the value has no enumerator, hence the fallback name below.
    const char* name = QMetaEnum::fromType<QNetworkReply::NetworkError>().valueToKey(error);
    return QString::fromLatin1(name ? name : "NetworkError") + u": "_s + QString::fromLatin1(method) + u" "_s
           + urlForLog(url);
}

QString urlForLog(const QUrl& url)
{
    return url.adjusted(QUrl::RemoveQuery | QUrl::RemoveFragment | QUrl::RemoveUserInfo).toString();
}

Request::Request(QObject* parent)
    : QObject(parent), downloads_(new QNetworkAccessManager(this)), client_(new QNetworkAccessManager(this)),
      ipServices_(builtInIpServices())
{
    // A manager takes ownership of its factory, so the two cannot share one. The factory is asked
    // for each request, which lets a new proxy choice apply without new managers.
    downloads_->setProxyFactory(new ProxyChoiceFactory);
    client_->setProxyFactory(new ProxyChoiceFactory);
}

void Request::setUserAgentSource(std::function<QString()> source) { userAgentSource_ = std::move(source); }

QString Request::userAgent() const
{
    if (userAgentSource_) {
        const QString ua = userAgentSource_();
        // Trimming is only for the test; a user agent that is not blank is returned with its
        // spaces as they are.
        if (!ua.trimmed().isEmpty())
            return ua;
    }
    return clientUserAgent();
}

// The address is taken by value so that the coroutine owns it while suspended. Exceptions reach
// the caller when it awaits the task.
QCoro::Task<HttpFileResponse> Request::getFileResponseForUrl(QString urlText)
{
    const QUrl url(urlText, QUrl::StrictMode);
    // Logs the failure and hands it back, so that a throw site can log and throw in one
    // expression.
    auto fail = [](const RequestException& e) {
        commonPrint().log(u"getFileResponseForUrl error "_s + e.text());
        return e;
    };
    if (!isWebAddress(url))
        throw fail(RequestException(
            RequestException::Kind::unknown,
            localized(&AppLocalizations::downloadOnlyWebAddresses, "Only http and https addresses can be downloaded")));

    QNetworkRequest req(url);
    req.setHeader(QNetworkRequest::UserAgentHeader, userAgent());
    // Deletion is deferred because the coroutine may be resumed from one of the reply's own
    // signals, where deleting it at once would be unsafe. It also covers each throw below.
    std::unique_ptr<QNetworkReply, QScopedPointerDeleteLater> reply(downloads_->get(req));
    // Shared with the handler, which keeps the flag alive until the reply is really deleted,
    // possibly after this coroutine has ended.
    auto tooLarge = std::make_shared<bool>(false);
    QNetworkReply* raw = reply.get();
    connect(raw, &QNetworkReply::downloadProgress, raw, [raw, tooLarge](qint64 received, qint64) {
        // Counts the bytes received, not the announced total, which may be missing. Exactly
        // 67108864 bytes still pass; one more aborts.
        if (received > maxDownloadBytes && !*tooLarge) {
            *tooLarge = true;
            // The flag must be set before this call, since abort() can emit signals before it
            // returns.
            raw->abort();
        }
    });

    co_await raw;

    // Comes first because an aborted reply reports OperationCanceledError and may already hold
    // status 200; judged later, it would look like a cancelled request.
    if (*tooLarge)
        throw fail(RequestException(RequestException::Kind::unknown,
                                    localized(&AppLocalizations::downloadTooLarge, "The download is larger than 64 MiB")
                                        + u": "_s + urlForLog(url)));

    // No status is set when no HTTP answer came, as with a refused connection; code stays 0 and
    // the network error decides. The status goes before the error because Qt also reports a 404 as
    // an error, which would otherwise end as unknown.
    const QVariant status = raw->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    const int code = status.isValid() ? status.toInt() : 0;
    if (status.isValid() && (code < 200 || code > 299)) {
        commonPrint().log(u"getFileResponseForUrl error status %1: GET "_s.arg(code) + urlForLog(url));
        throw RequestException(RequestException::Kind::badStatus, networkExceptionText(), raw->error());
    }
    // Also catches an answer that began with status 200 and broke off, so a partial body is never
    // returned as a success.
    if (raw->error() != QNetworkReply::NoError) {
        const auto kind = requestErrorKind(raw->error());
        const QString detail = describeNetworkError(raw->error(), "GET", url);
        commonPrint().log(u"getFileResponseForUrl error "_s + detail);
        throw RequestException(kind, kind == RequestException::Kind::unknown ? unknownNetworkErrorText() : detail,
                               raw->error());
    }

    HttpFileResponse response;
    response.statusCode = code;
    response.headers = raw->rawHeaderPairs();
    response.body = raw->readAll();
    co_return response;
}

Request& request()
{
    // Created on first use, on the calling thread, which its network managers then belong to. It
    // is never deleted, so nothing is torn down after the application object is gone.
    static Request* instance = new Request; // lives for the run
    return *instance;
}

} // namespace tovra
