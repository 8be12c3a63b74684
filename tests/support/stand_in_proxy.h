// An HTTP proxy on 127.0.0.1 standing in for the core's mixed port: it
// tunnels CONNECT requests to their target (TLS goes through end to end) and
// answers every other request itself with its own body, closing after it.
// It keeps the request lines and counts what it carried, so a test can tell
// which requests came through it.
#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QTcpServer>
#include <QTcpSocket>

#include <utility>

namespace tovra::test {

class StandInProxy : public QObject {
public:
    explicit StandInProxy(QByteArray body = "proxy") : body_(std::move(body))
    {
        server_.listen(QHostAddress::LocalHost);
        connect(&server_, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* client = server_.nextPendingConnection()) {
                client->setParent(this);
                ++connections;
                connect(client, &QTcpSocket::readyRead, client, [this, client] { onClient(client); });
            }
        });
    }
    ~StandInProxy() override
    {
        // The sockets' handlers read the members, which go before them.
        for (QTcpSocket* socket : findChildren<QTcpSocket*>())
            socket->disconnect();
    }
    quint16 port() const { return server_.serverPort(); }
    // What it answers requests it does not tunnel with.
    const QByteArray& body() const { return body_; }

    // The first line of every request it was asked, in order.
    QList<QByteArray> lines;
    // Connections accepted.
    int connections = 0;
    // Bytes carried from its clients into tunnels.
    qint64 tunnelled = 0;

    int count(const QByteArray& prefix) const
    {
        int n = 0;
        for (const QByteArray& line : lines)
            n += line.startsWith(prefix) ? 1 : 0;
        return n;
    }

private:
    void onClient(QTcpSocket* client)
    {
        if (QTcpSocket* upstream = upstream_.value(client)) {
            const QByteArray bytes = client->readAll();
            tunnelled += bytes.size();
            upstream->write(bytes);
            return;
        }
        QByteArray& head = heads_[client];
        head += client->readAll();
        const qsizetype end = head.indexOf("\r\n\r\n");
        if (end < 0)
            return;
        const QByteArray line = head.left(head.indexOf("\r\n"));
        lines.append(line);
        const QByteArray rest = head.mid(end + 4);
        heads_.remove(client);
        const QList<QByteArray> parts = line.split(' ');
        if (parts.value(0) != "CONNECT") {
            client->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: "
                          + QByteArray::number(body_.size()) + "\r\nConnection: close\r\n\r\n" + body_);
            client->disconnectFromHost();
            return;
        }
        const QByteArray authority = parts.value(1);
        auto* upstream = new QTcpSocket(client);
        upstream_.insert(client, upstream);
        connect(upstream, &QTcpSocket::readyRead, client, [client, upstream] { client->write(upstream->readAll()); });
        connect(upstream, &QTcpSocket::disconnected, client, [client] { client->disconnectFromHost(); });
        connect(client, &QTcpSocket::disconnected, upstream, [this, client, upstream] {
            upstream_.remove(client);
            upstream->disconnectFromHost();
        });
        connect(upstream, &QTcpSocket::connected, client, [this, client, upstream, rest] {
            client->write("HTTP/1.1 200 Connection established\r\n\r\n");
            if (!rest.isEmpty()) {
                tunnelled += rest.size();
                upstream->write(rest);
            }
        });
        upstream->connectToHost(QString::fromLatin1(authority.left(authority.lastIndexOf(':'))),
                                quint16(authority.mid(authority.lastIndexOf(':') + 1).toUInt()));
    }

    QByteArray body_;
    QTcpServer server_;
    QHash<QTcpSocket*, QByteArray> heads_;
    QHash<QTcpSocket*, QTcpSocket*> upstream_;
};

} // namespace tovra::test
