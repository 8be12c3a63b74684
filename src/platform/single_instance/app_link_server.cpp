#include "platform/single_instance/app_link_server.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>
#include <QUrl>

#include <sys/socket.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace tovra::platform {

namespace {
// Whether the process at the other end of the socket runs as our user.
bool peerIsSameUser(qintptr descriptor)
{
    struct ucred cred {};
    socklen_t size = sizeof cred;
    if (descriptor < 0 || ::getsockopt(int(descriptor), SOL_SOCKET, SO_PEERCRED, &cred, &size) != 0)
        return false;
    return cred.uid == ::geteuid();
}
} // namespace

AppLinkServer::AppLinkServer(QString socketPath, QObject* parent)
    : QObject(parent), socketPath_(std::move(socketPath)), server_(new QLocalServer(this))
{
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    server_->setMaxPendingConnections(maxConnections);
    connect(server_, &QLocalServer::newConnection, this, &AppLinkServer::accept);
}

AppLinkServer::~AppLinkServer() = default;

QString AppLinkServer::socketPathFor(const QString& lockFilePath)
{
    // The runtime folder is the user's own (0700); the name tells clients of
    // different home directories apart and stays far below the socket path
    // limit.
    const QByteArray digest = QCryptographicHash::hash(lockFilePath.toUtf8(), QCryptographicHash::Sha256).toHex();
    return QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation) + u"/tovra-"_s
           + QString::fromLatin1(digest.left(16)) + u".link"_s;
}

bool AppLinkServer::isAppLink(const QString& link)
{
    if (link.isEmpty() || link.toUtf8().size() > maxLinkSize)
        return false;
    for (const QChar c : link)
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            return false;
    const QUrl url(link, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == u"tovra"_s || scheme == u"tovrameta"_s);
}

bool AppLinkServer::listen(QString* error)
{
    QLocalServer::removeServer(socketPath_);
    if (server_->listen(socketPath_))
        return true;
    if (error)
        *error = server_->errorString();
    return false;
}

void AppLinkServer::accept()
{
    while (QLocalSocket* socket = server_->nextPendingConnection()) {
        if (!peerIsSameUser(socket->socketDescriptor())) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        // Full: the connection open longest makes room. A launch sends its
        // line as soon as it is connected, so only a peer that holds
        // connections open loses them, and it cannot keep a later launch
        // waiting behind them.
        if (open_.size() >= maxConnections)
            open_.takeFirst()->abort();
        open_.append(socket);
        socket->setReadBufferSize(maxLinkSize + 2);
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QObject::destroyed, this, [this, socket] { open_.removeOne(socket); });
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { read(socket); });
        // From the accept on, not renewed by what arrives: a trickle is cut
        // off all the same.
        QTimer::singleShot(readTimeout_, socket, [socket] { socket->abort(); });
        // A launch has mostly sent its line by now: take what has arrived
        // (without waiting), before connections behind it push it out.
        socket->waitForReadyRead(0);
        read(socket);
    }
}

void AppLinkServer::read(QLocalSocket* socket)
{
    if (socket->state() != QLocalSocket::ConnectedState)
        return;
    // Never hold more than one link and its line end.
    const qint64 buffered = socket->bytesAvailable();
    if (!socket->canReadLine()) {
        if (buffered > maxLinkSize + 1) {
            open_.removeOne(socket);
            socket->abort();
        }
        return;
    }
    // Answered or dropped from here on: it holds no place any longer.
    open_.removeOne(socket);
    const QByteArray line = socket->readLine(maxLinkSize + 2);
    if (!line.endsWith('\n')) {
        socket->abort();
        return;
    }
    const QByteArray bytes = line.chopped(1);
    const QString link = QString::fromUtf8(bytes);
    const bool taken = link.toUtf8() == bytes && isAppLink(link);
    socket->write(taken ? "1\n" : "0\n");
    socket->disconnectFromServer();
    if (taken)
        Q_EMIT linkReceived(link);
}

bool forwardAppLink(const QString& socketPath, const QString& link, std::chrono::milliseconds timeout, QString* error)
{
    auto failWith = [error](const QString& text) {
        if (error)
            *error = text;
        return false;
    };
    if (!AppLinkServer::isAppLink(link))
        return failWith(u"not a link of the client's schemes"_s);
    const QByteArray line = link.toUtf8() + '\n';
    const QDeadlineTimer deadline(timeout);
    auto left = [&deadline] { return int(qMax<qint64>(deadline.remainingTime(), 0)); };
    // The holder may have the lock and not listen yet (it is starting), or
    // drop us to make room: try again until the time is up.
    for (;;) {
        QLocalSocket socket;
        socket.connectToServer(socketPath);
        if (socket.waitForConnected(left())) {
            if (!peerIsSameUser(socket.socketDescriptor()))
                return failWith(u"the link socket belongs to another user"_s);
            socket.write(line);
            while (socket.bytesToWrite() > 0 && socket.waitForBytesWritten(left())) {
            }
            while (!socket.canReadLine() && socket.waitForReadyRead(left())) {
            }
            if (socket.canReadLine()) {
                if (socket.readLine(8) != "1\n")
                    return failWith(u"the running client refused the link"_s);
                return true;
            }
            if (socket.state() == QLocalSocket::ConnectedState) // still connected: the time is up
                return failWith(u"no answer from the running client"_s);
            if (deadline.hasExpired())
                return failWith(u"the running client closed the connection"_s);
        } else {
            const bool notYet = socket.error() == QLocalSocket::ServerNotFoundError
                                || socket.error() == QLocalSocket::ConnectionRefusedError;
            if (!notYet || deadline.remainingTime() <= 50)
                return failWith(socket.errorString());
            socket.abort();
        }
        QThread::msleep(qMin(50, left()));
    }
}

} // namespace tovra::platform
