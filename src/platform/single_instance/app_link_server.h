#pragma once
// Links that later launches hand to the running client. The lock holder
// listens on a local socket in the user's private runtime folder; a launch
// that finds the lock held connects, sends its link and exits.
//
// Wire form: the link in UTF-8 and "\n"; the server answers "1\n" when it took
// the link and "0\n" when it refused it, then closes. One link per
// connection, at most maxLinkSize bytes. Only processes of the same user are
// served (checked by the peer's credentials, on both ends), only links of the
// client's schemes are taken, a connection that does not finish its line in
// time is dropped, and only a few connections are served at once: a new one
// makes room by dropping the one open longest.
#include <QList>
#include <QObject>
#include <QString>

#include <chrono>

class QLocalServer;
class QLocalSocket;

namespace tovra::platform {

class AppLinkServer : public QObject {
    Q_OBJECT
public:
    static constexpr qsizetype maxLinkSize = 8 * 1024;
    static constexpr int maxConnections = 8;

    explicit AppLinkServer(QString socketPath, QObject* parent = nullptr);
    ~AppLinkServer() override;

    // The socket of the client whose lock file this is.
    static QString socketPathFor(const QString& lockFilePath);
    // A link the client takes: at most maxLinkSize bytes of UTF-8, no control
    // characters, a valid URL of the scheme "tovra" or "tovrameta".
    static bool isAppLink(const QString& link);

    // Only the lock holder may listen: a socket file left by a killed holder
    // is replaced. False, with the reason in `error`, when it cannot listen.
    bool listen(QString* error = nullptr);
    // A connection that has not sent its line by then is dropped.
    void setReadTimeout(std::chrono::milliseconds timeout) { readTimeout_ = timeout; }

Q_SIGNALS:
    void linkReceived(const QString& link);

private:
    void accept();
    void read(QLocalSocket* socket);

    QString socketPath_;
    QLocalServer* server_;
    // Connections still to send their line, the oldest first.
    QList<QLocalSocket*> open_;
    std::chrono::milliseconds readTimeout_{2000};
};

// Hands the link to the running client over its socket and waits for the
// answer (blocking: this runs before the event loop, in a launch about to
// exit), connecting again while the time lasts when nobody listens yet or the
// connection closes unanswered. True only when the server took the link.
bool forwardAppLink(const QString& socketPath, const QString& link,
                    std::chrono::milliseconds timeout = std::chrono::milliseconds(5000), QString* error = nullptr);

} // namespace tovra::platform
