#pragma once
// Pages of the demo's own, served over plain HTTP on 127.0.0.1 (the embedded
// browser need trust no certificate): one handler answers every request. A
// request is read up to its header's end, at most 16 KiB, within 10 s, and
// the connection closes after each answer. An endless answer sends its
// header and a first piece of the body and then nothing more, until the
// client goes or two minutes have passed.
#include "fake_gateway.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <utility>

class QTcpServer;
class QTcpSocket;

namespace tovra::fake {

struct PageAnswer {
    QByteArray status = "200 OK";
    QByteArray contentType = "text/html; charset=utf-8";
    QByteArray body;
    QList<std::pair<QByteArray, QByteArray>> headers{};
    bool endless = false;

    static PageAnswer notFound() { return PageAnswer{"404 Not Found", "text/plain", "not found\n"}; }
    static PageAnswer redirect(const QByteArray& location)
    {
        return PageAnswer{"302 Found", "text/plain", "moved\n", {{"Location", location}}};
    }
};

class LoopbackPages : public QObject {
public:
    // The request's method, target and headers (no body is read).
    using Handler = std::function<PageAnswer(const GatewayLogEntry&)>;

    static constexpr qsizetype maxRequestBytes = 16 * 1024;
    static constexpr int requestTimeoutMs = 10000;
    static constexpr int endlessHoldMs = 120000;

    explicit LoopbackPages(Handler handler, QObject* parent = nullptr);

    // Listens on 127.0.0.1 (port 0: any free port).
    bool listen(quint16 port = 0);
    // "http://127.0.0.1:<port>/"
    QString url() const;

private:
    void serve();
    void read(QTcpSocket* socket);

    Handler handler_;
    QTcpServer* server_;
};

// An address on 127.0.0.1 whose port nobody listens on (it was free a moment
// ago).
QString closedLoopbackUrl(const QString& path = QString());

} // namespace tovra::fake
