#pragma once
// The client's HTTP client for what is not a call of the service's gateway:
// here, downloads of profile files.

#include <QByteArray>
#include <QList>
#include <QNetworkReply>
#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>
#include <stdexcept>

class QNetworkAccessManager;

namespace tovra {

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
class RequestException : public std::runtime_error {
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

private:
    QString userAgent() const;

    QNetworkAccessManager* downloads_;
    std::function<QString()> userAgentSource_;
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
