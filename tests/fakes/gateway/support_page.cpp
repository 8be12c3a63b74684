#include "support_page.h"

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

namespace tovra::fake {

namespace {

const QByteArray page = R"(<!doctype html>
<html lang="zh-CN">
<head><meta charset="utf-8"><title>tovra 在线客服</title>
<style>
body { font-family: sans-serif; margin: 0; padding: 24px; color: #1f2933; background: #f7f9fb; }
.bubble { max-width: 420px; padding: 12px 16px; border-radius: 14px; background: #fff; box-shadow: 0 1px 3px #0002; }
</style></head>
<body>
<div class="bubble">您好，这里是 tovra 演示客服。演示环境中的消息不会发送给任何人。<br>
Hello, this is the tovra demo's support chat. Nothing typed here leaves the machine.</div>
</body>
</html>
)";

QByteArray response(const QByteArray& status, const QByteArray& type, const QByteArray& body)
{
    return "HTTP/1.1 " + status + "\r\nContent-Type: " + type + "\r\nContent-Length: " + QByteArray::number(body.size())
           + "\r\nCache-Control: no-store\r\nConnection: close\r\n\r\n" + body;
}

} // namespace

DemoSupportPage::DemoSupportPage(QObject* parent) : QObject(parent), server_(new QTcpServer(this))
{
    connect(server_, &QTcpServer::newConnection, this, &DemoSupportPage::serve);
}

bool DemoSupportPage::listen(quint16 port) { return server_->listen(QHostAddress::LocalHost, port); }

QString DemoSupportPage::url() const { return QStringLiteral("http://127.0.0.1:%1/").arg(server_->serverPort()); }

void DemoSupportPage::serve()
{
    while (QTcpSocket* socket = server_->nextPendingConnection()) {
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        // A client that never finishes its request is let go.
        QTimer::singleShot(requestTimeoutMs, socket, [socket] { socket->abort(); });
        connect(socket, &QTcpSocket::readyRead, socket, [socket] {
            if (socket->property("answered").toBool()) {
                socket->readAll();
                return;
            }
            QByteArray request = socket->property("request").toByteArray() + socket->readAll();
            const qsizetype end = request.indexOf("\r\n\r\n");
            if (end < 0) {
                if (request.size() > maxRequestBytes) {
                    socket->write(response("431 Request Header Fields Too Large", "text/plain", "too large\n"));
                    socket->setProperty("answered", true);
                    socket->disconnectFromHost();
                } else {
                    socket->setProperty("request", request);
                }
                return;
            }
            const QList<QByteArray> line = request.left(request.indexOf("\r\n")).split(' ');
            const bool root = line.size() == 3 && (line[0] == "GET" || line[0] == "HEAD") && line[1] == "/";
            QByteArray answer = root ? response("200 OK", "text/html; charset=utf-8", page)
                                     : response("404 Not Found", "text/plain", "not found\n");
            if (root && line[0] == "HEAD")
                answer.truncate(answer.indexOf("\r\n\r\n") + 4);
            socket->setProperty("answered", true);
            socket->setProperty("request", QByteArray());
            socket->write(answer);
            socket->disconnectFromHost();
        });
    }
}

} // namespace tovra::fake
