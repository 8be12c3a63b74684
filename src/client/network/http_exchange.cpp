#include "network/http_exchange.h"

#include "network/http_answer_reader.h"
#include "network/http_wire.h"

#include <QBasicTimer>
#include <QPointer>
#include <QSslSocket>
#include <QTimerEvent>

#include <algorithm>
#include <coroutine>
#include <memory>
#include <optional>

using namespace Qt::StringLiterals;

namespace tovra {

namespace {

// Read from the socket at a time: bounds the copies one step makes.
constexpr qint64 socketReadChunk = 256 * 1024;

// Where the UI thread's connections read into, made once and kept. A buffer
// of this size made for each read is mapped apart from the heap and unmapped
// again once read (heap_release.h), and an answer of megabytes arrives in
// hundreds of reads: each unmap stops every core the process runs on.
char* keptReadBuffer()
{
    static thread_local std::unique_ptr<char[]> buffer(new char[socketReadChunk]);
    return buffer.get();
}
// What a connection reads from the network ahead of us. Unbounded, a large
// answer that arrives while the UI thread is busy is taken from the system
// at once, and the TLS layer's buffer grows to hold it and keeps that room
// for as long as the connection is kept.
constexpr qint64 socketReadAhead = 4 * socketReadChunk;

QNetworkReply::NetworkError networkErrorOf(QAbstractSocket::SocketError error)
{
    switch (error) {
    case QAbstractSocket::ConnectionRefusedError:
        return QNetworkReply::ConnectionRefusedError;
    case QAbstractSocket::RemoteHostClosedError:
        return QNetworkReply::RemoteHostClosedError;
    case QAbstractSocket::HostNotFoundError:
        return QNetworkReply::HostNotFoundError;
    case QAbstractSocket::SocketTimeoutError:
        return QNetworkReply::TimeoutError;
    case QAbstractSocket::SslHandshakeFailedError:
    case QAbstractSocket::SslInternalError:
    case QAbstractSocket::SslInvalidUserDataError:
        return QNetworkReply::SslHandshakeFailedError;
    case QAbstractSocket::ProxyAuthenticationRequiredError:
        return QNetworkReply::ProxyAuthenticationRequiredError;
    case QAbstractSocket::ProxyConnectionRefusedError:
        return QNetworkReply::ProxyConnectionRefusedError;
    case QAbstractSocket::ProxyConnectionClosedError:
        return QNetworkReply::ProxyConnectionClosedError;
    case QAbstractSocket::ProxyConnectionTimeoutError:
        return QNetworkReply::ProxyTimeoutError;
    case QAbstractSocket::ProxyNotFoundError:
        return QNetworkReply::ProxyNotFoundError;
    case QAbstractSocket::ProxyProtocolError:
        return QNetworkReply::UnknownProxyError;
    case QAbstractSocket::NetworkError:
        return QNetworkReply::TemporaryNetworkFailureError;
    default:
        return QNetworkReply::UnknownNetworkError;
    }
}

// One request on one connection: a new one, or a kept one handed in.
// Resumes its waiting coroutine once, when it has an answer or a failure:
// straight from the socket's signal that brought the end (an answer ends
// where the next request begins, without a turn of the event loop between
// them), from the event loop after a time limit. The waiting coroutine may
// end the exchange then, so the socket never goes with it: a kept one goes
// to its pool, another is deleted from the event loop, once its signal is
// over.
class Exchange final : public QObject {
public:
    // `keep`: ask the server to keep the connection, and keep it when the
    // answer leaves it open.
    Exchange(HttpExchangeRequest request, HttpExchangeOptions options, bool keep = false,
             std::unique_ptr<QSslSocket> kept = nullptr)
        : request_(std::move(request)), options_(std::move(options)),
          reader_(request_.method == "HEAD", options_.limits), keep_(keep), reused_(kept != nullptr),
          socket_(kept ? kept.release() : new QSslSocket)
    {
        socket_->setParent(this);
        socket_->setReadBufferSize(socketReadAhead);
    }

    bool done() const { return done_; }
    void resumeWhenDone(std::coroutine_handle<> waiting) { waiting_ = waiting; }
    std::optional<HttpExchangeAnswer> answer;
    std::optional<RequestException> failure;
    // The connection, once the answer left it open for another request.
    std::unique_ptr<QSslSocket> kept;
    // The failure is a kept connection that closed before any byte of an
    // answer came.
    bool lostUnanswered = false;

    void start()
    {
        const QUrl& url = request_.url;
        const bool tls = url.scheme() == u"https";
        const QByteArray wire = requestBytes();
        if (wire.isEmpty())
            return;
        if (!reused_)
            socket_->setProxy(options_.proxy);
        connect(socket_, &QIODevice::readyRead, this, [this] {
            onReadable();
            resumeIfDone();
        });
        connect(socket_, &QIODevice::bytesWritten, this, [this] {
            if (written_ && socket_->bytesToWrite() == 0 && socket_->encryptedBytesToWrite() == 0)
                startReceiving();
        });
        connect(socket_, &QAbstractSocket::errorOccurred, this, [this](QAbstractSocket::SocketError error) {
            onSocketError(error);
            resumeIfDone();
        });
        connect(socket_, &QAbstractSocket::disconnected, this, [this] {
            onClosed();
            resumeIfDone();
        });
        timer_.start(int(options_.limits.connectTimeout.count()), this);
        if (reused_) {
            // Open and checked by its pool: the request goes out at once.
            if (socket_->state() == QAbstractSocket::ConnectedState)
                write(wire);
            else
                settle(HttpAnswerReader::Status::closed);
            return;
        }
        const quint16 port = quint16(url.port(tls ? 443 : 80));
        if (options_.proxy.type() == QNetworkProxy::HttpProxy) {
            // The tunnel is asked for here, once: the socket's own proxy
            // layer asks a refusing proxy again.
            tunnel_ = TunnelState{tls, wire, {}};
            socket_->setProxy(QNetworkProxy::NoProxy);
            if (tls)
                connect(socket_, &QSslSocket::encrypted, this, [this, wire] {
                    writeIfAccepted(wire);
                    resumeIfDone();
                });
            connect(socket_, &QAbstractSocket::connected, this, [this, url, port] {
                const QByteArray authority = url.host(QUrl::FullyEncoded).toLatin1() + ':' + QByteArray::number(port);
                socket_->write("CONNECT " + authority + " HTTP/1.1\r\nHost: " + authority + "\r\n\r\n");
            });
            socket_->connectToHost(options_.proxy.hostName(), options_.proxy.port());
            return;
        }
        if (tls) {
            connect(socket_, &QSslSocket::encrypted, this, [this, wire] {
                writeIfAccepted(wire);
                resumeIfDone();
            });
            socket_->setSslConfiguration(options_.tls);
            socket_->connectToHostEncrypted(url.host(), port);
        } else {
            connect(socket_, &QAbstractSocket::connected, this, [this, wire] { write(wire); });
            socket_->connectToHost(url.host(), port);
        }
    }

protected:
    void timerEvent(QTimerEvent* event) override
    {
        if (event->timerId() != timer_.timerId())
            return QObject::timerEvent(event);
        timer_.stop();
        fail(RequestException::Kind::timeout, QNetworkReply::TimeoutError,
             describeNetworkError(QNetworkReply::TimeoutError, request_.method, request_.url));
        // Not from inside this object's own event: the coroutine may end it.
        if (const std::coroutine_handle<> waiting = std::exchange(waiting_, {}))
            QMetaObject::invokeMethod(
                this, [waiting] { waiting.resume(); }, Qt::QueuedConnection);
    }

private:
    // The request as it goes on the wire; empty (and failed) when it cannot.
    QByteArray requestBytes()
    {
        const QUrl& url = request_.url;
        const bool web =
            url.isValid() && (url.scheme() == u"https" || url.scheme() == u"http") && !url.host().isEmpty();
        if (!web || !http::isToken(request_.method)) {
            failSoon(u"Not a request that can be sent: "_s + QString::fromLatin1(request_.method.left(32)) + u' '
                     + urlForLog(url));
            return {};
        }
        QByteArray target = url.toEncoded(QUrl::RemoveScheme | QUrl::RemoveAuthority | QUrl::RemoveFragment);
        if (!target.startsWith('/'))
            target.prepend('/');
        QByteArray out = request_.method + ' ' + target + " HTTP/1.1\r\n";
        out += "Host: " + url.adjusted(QUrl::RemoveUserInfo).authority(QUrl::FullyEncoded).toLatin1() + "\r\n";
        for (const auto& [name, value] : request_.headers) {
            if (!http::isToken(name) || !http::isFieldValue(value)) {
                failSoon(u"A request header cannot be sent as it is: "_s + QString::fromLatin1(request_.method) + u' '
                         + urlForLog(url));
                return {};
            }
            if (!http::isFramingField(name))
                out += name + ": " + value + "\r\n";
        }
        const bool carriesBody = request_.method == "POST" || request_.method == "PUT" || request_.method == "PATCH";
        if (!request_.body.isEmpty() || carriesBody)
            out += "Content-Length: " + QByteArray::number(request_.body.size()) + "\r\n";
        out += keep_ ? "\r\n" : "Connection: close\r\n\r\n";
        out += request_.body;
        return out;
    }

    // Once the TLS handshake is done: the request, to a peer it may go to.
    void writeIfAccepted(const QByteArray& wire)
    {
        if (options_.acceptPeer && !options_.acceptPeer(socket_->peerCertificate())) {
            fail(RequestException::Kind::certificate, QNetworkReply::SslHandshakeFailedError,
                 u"The server's certificate is not the one pinned for its host: "_s
                     + QString::fromLatin1(request_.method) + u' ' + urlForLog(request_.url));
            return;
        }
        write(wire);
    }

    // The proxy's answer to CONNECT: a 2xx opens the tunnel, anything else
    // refuses it (407 asks for credentials, which we do not have).
    void readTunnelAnswer()
    {
        tunnel_->head += socket_->read(options_.limits.maxHeadBytes + 1 - tunnel_->head.size());
        const qsizetype end = tunnel_->head.indexOf("\r\n\r\n");
        if (end < 0) {
            if (tunnel_->head.size() > options_.limits.maxHeadBytes)
                fail(RequestException::Kind::unknown, QNetworkReply::ProtocolFailure,
                     u"The proxy's answer is larger than %1 bytes: "_s.arg(options_.limits.maxHeadBytes)
                         + QString::fromLatin1(request_.method) + u' ' + urlForLog(request_.url));
            return;
        }
        const QList<QByteArray> status = tunnel_->head.left(tunnel_->head.indexOf("\r\n")).split(' ');
        const QByteArray code = status.value(1);
        if (!status.value(0).startsWith("HTTP/1.") || code.size() != 3 || !code.startsWith('2')) {
            const QNetworkReply::NetworkError refusal = code == "407" ? QNetworkReply::ProxyAuthenticationRequiredError
                                                                      : QNetworkReply::ProxyConnectionRefusedError;
            fail(RequestException::Kind::connection, refusal,
                 describeNetworkError(refusal, request_.method, request_.url) + u" (the proxy refused the tunnel: "_s
                     + QString::fromLatin1(
                         tunnel_->head.left(tunnel_->head.indexOf("\r\n")).left(64).toPercentEncoding(" /"))
                     + u')');
            return;
        }
        const TunnelState open = *std::exchange(tunnel_, std::nullopt);
        if (open.tls) {
            socket_->setPeerVerifyName(request_.url.host());
            socket_->setSslConfiguration(options_.tls);
            socket_->startClientEncryption();
        } else {
            write(open.wire);
        }
    }

    void write(const QByteArray& wire)
    {
        written_ = true;
        socket_->write(wire);
    }

    void startReceiving()
    {
        if (receiving_ || done_)
            return;
        receiving_ = true;
        timer_.start(int(options_.limits.receiveTimeout.count()), this);
    }

    void onReadable()
    {
        if (done_)
            return;
        if (tunnel_) {
            readTunnelAnswer();
            if (tunnel_ || done_)
                return;
        }
        startReceiving();
        char* const into = keptReadBuffer();
        while (!done_ && socket_->bytesAvailable() > 0) {
            const qint64 read = socket_->read(into, socketReadChunk);
            if (read <= 0)
                break;
            answerBegun_ = true;
            settle(reader_.feed(QByteArrayView(into, read)));
        }
    }

    void onSocketError(QAbstractSocket::SocketError error)
    {
        if (done_)
            return;
        if (error == QAbstractSocket::RemoteHostClosedError) {
            onClosed();
            return;
        }
        const QNetworkReply::NetworkError e = networkErrorOf(error);
        fail(requestErrorKind(e), e, describeNetworkError(e, request_.method, request_.url));
    }

    // The peer closed: what it sent before still counts.
    void onClosed()
    {
        if (done_)
            return;
        onReadable();
        if (!done_)
            settle(reader_.end());
    }

    void settle(HttpAnswerReader::Status status)
    {
        // Made only for a failure: most calls find the answer incomplete or whole.
        const auto what = [this] { return QString::fromLatin1(request_.method) + u' ' + urlForLog(request_.url); };
        switch (status) {
        case HttpAnswerReader::Status::more:
            return;
        case HttpAnswerReader::Status::done:
            answer = reader_.take();
            finish();
            return;
        case HttpAnswerReader::Status::malformed:
            fail(RequestException::Kind::unknown, QNetworkReply::ProtocolFailure,
                 u"ProtocolFailure ("_s + QString::fromLatin1(reader_.problem()) + u"): "_s + what());
            return;
        case HttpAnswerReader::Status::headTooLarge:
            fail(RequestException::Kind::unknown, QNetworkReply::ProtocolFailure,
                 u"The answer's head is larger than %1 bytes: "_s.arg(options_.limits.maxHeadBytes) + what());
            return;
        case HttpAnswerReader::Status::bodyTooLarge:
            fail(RequestException::Kind::unknown, QNetworkReply::UnknownContentError,
                 u"The answer is larger than %1 bytes: "_s.arg(options_.limits.maxBodyBytes) + what());
            return;
        case HttpAnswerReader::Status::closed:
            lostUnanswered = reused_ && !answerBegun_;
            fail(RequestException::Kind::connection, QNetworkReply::RemoteHostClosedError,
                 describeNetworkError(QNetworkReply::RemoteHostClosedError, request_.method, request_.url));
            return;
        }
    }

    void fail(RequestException::Kind kind, QNetworkReply::NetworkError error, const QString& text)
    {
        if (done_)
            return;
        failure.emplace(kind, text, error);
        finish();
    }

    // A failure found before anything started: reported from the event loop,
    // like every other end.
    void failSoon(const QString& text)
    {
        failure.emplace(RequestException::Kind::unknown, text, QNetworkReply::ProtocolUnknownError);
        finish();
    }

    void finish()
    {
        done_ = true;
        timer_.stop();
        socket_->disconnect(this);
        socket_->setParent(nullptr);
        if (keep_ && answer && reader_.leavesConnectionOpen() && socket_->state() == QAbstractSocket::ConnectedState
            && socket_->bytesAvailable() == 0) {
            kept.reset(socket_);
        } else {
            socket_->abort();
            socket_->deleteLater();
        }
    }

    // The last thing a handler of the socket's signals does: the coroutine
    // resumed may end this exchange.
    void resumeIfDone()
    {
        if (!done_)
            return;
        if (const std::coroutine_handle<> waiting = std::exchange(waiting_, {}))
            waiting.resume();
    }

    HttpExchangeRequest request_;
    HttpExchangeOptions options_;
    HttpAnswerReader reader_;
    bool keep_;
    bool reused_;
    QSslSocket* socket_;
    // The limit running now (connecting, then receiving): an object's own
    // timer, as it is started twice for every request.
    QBasicTimer timer_;
    // While a proxy's tunnel is asked for: where the request goes then, and
    // the proxy's answer so far.
    struct TunnelState {
        bool tls;
        QByteArray wire;
        QByteArray head;
    };
    std::optional<TunnelState> tunnel_;
    bool written_ = false;
    bool answerBegun_ = false;
    bool receiving_ = false;
    bool done_ = false;
    std::coroutine_handle<> waiting_;
};

struct ExchangeDone {
    Exchange* exchange;
    bool await_ready() const noexcept { return exchange->done(); }
    void await_suspend(std::coroutine_handle<> waiting) { exchange->resumeWhenDone(waiting); }
    void await_resume() const noexcept {}
};

// Starts the exchange and gives it back once it has its answer; throws its
// failure. Owned by the frame meanwhile: if the caller drops the task, the
// connection goes.
QCoro::Task<std::unique_ptr<Exchange>> runToTheEnd(std::unique_ptr<Exchange> exchange)
{
    exchange->start();
    ExchangeDone done{exchange.get()};
    co_await done;
    if (exchange->failure)
        throw *exchange->failure;
    co_return exchange;
}

} // namespace

void completeRequestHeaders(HttpExchangeRequest& request)
{
    if (const auto complete = std::exchange(request.completeHeaders, {}))
        complete(request.headers);
}

QCoro::Task<HttpExchangeAnswer> httpExchange(HttpExchangeRequest request, HttpExchangeOptions options)
{
    completeRequestHeaders(request);
    QCoro::Task<std::unique_ptr<Exchange>> running =
        runToTheEnd(std::make_unique<Exchange>(std::move(request), std::move(options)));
    const std::unique_ptr<Exchange> exchange = co_await running;
    co_return std::move(*exchange->answer);
}

QCoro::Task<HttpKeptExchange> httpExchangeKeeping(HttpExchangeRequest request, HttpExchangeOptions options,
                                                  std::unique_ptr<QSslSocket> kept)
{
    completeRequestHeaders(request);
    // Owned by this frame: if the caller drops the task, the connection goes.
    const auto exchange = std::make_unique<Exchange>(std::move(request), std::move(options), true, std::move(kept));
    exchange->start();
    ExchangeDone done{exchange.get()};
    co_await done;
    HttpKeptExchange out;
    if (exchange->failure) {
        out.failure = std::move(exchange->failure);
        out.lostUnanswered = exchange->lostUnanswered;
    } else {
        out.answer = std::move(exchange->answer);
        out.connection = std::move(exchange->kept);
    }
    co_return out;
}

} // namespace tovra
