// One HTTP/1.1 server on 127.0.0.1 for client tests, in clear text or over
// TLS: every request gets the scripted answer of its path (or the default
// answer, or 404), and is recorded for the test to read. It reads a head and a
// Content-Length body, answers once and closes: enough for the clients under
// test, which speak one request per connection to it.
#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QSslConfiguration>
#include <QSslServer>
#include <QSslSocket>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>

#include <chrono>
#include <memory>
#include <optional>
#include <utility>

namespace tovra::test {

class LoopbackHttpServer : public QObject {
public:
    using Headers = QList<std::pair<QByteArray, QByteArray>>;

    struct Answer {
        int status = 200;
        QByteArray body;
        QByteArray contentType = "text/plain; charset=utf-8";
        bool silent = false; // accept, read, never answer
        Headers headers = {};
        std::chrono::milliseconds delay{0}; // wait this long before answering
    };

    struct Request {
        QByteArray head; // request line and header lines, without the blank line
        QByteArray method;
        QByteArray target;                     // as sent: path and query
        QByteArray path;                       // the target without its query
        QHash<QByteArray, QByteArray> headers; // lower-case names
        QByteArray body;
    };

    // Clear text without a configuration; TLS with one (its certificate and
    // private key are what the server shows).
    explicit LoopbackHttpServer(std::optional<QSslConfiguration> tls = std::nullopt)
    {
        if (tls) {
            auto server = std::make_unique<QSslServer>();
            server->setSslConfiguration(*tls);
            server_ = std::move(server);
        } else {
            server_ = std::make_unique<QTcpServer>();
        }
        server_->listen(QHostAddress::LocalHost, 0);
        connect(server_.get(), &QTcpServer::pendingConnectionAvailable, this, [this] {
            while (QTcpSocket* socket = server_->nextPendingConnection()) {
                socket->setParent(this);
                open_ += 1;
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { onData(socket); });
                connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
                    open_ -= 1;
                    buffers_.remove(socket);
                    socket->deleteLater();
                });
            }
        });
    }

    bool tls() const { return qobject_cast<QSslServer*>(server_.get()) != nullptr; }
    quint16 port() const { return server_->serverPort(); }
    QUrl baseUrl() const
    {
        return QUrl(QStringLiteral("%1://127.0.0.1:%2").arg(tls() ? u"https" : u"http").arg(port()));
    }
    QString url(const QString& pathAndQuery) const { return baseUrl().toString() + pathAndQuery; }

    // The answer for one path (the target without its query).
    void answer(const QByteArray& path, Answer a) { answers_[path] = std::move(a); }
    // The answer for every path without one of its own.
    void answer(int status, Headers headers, QByteArray body)
    {
        fallback_ = Answer{status, std::move(body), {}, false, std::move(headers)};
    }

    const QList<Request>& requests() const { return requests_; }
    // Connections accepted and not yet closed (by either side).
    int openConnections() const { return open_; }

private:
    void onData(QTcpSocket* socket)
    {
        QByteArray& buffer = buffers_[socket];
        buffer += socket->readAll();
        const qsizetype end = buffer.indexOf("\r\n\r\n");
        if (end < 0)
            return;
        Request request;
        request.head = buffer.left(end);
        const QList<QByteArray> lines = request.head.split('\n');
        const QList<QByteArray> first = lines.first().trimmed().split(' ');
        request.method = first.value(0);
        request.target = first.value(1);
        const qsizetype query = request.target.indexOf('?');
        request.path = query < 0 ? request.target : request.target.left(query);
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const qsizetype colon = lines[i].indexOf(':');
            if (colon > 0)
                request.headers[lines[i].left(colon).trimmed().toLower()] = lines[i].mid(colon + 1).trimmed();
        }
        const qsizetype length = request.headers.value("content-length", "0").toLongLong();
        if (buffer.size() < end + 4 + length)
            return;
        request.body = buffer.mid(end + 4, length);
        buffers_.remove(socket);
        requests_.append(request);

        const Answer a = answers_.value(request.path, fallback_.value_or(Answer{404, "not found"}));
        if (a.silent)
            return;
        if (a.delay.count() > 0) {
            // The socket is the timer's context: a client that gave up meanwhile
            // gets nothing.
            QTimer::singleShot(a.delay, socket, [socket, a] { send(socket, a); });
            return;
        }
        send(socket, a);
    }

    static void send(QTcpSocket* socket, const Answer& a)
    {
        QByteArray reply = "HTTP/1.1 " + QByteArray::number(a.status) + " X\r\n";
        if (!a.contentType.isEmpty())
            reply += "Content-Type: " + a.contentType + "\r\n";
        for (const auto& [name, value] : a.headers)
            reply += name + ": " + value + "\r\n";
        reply += "Content-Length: " + QByteArray::number(a.body.size()) + "\r\nConnection: close\r\n\r\n" + a.body;
        socket->write(reply);
        socket->disconnectFromHost();
    }

    std::unique_ptr<QTcpServer> server_;
    QHash<QByteArray, Answer> answers_;
    std::optional<Answer> fallback_;
    QHash<QTcpSocket*, QByteArray> buffers_;
    QList<Request> requests_;
    int open_ = 0;
};

} // namespace tovra::test
