/*
 * Serves test pages over plain HTTP on the loopback interface, one GET or HEAD request per
 * connection. serve accepts sockets and gives each a time limit; read gathers bytes until the
 * blank line after the headers, has the handler answer and writes that answer out. The progress of
 * a connection is kept in properties and a child timer of its socket, so it vanishes with the
 * socket.
 */
#include "loopback_pages.h"

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

namespace tovra::fake {

namespace {

// An endless answer goes without a length, as announcing one would tell the client where the page
// ends.
QByteArray head(const PageAnswer& answer, bool withLength)
{
    QByteArray out = "HTTP/1.1 " + answer.status + "\r\nContent-Type: " + answer.contentType + "\r\n";
    if (withLength)
        out += "Content-Length: " + QByteArray::number(answer.body.size()) + "\r\n";
    for (const auto& [name, value] : answer.headers)
        out += name + ": " + value + "\r\n";
    return out + "Cache-Control: no-store\r\nConnection: close\r\n\r\n";
}

} // namespace

LoopbackPages::LoopbackPages(Handler handler, QObject* parent)
    : QObject(parent), handler_(std::move(handler)), server_(new QTcpServer(this))
{
    connect(server_, &QTcpServer::newConnection, this, &LoopbackPages::serve);
}

bool LoopbackPages::listen(quint16 port) { return server_->listen(QHostAddress::LocalHost, port); }

QString LoopbackPages::url() const { return QStringLiteral("http://127.0.0.1:%1/").arg(server_->serverPort()); }

void LoopbackPages::serve()
{
    // One signal can stand for several waiting connections, hence the loop.
    while (QTcpSocket* socket = server_->nextPendingConnection()) {
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        // A client that never finishes its request is let go; so is one that
        // holds an endless answer for too long.
        auto* limit = new QTimer(socket);
        // read finds the timer again by this name.
        limit->setObjectName(QStringLiteral("limit"));
        limit->setSingleShot(true);
        connect(limit, &QTimer::timeout, socket, [socket] { socket->abort(); });
        limit->start(requestTimeoutMs);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { read(socket); });
    }
}

void LoopbackPages::read(QTcpSocket* socket)
{
    // Later bytes are drained and dropped, so the handler runs at most once per connection.
    if (socket->property("answered").toBool()) {
        socket->readAll();
        return;
    }
    // A request may arrive in pieces; earlier ones wait in the property.
    QByteArray request = socket->property("request").toByteArray() + socket->readAll();
    const qsizetype end = request.indexOf("\r\n\r\n");
    PageAnswer answer;
    if (end < 0) {
        if (request.size() <= maxRequestBytes) {
            socket->setProperty("request", request);
            return;
        }
        answer = PageAnswer{"431 Request Header Fields Too Large", "text/plain", "too large\n"};
    } else {
        const QList<QByteArray> lines = request.left(end).split('\n');
        const QList<QByteArray> line = lines.value(0).trimmed().split(' ');
        GatewayLogEntry entry;
        entry.method = line.value(0);
        entry.target = line.value(1);
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const QByteArray header = lines[i].trimmed();
            // Splits at the first colon, so a Host value with a port stays whole.
            if (const qsizetype colon = header.indexOf(':'); colon > 0)
                entry.headers.append({header.left(colon).trimmed(), header.mid(colon + 1).trimmed()});
        }
        const bool known = line.size() == 3 && (entry.method == "GET" || entry.method == "HEAD");
        answer = known ? handler_(entry) : PageAnswer{"405 Method Not Allowed", "text/plain", "no\n"};
        if (entry.method == "HEAD") {
            answer.body.clear();
            answer.endless = false;
        }
    }
    socket->setProperty("answered", true);
    socket->setProperty("request", QByteArray());
    if (answer.endless) {
        // The header and a first piece, then silence: the page never ends.
        socket->write(head(answer, false) + answer.body);
        // Starting the timer again replaces the request's limit with the holding time.
        if (auto* limit = socket->findChild<QTimer*>(QStringLiteral("limit")))
            limit->start(endlessHoldMs);
        return;
    }
    socket->write(head(answer, true) + answer.body);
    // Closes only after the pending bytes are written, where abort would drop them.
    socket->disconnectFromHost();
}

// Listening on port 0 obtains a free port; once closed, it refuses connections until something
// else takes it. `path` comes without a leading slash.
QString closedLoopbackUrl(const QString& path)
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    const quint16 port = probe.serverPort();
    probe.close();
    return QStringLiteral("http://127.0.0.1:%1/%2").arg(port).arg(path);
}

} // namespace tovra::fake
