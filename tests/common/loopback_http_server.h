/*
 * Gathers each socket's bytes until the blank line that ends a request head, records that head,
 * replies with what answer() last set and closes the connection. The work is driven by socket
 * signals, so the owning thread must run its event loop while a client waits.
 */
#pragma once
// A tiny HTTP/1.1 server on 127.0.0.1 for tests: every request gets the
// configured answer; the requests' heads are kept for the test to read.

#include <QByteArray>
#include <QList>
#include <QTcpServer>
#include <QTcpSocket>

#include <utility>

namespace tovra::test {

class LoopbackHttpServer : public QObject {
public:
    LoopbackHttpServer()
    {
        // No port is given, so the system picks a free one, which url() reads back.
        server_.listen(QHostAddress::LocalHost);
        QObject::connect(&server_, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* s = server_.nextPendingConnection()) {
                s->setParent(this);
                QObject::connect(s, &QTcpSocket::readyRead, s, [this, s] { onRead(s); });
            }
        });
    }

    // The answer to give: status line text, headers and body.
    void answer(int status, QList<std::pair<QByteArray, QByteArray>> headers, QByteArray body)
    {
        status_ = status;
        headers_ = std::move(headers);
        body_ = std::move(body);
    }

    QString url(const QString& path) const
    {
        return QStringLiteral("http://127.0.0.1:%1%2").arg(server_.serverPort()).arg(path);
    }

    const QList<QByteArray>& requests() const { return requests_; }

private:
    void onRead(QTcpSocket* s)
    {
        // A head may arrive in pieces, so bytes pile up per socket; the first read creates an
        // empty buffer.
        QByteArray& buffer = buffers_[s];
        buffer += s->readAll();
        const auto end = buffer.indexOf("\r\n\r\n");
        if (end < 0)
            return;
        requests_.append(buffer.left(end));
        // Body bytes that came along with the head are dropped here.
        buffer.clear();
        QByteArray out = "HTTP/1.1 " + QByteArray::number(status_) + " X\r\n";
        for (const auto& [k, v] : headers_)
            out += k + ": " + v + "\r\n";
        out += "Content-Length: " + QByteArray::number(body_.size()) + "\r\nConnection: close\r\n\r\n" + body_;
        s->write(out);
        // The socket closes only after the pending reply has been written.
        s->disconnectFromHost();
    }

    QTcpServer server_;
    QHash<QTcpSocket*, QByteArray> buffers_;
    int status_ = 200;
    QList<std::pair<QByteArray, QByteArray>> headers_;
    QByteArray body_;
    QList<QByteArray> requests_;
};

} // namespace tovra::test
