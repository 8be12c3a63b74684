#pragma once

#include "common/json.h"

#include <QNetworkAccessManager>
#include <QString>
#include <QUrl>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <optional>

namespace tovra {

// The client's calls to its privileged helper service over HTTP on the
// loopback address. Every call carries the helper token and has a 2 s limit
// for the whole exchange; none of them throws: a failure of any kind gives
// false, none or the empty text.
class HelperClient {
public:
    static constexpr quint16 defaultPort = 47890;
    static QUrl defaultBaseUrl();

    explicit HelperClient(QString token, QUrl baseUrl = defaultBaseUrl(),
                          std::chrono::milliseconds limit = std::chrono::seconds(2));

    // GET /ping: true only for status 200 with the body "ok" (trimmed).
    QCoro::Task<bool> pingHelper();
    // GET /status: the answer's JSON object, or none.
    QCoro::Task<std::optional<Json>> getHelperStatus();
    // GET /logs: the trimmed body on status 200, else "".
    QCoro::Task<QString> getHelperLogs();
    // POST /start with {"path": the core next to the client, "arg": arg}:
    // true only for status 200 with an empty body (a text reports a failed
    // start).
    QCoro::Task<bool> startCoreByHelper(QString arg);
    // POST /stop: true only for status 200 with an empty body.
    QCoro::Task<bool> stopCoreByHelper();

    const QString& token() const { return token_; }

private:
    struct Answer {
        int status = 0;
        QByteArray body;
    };
    // Status and body of one exchange; none on any transport failure or when
    // the limit passes.
    QCoro::Task<std::optional<Answer>> exchange(QByteArray method, QString path, QByteArray body, bool json);

    QString token_;
    QUrl baseUrl_;
    std::chrono::milliseconds limit_;
    QNetworkAccessManager network_;
};

// The helper token: the built-in setting when it is not blank, else the
// lower-case hexadecimal SHA-256 of the core executable, else "" (also on
// any failure).
QString resolveCoreSHA256(const QString& builtIn, const QString& corePath);

// The token this build shares with its helper service, resolved on first use.
const QString& helperToken();

// The process-wide helper client on the fixed port.
HelperClient& helperClient();

} // namespace tovra
