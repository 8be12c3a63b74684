#include "network/http_exchange.h"

#include <QBasicTimer>
#include <QPointer>
#include <QSslSocket>
#include <QTimer>
#include <QTimerEvent>

#include <cctype>
#include <coroutine>
#include <memory>
#include <optional>

using namespace Qt::StringLiterals;

namespace tovra {

namespace {

// A chunk-size line longer than this is no chunk size.
constexpr qsizetype maxChunkLineBytes = 4096;
// Read from the socket at a time: bounds the copies one step makes.
constexpr qint64 socketReadChunk = 256 * 1024;
// What a connection reads from the network ahead of us. Unbounded, a large
// answer that arrives while the UI thread is busy is taken from the system
// at once, and the TLS layer's buffer grows to hold it and keeps that room
// for as long as the connection is kept.
constexpr qint64 socketReadAhead = 4 * socketReadChunk;

bool isTokenChar(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')
           || QByteArrayView("!#$%&'*+-.^_`|~").contains(c);
}

bool isToken(QByteArrayView text)
{
    if (text.isEmpty())
        return false;
    for (char c : text)
        if (!isTokenChar(c))
            return false;
    return true;
}

bool isFieldValue(QByteArrayView text)
{
    for (char c : text)
        if (c == '\r' || c == '\n' || c == '\0')
            return false;
    return true;
}

// The fields that frame the request on the wire: the exchange's own.
bool isFramingField(QByteArrayView name)
{
    for (const char* own : {"host", "content-length", "transfer-encoding", "connection"})
        if (name.compare(own, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

QByteArray trimmedOws(QByteArrayView text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && (text[begin] == ' ' || text[begin] == '\t'))
        ++begin;
    while (end > begin && (text[end - 1] == ' ' || text[end - 1] == '\t'))
        --end;
    return text.sliced(begin, end - begin).toByteArray();
}

bool allDigits(QByteArrayView text, qsizetype maxDigits)
{
    if (text.isEmpty() || text.size() > maxDigits)
        return false;
    for (char c : text)
        if (c < '0' || c > '9')
            return false;
    return true;
}

// Reads one answer from the bytes as they come.
class AnswerReader {
public:
    enum class Status { more, done, malformed, headTooLarge, bodyTooLarge, closed };

    AnswerReader(bool bodiless, const HttpExchangeLimits& limits)
        : bodilessMethod_(bodiless), maxHead_(limits.maxHeadBytes), maxBody_(limits.maxBodyBytes)
    {}

    Status feed(const QByteArray& bytes)
    {
        buffer_ += bytes;
        const Status status = parse();
        buffer_.remove(0, pos_);
        pos_ = 0;
        return status;
    }

    // The connection closed: the end of a body that runs until then, else
    // too early.
    Status end()
    {
        if (state_ == State::untilClose) {
            state_ = State::done;
            return Status::done;
        }
        return state_ == State::done ? Status::done : Status::closed;
    }

    HttpExchangeAnswer take() { return std::move(answer_); }
    const QByteArray& problem() const { return problem_; }

    // Whether the connection may carry another request after this answer:
    // it is whole, its end was known without the connection closing,
    // nothing came after it, and the server keeps HTTP/1.1 connections.
    bool leavesConnectionOpen() const
    {
        return state_ == State::done && !framedByClose_ && http11_ && !closeAsked_ && buffer_.isEmpty();
    }

private:
    enum class State { head, body, chunkSize, chunkData, chunkEnd, trailer, untilClose, done };

    Status malformed(QByteArray what)
    {
        problem_ = std::move(what);
        return Status::malformed;
    }

    // The next line without its line end (CRLF, or a bare LF); none while it
    // is not whole.
    std::optional<QByteArray> line()
    {
        const qsizetype lf = buffer_.indexOf('\n', pos_);
        if (lf < 0)
            return std::nullopt;
        qsizetype end = lf;
        if (end > pos_ && buffer_[end - 1] == '\r')
            --end;
        QByteArray text = buffer_.mid(pos_, end - pos_);
        pos_ = lf + 1;
        return text;
    }

    qsizetype pending() const { return buffer_.size() - pos_; }

    // Moves what has arrived of the current body or chunk into the answer;
    // true once all of it is there.
    bool takeRemaining()
    {
        const qsizetype take = qsizetype(std::min<qint64>(remaining_, pending()));
        answer_.body.append(buffer_.constData() + pos_, take);
        pos_ += take;
        remaining_ -= take;
        return remaining_ == 0;
    }

    Status parse()
    {
        for (;;) {
            switch (state_) {
            case State::head:
            case State::trailer: {
                const qsizetype lf = buffer_.indexOf('\n', pos_);
                if (headBytes_ + (lf < 0 ? pending() : lf + 1 - pos_) > maxHead_)
                    return Status::headTooLarge;
                if (lf < 0)
                    return Status::more;
                headBytes_ += lf + 1 - pos_;
                const QByteArray text = *line();
                if (const Status s = state_ == State::head ? headLine(text) : trailerLine(text); s != Status::more)
                    return s;
                break;
            }
            case State::body:
                if (!takeRemaining())
                    return Status::more;
                state_ = State::done;
                return Status::done;
            case State::chunkSize: {
                const std::optional<QByteArray> text = line();
                if (text ? text->size() > maxChunkLineBytes : pending() > maxChunkLineBytes)
                    return malformed("chunk size line too long");
                if (!text)
                    return Status::more;
                if (const Status s = chunkSizeLine(*text); s != Status::more)
                    return s;
                break;
            }
            case State::chunkData:
                if (!takeRemaining())
                    return Status::more;
                state_ = State::chunkEnd;
                break;
            case State::chunkEnd: {
                const std::optional<QByteArray> text = line();
                if (!text) {
                    // Only the "\r" of the line end may wait for its "\n".
                    if (pending() > 1 || (pending() == 1 && buffer_[pos_] != '\r'))
                        return malformed("chunk data not followed by a line end");
                    return Status::more;
                }
                if (!text->isEmpty())
                    return malformed("chunk data not followed by a line end");
                state_ = State::chunkSize;
                break;
            }
            case State::untilClose: {
                if (answer_.body.size() + pending() > maxBody_)
                    return Status::bodyTooLarge;
                answer_.body.append(buffer_.constData() + pos_, pending());
                pos_ = buffer_.size();
                return Status::more;
            }
            case State::done:
                return Status::done;
            }
        }
    }

    Status headLine(const QByteArray& text)
    {
        if (!statusSeen_) {
            // "HTTP/1.x 200 reason", the reason possibly empty or missing.
            if (text.size() < 12 || !text.startsWith("HTTP/1.") || text[7] < '0' || text[7] > '9' || text[8] != ' '
                || !allDigits(QByteArrayView(text).sliced(9, 3), 3) || (text.size() > 12 && text[12] != ' '))
                return malformed("no HTTP/1 status line");
            answer_.statusCode = text.mid(9, 3).toInt();
            http11_ = text[7] != '0';
            statusSeen_ = true;
            return Status::more;
        }
        if (!text.isEmpty()) {
            if (text[0] == ' ' || text[0] == '\t')
                return malformed("folded header line");
            const qsizetype colon = text.indexOf(':');
            if (colon <= 0 || !isToken(QByteArrayView(text).first(colon)))
                return malformed("malformed header line");
            const QByteArray value = trimmedOws(QByteArrayView(text).sliced(colon + 1));
            if (!isFieldValue(value))
                return malformed("control character in a header");
            answer_.headers.append({text.left(colon), value});
            return Status::more;
        }
        // The end of the head.
        const int status = answer_.statusCode;
        if (status >= 100 && status < 200) {
            if (status == 101)
                return malformed("switching protocols unasked");
            answer_.headers.clear();
            statusSeen_ = false;
            return Status::more;
        }
        for (const auto& [name, value] : answer_.headers)
            if (name.compare("connection", Qt::CaseInsensitive) == 0)
                for (const QByteArray& option : value.split(','))
                    closeAsked_ = closeAsked_ || trimmedOws(option).compare("close", Qt::CaseInsensitive) == 0;
        if (bodilessMethod_ || status == 204 || status == 304) {
            state_ = State::done;
            return Status::done;
        }
        return framing();
    }

    Status framing()
    {
        QList<QByteArray> codings;
        QList<QByteArray> lengths;
        bool anyCoding = false;
        for (const auto& [name, value] : answer_.headers) {
            if (name.compare("transfer-encoding", Qt::CaseInsensitive) == 0) {
                anyCoding = true;
                for (const QByteArray& c : value.split(','))
                    if (const QByteArray t = trimmedOws(c).toLower(); !t.isEmpty())
                        codings.append(t);
            } else if (name.compare("content-length", Qt::CaseInsensitive) == 0) {
                for (const QByteArray& l : value.split(','))
                    lengths.append(trimmedOws(l));
            }
        }
        if (anyCoding) {
            // Nothing but "chunked" was asked for or can be read.
            if (codings != QList<QByteArray>{"chunked"})
                return malformed("unsupported transfer coding");
            state_ = State::chunkSize;
            return Status::more;
        }
        if (lengths.isEmpty()) {
            framedByClose_ = true;
            state_ = State::untilClose;
            return Status::more;
        }
        for (const QByteArray& l : lengths)
            if (!allDigits(l, 18) || l != lengths.first())
                return malformed("malformed content length");
        remaining_ = lengths.first().toLongLong();
        if (remaining_ > maxBody_)
            return Status::bodyTooLarge;
        answer_.body.reserve(qsizetype(remaining_));
        state_ = remaining_ == 0 ? State::done : State::body;
        return remaining_ == 0 ? Status::done : Status::more;
    }

    Status chunkSizeLine(const QByteArray& text)
    {
        // hex digits, then optional white space and ";extensions".
        qsizetype digits = 0;
        while (digits < text.size() && std::isxdigit(static_cast<unsigned char>(text[digits])))
            ++digits;
        if (digits == 0 || digits > 15)
            return malformed("malformed chunk size");
        qsizetype rest = digits;
        while (rest < text.size() && (text[rest] == ' ' || text[rest] == '\t'))
            ++rest;
        if (rest < text.size() && text[rest] != ';')
            return malformed("malformed chunk size");
        if (!isFieldValue(QByteArrayView(text).sliced(rest)))
            return malformed("control character in a chunk extension");
        bool ok = false;
        const qint64 size = text.left(digits).toLongLong(&ok, 16);
        if (!ok)
            return malformed("malformed chunk size");
        if (size == 0) {
            state_ = State::trailer;
            return Status::more;
        }
        if (answer_.body.size() + size > maxBody_)
            return Status::bodyTooLarge;
        remaining_ = size;
        state_ = State::chunkData;
        return Status::more;
    }

    Status trailerLine(const QByteArray& text)
    {
        if (!text.isEmpty()) {
            // Trailer fields are read past, not kept.
            if (text[0] == ' ' || text[0] == '\t' || text.indexOf(':') <= 0)
                return malformed("malformed trailer line");
            return Status::more;
        }
        state_ = State::done;
        return Status::done;
    }

    bool bodilessMethod_;
    qint64 maxHead_;
    qint64 maxBody_;
    State state_ = State::head;
    bool statusSeen_ = false;
    bool http11_ = false;
    bool closeAsked_ = false;
    bool framedByClose_ = false;
    qint64 headBytes_ = 0;
    qint64 remaining_ = 0;
    QByteArray buffer_;
    qsizetype pos_ = 0;
    QByteArray problem_;
    HttpExchangeAnswer answer_;
};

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
                settle(AnswerReader::Status::closed);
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
        if (!web || !isToken(request_.method)) {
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
            if (!isToken(name) || !isFieldValue(value)) {
                failSoon(u"A request header cannot be sent as it is: "_s + QString::fromLatin1(request_.method) + u' '
                         + urlForLog(url));
                return {};
            }
            if (!isFramingField(name))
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
        // What has arrived, at most a chunk at a time: a buffer as large as
        // the chunk for the few hundred bytes of a small answer would be
        // mapped from the system and given back at each read.
        while (!done_ && socket_->bytesAvailable() > 0) {
            answerBegun_ = true;
            settle(reader_.feed(socket_->read(std::min(socket_->bytesAvailable(), socketReadChunk))));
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

    void settle(AnswerReader::Status status)
    {
        // Made only for a failure: most calls find the answer incomplete or whole.
        const auto what = [this] { return QString::fromLatin1(request_.method) + u' ' + urlForLog(request_.url); };
        switch (status) {
        case AnswerReader::Status::more:
            return;
        case AnswerReader::Status::done:
            answer = reader_.take();
            finish();
            return;
        case AnswerReader::Status::malformed:
            fail(RequestException::Kind::unknown, QNetworkReply::ProtocolFailure,
                 u"ProtocolFailure ("_s + QString::fromLatin1(reader_.problem()) + u"): "_s + what());
            return;
        case AnswerReader::Status::headTooLarge:
            fail(RequestException::Kind::unknown, QNetworkReply::ProtocolFailure,
                 u"The answer's head is larger than %1 bytes: "_s.arg(options_.limits.maxHeadBytes) + what());
            return;
        case AnswerReader::Status::bodyTooLarge:
            fail(RequestException::Kind::unknown, QNetworkReply::UnknownContentError,
                 u"The answer is larger than %1 bytes: "_s.arg(options_.limits.maxBodyBytes) + what());
            return;
        case AnswerReader::Status::closed:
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
    AnswerReader reader_;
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

HttpConnectionGate::Turn::Turn(std::shared_ptr<HttpConnectionGate> gate, QString origin)
    : gate_(std::move(gate)), origin_(std::move(origin))
{}

HttpConnectionGate::Turn::~Turn()
{
    if (holding_ || (waiter_ && waiter_->granted))
        gate_->release(origin_);
}

bool HttpConnectionGate::Turn::take()
{
    int& busy = gate_->busy_[origin_];
    if (busy >= gate_->perOrigin_)
        return false;
    ++busy;
    holding_ = true;
    return true;
}

void HttpConnectionGate::Turn::queue(std::coroutine_handle<> waiting)
{
    waiter_ = std::make_shared<Waiter>(Waiter{waiting});
    gate_->queues_[origin_].append(waiter_);
}

QString HttpConnectionGate::originOf(const QUrl& url)
{
    return url.scheme() + u"://"_s + url.host() + u':' + QString::number(url.port(url.scheme() == u"https" ? 443 : 80));
}

void HttpConnectionGate::release(const QString& origin)
{
    // The turn passes to the first waiter still there, resumed from the event
    // loop; a waiter gone before then passes it on from its destructor.
    QList<std::weak_ptr<Waiter>>& queue = queues_[origin];
    while (!queue.isEmpty()) {
        const std::shared_ptr<Waiter> next = queue.takeFirst().lock();
        if (!next)
            continue;
        next->granted = true;
        QTimer::singleShot(0, [weak = std::weak_ptr<Waiter>(next)] {
            if (const std::shared_ptr<Waiter> w = weak.lock())
                w->handle.resume();
        });
        return;
    }
    queues_.remove(origin);
    if (--busy_[origin] <= 0)
        busy_.remove(origin);
}

} // namespace tovra
