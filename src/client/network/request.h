#pragma once
// The client's HTTP client for what is not a call of the service's gateway:
// downloads of profile files and the public-IP check.

// moc cannot read the enumeration macros; it does not need these.
#ifndef Q_MOC_RUN
#include "common/traced_error.h"
#include "models/ip_info.h"
#include "models/result.h"
#include "network/ip_service.h"
#endif

#include <QByteArray>
#include <QList>
#include <QNetworkReply>
#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

class QNetworkAccessManager;

namespace tovra {

class CancelToken;

// A whole HTTP answer: status, headers and body.
struct HttpFileResponse {
    int statusCode = 0;
    QList<QNetworkReply::RawHeaderPair> headers;
    QByteArray body;

    // The header's value, looked up without regard to case; none when absent.
    std::optional<QString> header(QByteArrayView name) const;
};

// The value of the first header of that name, looked up without regard to
// case; none when absent.
std::optional<QString> findHeader(const QList<QNetworkReply::RawHeaderPair>& headers, QByteArrayView name);

// A failed request. text() is what the caller shows: a localised text for a
// bad status and for unclassified failures, otherwise a description of the
// network error (never with the URL's query).
class RequestException : public std::runtime_error, public TracedError {
public:
    enum class Kind { unknown, badStatus, timeout, cancelled, connection, certificate };
    RequestException(Kind kind, const QString& text, QNetworkReply::NetworkError error = QNetworkReply::NoError);
    Kind kind() const { return kind_; }
    QNetworkReply::NetworkError networkError() const { return error_; }
    const QString& text() const { return text_; }

private:
    Kind kind_;
    QString text_;
    QNetworkReply::NetworkError error_;
};

class Request : public QObject {
    Q_OBJECT
public:
    // Larger downloads are cut off: no profile comes near this.
    static constexpr qint64 maxDownloadBytes = 64ll * 1024 * 1024;

    explicit Request(QObject* parent = nullptr);

    // The user agent of downloads, asked anew for every request (the user's
    // "global-ua" setting when not blank, else the client's own).
    void setUserAgentSource(std::function<QString()> source);

    // GET of an http or https URL through the process-wide proxy choice; the
    // whole answer with status 200-299, else a RequestException.
    QCoro::Task<HttpFileResponse> getFileResponseForUrl(QString url);

    // The public IP of the current exit: every IP service is asked at once
    // (through the process-wide proxy choice, each within ipCheckLimit) and
    // the first usable answer wins; the requests still running are then
    // stopped and the token is cancelled. Never throws: success with the
    // answer, success without data when every service failed, or the error
    // "cancelled" when the token was cancelled first.
    static constexpr std::chrono::milliseconds ipCheckLimit{10000};
    // A longer answer is a failure: no IP service sends more than a few
    // hundred bytes.
    static constexpr qint64 maxIpAnswerBytes = 64 * 1024;
    // Virtual so that a test can script the answers of its users.
    virtual QCoro::Task<Result<IpInfo>> checkIp(std::shared_ptr<CancelToken> token);
    // The services the IP check asks (the build's own table by default).
    void setIpServices(QList<IpService> services);

private:
    QString userAgent() const;

    QNetworkAccessManager* downloads_;
    std::function<QString()> userAgentSource_;
    // Client A: the IP check's requests carry the client's user agent.
    QNetworkAccessManager* client_;
    QList<IpService> ipServices_;
};

Request& request();

// "scheme://host[:port]/path" of a URL: what log lines may show of it.
QString urlForLog(const QUrl& url);

// The kind of failure a network error of a reply is.
RequestException::Kind requestErrorKind(QNetworkReply::NetworkError error);
// "<error name>: <method> <URL without query>": Qt's own texts can carry the
// whole URL, query included.
QString describeNetworkError(QNetworkReply::NetworkError error, QByteArrayView method, const QUrl& url);

} // namespace tovra
