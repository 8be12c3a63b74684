/*
 * Cuts the bytes of each TLS connection into HTTP requests, answers them and logs them. onReadable
 * takes whole requests from a buffer kept per socket, handle picks the reply, and respond logs it
 * and writes, delays or withholds it. A scripted answer comes before everything else; other
 * requests under "/client/", registration apart, must pass checkSigned before operation answers
 * them. A device has to register first, as its signatures are checked with the key kept then.
 * Connections run on the gateway's own thread or on one each, and both kinds share the same tables
 * under one recursive mutex.
 */
#include "fake_gateway.h"

#include "support/test_tls.h"

#include <QDateTime>
#include <QLocale>
#include <QSslServer>
#include <QSslSocket>
#include <QThread>
#include <QTimer>

#include <nlohmann/json.hpp>
#include <openssl/evp.h>

#include <memory>

namespace tovra::fake {

namespace {

using Json = nlohmann::ordered_json;

// Tested while the blank line that ends a head has not been found.
constexpr qsizetype maxHeadBytes = 64 * 1024;
// Compared with the declared Content-Length, so a larger body is refused before it is waited for.
constexpr qsizetype maxBodyBytes = 16 * 1024 * 1024;

// A null `extra` leaves its key out: NOT_FOUND with "no such path" gives
// {"ok":false,"error":{"code":"NOT_FOUND","message":"no such path"}}. The ordered JSON type keeps
// the keys in this order.
QByteArray envelopeError(const char* code, const QByteArray& message, const Json& extra = Json())
{
    Json error{{"code", code}, {"message", message.toStdString()}};
    if (!extra.is_null())
        error["extra"] = extra;
    return QByteArray::fromStdString(Json{{"ok", false}, {"error", error}}.dump());
}

// Gives the bytes only when the text decodes to exactly `size` of them. A character outside the
// alphabet fails the decoding instead of being skipped.
std::optional<QByteArray> base64Url(const QByteArray& text, qsizetype size)
{
    auto decoded =
        QByteArray::fromBase64Encoding(text, QByteArray::Base64UrlEncoding | QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || decoded.decoded.size() != size)
        return std::nullopt;
    return decoded.decoded;
}

// The 32 bytes of a SHA-256 digest become 43 characters without padding. An empty body has a
// digest too, so bodiless requests need no case of their own.
QByteArray sha256Base64Url(const QByteArray& bytes)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(bytes.constData(), size_t(bytes.size()), digest, &length, EVP_sha256(), nullptr);
    return QByteArray(reinterpret_cast<const char*>(digest), length)
        .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
}

// Holds null when OpenSSL refuses the bytes, which the caller has to test. Ownership is shared so
// that a check under way keeps its key even if the registration is replaced or cleared meanwhile.
std::shared_ptr<EVP_PKEY> publicKeyOf(const QByteArray& raw)
{
    return std::shared_ptr<EVP_PKEY>(
        EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, reinterpret_cast<const unsigned char*>(raw.constData()),
                                    size_t(raw.size())),
        &EVP_PKEY_free);
}

bool verify(EVP_PKEY* key, const QByteArray& message, const QByteArray& signature)
{
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    // Ed25519 takes no separate digest, hence the null digest type and the whole message in one
    // call. OpenSSL reports errors by values other than 1 as well, so success is compared with 1
    // and not taken as a truth value.
    return key && ctx && EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, key) == 1
           && EVP_DigestVerify(ctx.get(), reinterpret_cast<const unsigned char*>(signature.constData()),
                               size_t(signature.size()), reinterpret_cast<const unsigned char*>(message.constData()),
                               size_t(message.size()))
                  == 1;
}

// The raw key of the one PEM form the client sends: three lines, the DER
// SubjectPublicKeyInfo of an Ed25519 key.
std::optional<QByteArray> publicKeyOfPem(const QByteArray& pem)
{
    const QList<QByteArray> lines = pem.split('\n');
    // The third line ends with a line break, so splitting gives a fourth, empty piece; text
    // without that break or with more after it is refused.
    if (lines.size() != 4 || lines[0] != "-----BEGIN PUBLIC KEY-----" || lines[2] != "-----END PUBLIC KEY-----"
        || !lines[3].isEmpty())
        return std::nullopt;
    auto der = QByteArray::fromBase64Encoding(lines[1], QByteArray::AbortOnBase64DecodingErrors);
    static const QByteArray prefix = QByteArray::fromHex("302A300506032B6570032100");
    // The fixed prefix is 12 bytes and the raw key 32, 44 together. With the prefix matched, the
    // rest is the key.
    if (!der || der.decoded.size() != 44 || !der.decoded.startsWith(prefix))
        return std::nullopt;
    return der.decoded.mid(prefix.size());
}

// The C locale keeps the day and month names English on every machine: 0 gives "Thu, 01 Jan 1970
// 00:00:00 GMT".
QByteArray httpDate(qint64 secs)
{
    return QLocale::c()
        .toString(QDateTime::fromSecsSinceEpoch(secs, Qt::UTC), QStringLiteral("ddd, dd MMM yyyy hh:mm:ss 'GMT'"))
        .toLatin1();
}

} // namespace

std::optional<QByteArray> GatewayLogEntry::header(QByteArrayView name) const
{
    // The first header of that name wins. One present with an empty value gives an empty array,
    // which callers can tell from none.
    for (const auto& [key, value] : headers)
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    return std::nullopt;
}

std::optional<QByteArray> GatewayLogEntry::query(QByteArrayView name) const
{
    const qsizetype q = target.indexOf('?');
    if (q < 0)
        return std::nullopt;
    for (const QByteArray& pair : target.mid(q + 1).split('&')) {
        const qsizetype eq = pair.indexOf('=');
        const QByteArray key = eq < 0 ? pair : pair.left(eq);
        // Names are decoded before they are compared, and a "+" stays a plus. For
        // "/resolve?name=a%2Eb&type=TXT", "name" gives "a.b"; a name without "=" gives an empty
        // value.
        if (QByteArray::fromPercentEncoding(key) == name)
            return QByteArray::fromPercentEncoding(eq < 0 ? QByteArray() : pair.mid(eq + 1));
    }
    return std::nullopt;
}

// The path is not percent-decoded, so table lookups match it byte for byte as it was sent:
// "/client/x?y=1" gives "/client/x".
QByteArray GatewayLogEntry::path() const
{
    const qsizetype q = target.indexOf('?');
    return q < 0 ? target : target.left(q);
}

namespace {

// Hands an accepted connection to `take` when that takes it; else makes its
// TLS handshake on its own thread, as a QSslServer does.
class Listener : public QSslServer {
public:
    using QSslServer::QSslServer;
    // Returning true means the descriptor now belongs to the callee, and the base class must not
    // touch it.
    std::function<bool(qintptr)> take;

protected:
    void incomingConnection(qintptr descriptor) override
    {
        if (!take || !take(descriptor))
            QSslServer::incomingConnection(descriptor);
    }
};

} // namespace

FakeGateway::FakeGateway(QString name, QObject* parent)
    : QObject(parent), name_(std::move(name)), server_(new Listener(this))
{
    server_->setSslConfiguration(test::testTlsServerConfiguration());
    // The cast holds because the constructor makes server_ a Listener. The switch is read at each
    // connection, so changing it leaves connections already accepted as they are.
    static_cast<Listener*>(server_)->take = [this](qintptr descriptor) {
        if (!connectionThreads_)
            return false;
        serveOnThread(descriptor);
        return true;
    };
    connect(server_, &QSslServer::pendingConnectionAvailable, this, [this] {
        while (auto* socket = static_cast<QSslSocket*>(server_->nextPendingConnection())) {
            QMutexLocker lock(&mutex_);
            // Moves the socket from the server's ownership to the gateway's; forget deletes it
            // when the connection ends.
            socket->setParent(this);
            ++accepted_;
            open_.insert(socket);
            connect(socket, &QSslSocket::readyRead, this, [this, socket] { onReadable(socket); });
            connect(socket, &QSslSocket::disconnected, this, [this, socket] { forget(socket); });
            // Bytes that came in before readyRead was connected may raise no further signal, so
            // they are served here.
            if (socket->bytesAvailable() > 0)
                onReadable(socket);
        }
    });
}

// Runs on the gateway's thread and only prepares the new one. The socket itself is made over
// there, since a Qt socket must be used on the thread it lives in.
void FakeGateway::serveOnThread(qintptr descriptor)
{
    auto* thread = new QThread(this);
    // Holds the connection on its thread, and ends it as the thread's last act.
    auto* anchor = new QObject;
    // The anchor has no parent, because Qt does not move an object that has one to another thread.
    anchor->moveToThread(thread);
    connect(thread, &QThread::finished, anchor, [anchor] { delete anchor; });
    // Copied on the gateway's thread, so a later setTlsConfiguration does not affect this
    // connection.
    const QSslConfiguration tls = server_->sslConfiguration();
    thread->start();
    QMetaObject::invokeMethod(
        anchor,
        [this, anchor, thread, tls, descriptor] {
            auto* socket = new QSslSocket(anchor);
            if (!socket->setSocketDescriptor(descriptor)) {
                // The socket is not in any table yet, so ending the thread is enough: the anchor
                // goes with it and takes the socket along.
                thread->quit();
                return;
            }
            socket->setSslConfiguration(tls);
            {
                QMutexLocker lock(&mutex_);
                ++accepted_;
                open_.insert(socket);
                // This entry is what makes onReadable put off signature checks for the socket and
                // do them outside handle.
                threads_.insert(socket, thread);
            }
            connect(socket, &QSslSocket::readyRead, socket, [this, socket] { onReadable(socket); });
            connect(socket, &QSslSocket::disconnected, socket, [this, socket, thread] {
                // Cuts the socket's signals first, so that a late readyRead cannot put it back
                // into buffers_ after forget has removed it.
                socket->disconnect();
                forget(socket);
                thread->quit();
            });
            // Started last, so that the configuration is set and the slots are connected before
            // any request can be read.
            socket->startServerEncryption();
        },
        Qt::QueuedConnection);
}

void FakeGateway::forget(QSslSocket* socket)
{
    // An abort inside onReadable or respond can raise disconnected at once and lead here with the
    // mutex already held by this thread, which is why the mutex is recursive.
    QMutexLocker lock(&mutex_);
    buffers_.remove(socket);
    held_.remove(socket);
    open_.remove(socket);
    threads_.remove(socket);
    // Deleted later because the socket may still be in the middle of the call or signal that led
    // here.
    socket->deleteLater();
}

FakeGateway::~FakeGateway()
{
    // Connections on threads of their own end with their threads.
    for (QThread* thread : findChildren<QThread*>(Qt::FindDirectChildrenOnly)) {
        thread->quit();
        // quit only asks the event loop to stop. Waiting keeps the mutex and tables alive until
        // the thread no longer uses them, and a QThread must not be destroyed while it runs.
        thread->wait();
    }
}

void FakeGateway::closeConnections(bool notice)
{
    // Goes over a copy, since an abort can call forget, which removes the socket from open_ during
    // the loop.
    for (QSslSocket* socket : QSet<QSslSocket*>(open_)) {
        if (notice)
            socket->disconnectFromHost();
        else
            socket->abort();
    }
}

bool FakeGateway::listen(quint16 port) { return server_->listen(QHostAddress::LocalHost, port); }

// 0 until listen has succeeded, so the base URLs are of use only after that.
quint16 FakeGateway::port() const { return server_->serverPort(); }

QString FakeGateway::baseUrl() const { return QStringLiteral("https://127.0.0.1:%1").arg(port()); }

QString FakeGateway::baseUrlFor(const QString& host) const
{
    return QStringLiteral("https://%1:%2").arg(host).arg(port());
}

void FakeGateway::setTlsConfiguration(const QSslConfiguration& config) { server_->setSslConfiguration(config); }

// Stored by setAnswer, so it is served without any signature and replaces an earlier answer for
// the path.
void FakeGateway::serveManifest(const QByteArray& path, const QByteArray& document, ManifestForm form)
{
    if (form == ManifestForm::json)
        setAnswer(path, FakeAnswer::with(200, document));
    else
        setAnswer(path, FakeAnswer::text(base64WithLineBreaks(document)));
}

QByteArray FakeGateway::base64WithLineBreaks(const QByteArray& bytes)
{
    const QByteArray text = bytes.toBase64();
    QByteArray out;
    // Line ends alternate, and the last line has one too. 30 bytes make 40 characters: 16 then
    // CRLF, 16 then LF, 8 then CRLF.
    for (qsizetype i = 0; i < text.size(); i += 16)
        out += text.mid(i, 16) + (i % 32 == 0 ? "\r\n" : "\n");
    return out;
}

FakeGateway::Reply FakeGateway::resolve(const GatewayLogEntry& entry) const
{
    // Both the type and the Accept header must fit before the name is looked up. The name is then
    // matched exactly, letter case included.
    if (entry.query("type") != "TXT" || !entry.header("accept").value_or("").contains("application/dns-json"))
        return Reply{400, R"({"Status":1})", "application/dns-json"};
    const auto it = dns_.constFind(entry.query("name").value_or(QByteArray()));
    if (it == dns_.cend())
        return Reply{200, R"({"Status":3})", "application/dns-json"};
    return Reply{200, *it, "application/dns-json"};
}

// The time stamp check, the Date header and the serverTime of a refusal all use this clock. With a
// skew of 600, a stamp of the true time is 600 s old here and is refused.
qint64 FakeGateway::now() const { return QDateTime::currentSecsSinceEpoch() + skew_; }

void FakeGateway::refuseNext(int count, Refusal kind, QByteArray serverTimeJson)
{
    // Refusals queue up behind those of earlier calls, and checkSigned takes one for each request
    // that has its signing headers.
    for (int i = 0; i < count; ++i)
        refusals_.append({kind, serverTimeJson});
}

int FakeGateway::count(const QByteArray& path) const
{
    int n = 0;
    for (const auto& entry : log_)
        n += entry.path() == path ? 1 : 0;
    return n;
}

// Adds what has arrived, then serves every whole request in the buffer in order. An unfinished
// request stays there for the next call. The timer of a delayed answer calls this too, perhaps
// with nothing new to read.
void FakeGateway::onReadable(QSslSocket* socket)
{
    QMutexLocker lock(&mutex_);
    buffers_[socket] += socket->readAll();
    while (!held_.contains(socket)) {
        // Looked up anew for each request: other threads may add to the
        // table while a signature is checked unlocked.
        QByteArray& buffer = buffers_[socket];
        const qsizetype headEnd = buffer.indexOf("\r\n\r\n");
        if (headEnd < 0) {
            // A smaller head may still be on its way. The abort can remove the buffer from the
            // table, so the reference must not be used after it.
            if (buffer.size() > maxHeadBytes)
                socket->abort();
            return;
        }
        // Splitting at the line feed leaves the carriage return on each line; trimming takes it
        // off.
        const QList<QByteArray> lines = buffer.left(headEnd).split('\n');
        const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
        GatewayLogEntry entry;
        entry.method = requestLine.value(0);
        entry.target = requestLine.value(1);
        // Stays 0 without a Content-Length, and the body is then empty.
        qsizetype length = 0;
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const QByteArray line = lines[i].trimmed();
            const qsizetype colon = line.indexOf(':');
            if (colon <= 0)
                continue;
            entry.headers.append({line.left(colon).trimmed(), line.mid(colon + 1).trimmed()});
            if (entry.headers.last().first.compare("content-length", Qt::CaseInsensitive) == 0)
                length = entry.headers.last().second.toLongLong();
        }
        // The request line needs exactly three parts, as in "GET /ping HTTP/1.1". A request
        // dropped here is neither logged nor counted.
        if (requestLine.size() != 3 || length < 0 || length > maxBodyBytes) {
            socket->abort();
            return;
        }
        // The 4 is the blank line's CRLF CRLF: with headEnd at 100 and a body of 20, the request
        // is whole at 124 bytes.
        if (buffer.size() < headEnd + 4 + length)
            return;
        entry.body = buffer.mid(headEnd + 4, length);
        // What remains is the start of the next request. The removal comes before handling because
        // the reference may not outlast an unlock.
        buffer.remove(0, headEnd + 4 + length);

        std::optional<SignatureCheck> deferred;
        // Only connections with their own thread may put the check off; for the others handle
        // verifies before it returns.
        Reply reply = handle(entry, threads_.contains(socket) ? &deferred : nullptr);
        if (deferred) {
            // Checked while the other connections' threads go on.
            lock.unlock();
            // Uses only what the check itself holds, none of the shared tables. The socket cannot
            // be forgotten meanwhile, as its signals are delivered on this same, busy thread.
            const bool valid = verify(deferred->key.get(), deferred->text, deferred->signature);
            lock.relock();
            // operation runs after the lock is taken again, since it counts down scripted answers
            // and calls handlers. A check that does not decide leaves the scripted reply as it is.
            if (deferred->decides)
                reply = valid ? operation(entry) : invalidSignature();
        }
        // The socket is now closed or held. Another turn of the loop could create a buffer for a
        // socket already forgotten.
        if (!respond(socket, entry, reply))
            return;
    }
}

bool FakeGateway::respond(QSslSocket* socket, GatewayLogEntry& entry, const Reply& reply)
{
    if (reply.action == FakeAnswer::Action::answer)
        entry.status = reply.status;
    // Logged before anything is written, so a client that has its answer finds its request
    // counted. A delayed answer is logged before its wait begins.
    log_.append(entry);
    // Called with the mutex held and on the thread that serves the connection, so a slow observer
    // holds up the other connections.
    if (observer_)
        observer_(entry);
    if (reply.action == FakeAnswer::Action::close) {
        socket->abort();
        return false;
    }
    if (reply.action == FakeAnswer::Action::hang) {
        // Nothing takes the socket out again until the connection ends; later bytes are buffered
        // but not served.
        held_.insert(socket);
        return false;
    }
    if (reply.delayMs > 0) {
        // Later requests on this connection wait for this answer.
        held_.insert(socket);
        // The socket is the timer's context: the callback runs on the socket's thread, and not at
        // all once the socket is gone.
        QTimer::singleShot(reply.delayMs, socket, [this, socket, reply] {
            QMutexLocker lock(&mutex_);
            held_.remove(socket);
            write(socket, reply);
            // Requests that arrived during the wait raise no new signal, so they are served from
            // here. The hold must be lifted first, or the loop would not start.
            onReadable(socket);
        });
        return false;
    }
    write(socket, reply);
    return true;
}

// The length is counted from the body and no Connection header is sent of its own accord, so under
// HTTP/1.1 the connection stays open for the next request.
void FakeGateway::write(QSslSocket* socket, const Reply& reply)
{
    QByteArray out = "HTTP/1.1 " + QByteArray::number(reply.status) + " Fake\r\n";
    out += "Content-Type: " + reply.contentType + "\r\n";
    out += "Content-Length: " + QByteArray::number(reply.body.size()) + "\r\n";
    bool dated = false;
    for (const auto& [name, value] : reply.headers) {
        out += name + ": " + value + "\r\n";
        dated = dated || name.compare("date", Qt::CaseInsensitive) == 0;
    }
    // A scripted date stands instead of the stand-in's own.
    if (!dated)
        out += "Date: " + httpDate(now()) + "\r\n";
    out += "\r\n";
    socket->write(out + reply.body);
}

// Counts down in the caller's object. With times at 2, two requests get the answer and it stands
// at 0, which the lookups pass over; -1 is never changed.
FakeGateway::Reply FakeGateway::replyOf(FakeAnswer& scripted)
{
    if (scripted.times > 0)
        --scripted.times;
    return Reply{scripted.status, scripted.body,    scripted.contentType,
                 scripted.action, scripted.delayMs, scripted.headers};
}

void FakeGateway::setData(const QByteArray& path, const QByteArray& dataJson)
{
    // The text is put in as it is: "[1,2]" goes out as {"ok":true,"data":[1,2]}.
    setOperationAnswer(path, FakeAnswer::with(200, R"({"ok":true,"data":)" + dataJson + '}'));
}

FakeGateway::Reply FakeGateway::handle(GatewayLogEntry& entry, std::optional<SignatureCheck>* deferred)
{
    const QByteArray path = entry.path();
    // A used-up answer lets the request go on to the ordinary handling, so a path can fail once
    // and then work.
    if (auto it = answers_.find(path); it != answers_.end() && it->times != 0) {
        if (checkAnsweredSignatures_) {
            // Requests without usable signing headers, or from an unknown device, cost no check
            // here.
            if (std::optional<SignatureCheck> check = signatureCheckOf(entry)) {
                check->decides = false;
                if (deferred)
                    *deferred = std::move(check);
                else
                    verify(check->key.get(), check->text, check->signature);
            }
        }
        return replyOf(*it);
    }
    if (path == "/plain")
        return Reply{200, "ok", "text/plain"};
    if (path == "/ping")
        return Reply{200, R"({"pong":true})"};
    if (path == "/client/bootstrap")
        return Reply{200, R"({"service":"client-api-gateway"})"};
    if (path == "/health")
        return Reply{200, R"({"ok":true})"};
    if ((path == "/dns-query" || path == "/resolve") && entry.method == "GET")
        return resolve(entry);
    // Any other method on this path goes on to the signature checks like an ordinary operation.
    if (path == "/client/device/register" && entry.method == "POST")
        return registerDevice(entry);
    if (!path.startsWith("/client/"))
        return Reply{404, envelopeError("NOT_FOUND", "no such path")};
    // Status 200 here only marks a pass and is not sent. When the check was put off, operation
    // waits for onReadable to call it.
    Reply checked = checkSigned(entry, deferred);
    if (checked.status != 200 || (deferred && *deferred))
        return checked;
    return operation(entry);
}

FakeGateway::Reply FakeGateway::operation(const GatewayLogEntry& entry)
{
    const QByteArray path = entry.path();
    // The order decides who answers: a script not yet used up, then the handler, then the echoes.
    if (auto it = operations_.find(path); it != operations_.end() && it->times != 0)
        return replyOf(*it);
    if (auto it = handlers_.constFind(path); it != handlers_.cend()) {
        // A local copy, since replyOf changes its argument; a handler's answer therefore has no
        // use for `times`.
        FakeAnswer made = (*it)(entry);
        return replyOf(made);
    }
    if (path == "/client/echo/bytes")
        return Reply{200, "bytes:" + entry.body, "application/octet-stream"};
    // The JSON echo is for bodies of UTF-8 text, as dump throws on other bytes; binary bodies go
    // to the bytes path above. "instance" tells which of several gateways answered.
    const Json data{{"method", entry.method.toStdString()},
                    {"target", entry.target.toStdString()},
                    {"body", entry.body.toStdString()},
                    {"instance", name_.toStdString()}};
    return Reply{200, QByteArray::fromStdString(Json{{"ok", true}, {"data", data}}.dump())};
}

FakeGateway::Reply FakeGateway::registerDevice(const GatewayLogEntry& entry)
{
    auto bad = [](const char* why) { return Reply{400, envelopeError("BAD_REQUEST", why)}; };
    if (entry.header("x-signature") || entry.header("x-nonce"))
        return bad("registration is not signed");
    if (!entry.header("content-type").value_or("").startsWith("application/json"))
        return bad("registration is JSON");
    // Parsing without exceptions turns broken JSON into a value that is not an object, so it gets
    // the same refusal as a wrong form.
    const Json body = Json::parse(entry.body.constBegin(), entry.body.constEnd(), nullptr, false);
    static const std::vector<std::string> keys{"deviceId", "publicKeyPem", "platform", "appVersion"};
    if (!body.is_object() || body.size() != keys.size())
        return bad("registration holds four keys");
    size_t i = 0;
    // Ordered JSON keeps the keys as they were sent, so comparing by position checks names and
    // order together. The size test above keeps the index in range.
    for (const auto& [key, value] : body.items()) {
        if (key != keys[i++] || !value.is_string())
            return bad("registration keys out of order");
    }
    const QByteArray id = QByteArray::fromStdString(body["deviceId"].get<std::string>());
    const QByteArray version = QByteArray::fromStdString(body["appVersion"].get<std::string>());
    // 24 characters of 6 bits are 144 bits, exactly 18 bytes, so no padding is needed.
    if (id.size() != 24 || !base64Url(id, 18))
        return bad("device id is 24 characters of base64url");
    const auto key = publicKeyOfPem(QByteArray::fromStdString(body["publicKeyPem"].get<std::string>()));
    if (!key)
        return bad("public key is an Ed25519 PEM");
    if (body["platform"] != "windows" || version.isEmpty())
        return bad("platform and version");
    // The version in the body must be the one in the header: "1.2.0" needs "tovra/v1.2.0
    // Platform/windows".
    if (entry.header("user-agent") != "tovra/v" + version + " Platform/windows")
        return bad("user agent");
    auto publicKey = publicKeyOf(*key);
    if (!publicKey)
        return bad("not an Ed25519 public key");
    // Registering the same pair again replaces its key. The same device under another version is a
    // separate entry and must register by itself.
    devices_.insert({id, version}, std::move(publicKey));
    return Reply{200, QByteArray::fromStdString(Json{{"ok", true}, {"data", {{"deviceId", id.toStdString()}}}}.dump())};
}

FakeGateway::Reply FakeGateway::refusal(Refusal kind)
{
    switch (kind) {
    case Refusal::timeSync:
        return Reply{401,
                     envelopeError("TIME_SYNC_REQUIRED", "request timestamp expired", Json{{"serverTime", now()}})};
    case Refusal::replayedNonce:
        return Reply{409, envelopeError("NONCE_REPLAYED", "nonce replayed")};
    case Refusal::unknownDevice:
        break;
    }
    return Reply{403, envelopeError("FORBIDDEN", "device not registered")};
}

FakeGateway::Reply FakeGateway::invalidSignature()
{
    return Reply{401, envelopeError("INVALID_SIGNATURE", "invalid signature")};
}

// Builds the text that the client must have signed: method, target, body digest, time stamp,
// nonce, device id and version, joined by line feeds with none at the end. Their order is part of
// the protocol. A signature that is not 64 bytes also gives none.
std::optional<FakeGateway::SignatureCheck> FakeGateway::signatureCheckOf(const GatewayLogEntry& entry) const
{
    const auto id = entry.header("x-device-id");
    const auto stamp = entry.header("x-timestamp");
    const auto nonce = entry.header("x-nonce");
    const auto version = entry.header("x-app-version");
    const auto signature = entry.header("x-signature");
    if (!id || !stamp || !nonce || !version || !signature)
        return std::nullopt;
    const auto key = devices_.constFind({*id, *version});
    const auto raw = base64Url(*signature, 64);
    if (key == devices_.cend() || !raw)
        return std::nullopt;
    return SignatureCheck{*key,
                          entry.method + '\n' + entry.target + '\n' + sha256Base64Url(entry.body) + '\n' + *stamp + '\n'
                              + *nonce + '\n' + *id + '\n' + *version,
                          *raw};
}

FakeGateway::Reply FakeGateway::checkSigned(const GatewayLogEntry& entry, std::optional<SignatureCheck>* deferred)
{
    const auto id = entry.header("x-device-id");
    const auto stamp = entry.header("x-timestamp");
    const auto nonce = entry.header("x-nonce");
    const auto version = entry.header("x-app-version");
    const auto signature = entry.header("x-signature");
    if (!id || !stamp || !nonce || !version || !signature
        || entry.header("user-agent") != "tovra/v" + *version + " Platform/windows")
        return Reply{400, envelopeError("BAD_REQUEST", "signing headers missing")};

    // Taken before the nonce is recorded, so a request refused by script may be repeated with the
    // same nonce.
    if (!refusals_.isEmpty()) {
        const auto [kind, serverTime] = refusals_.takeFirst();
        Reply reply = refusal(kind);
        if (kind == Refusal::timeSync && !serverTime.isEmpty()) {
            // The text may be any JSON value, such as a string instead of a number, to try how a
            // client takes it.
            Json extra{{"serverTime", Json::parse(serverTime.toStdString(), nullptr, false)}};
            reply.body = envelopeError("TIME_SYNC_REQUIRED", "request timestamp expired", extra);
        }
        return reply;
    }
    const auto key = devices_.constFind({*id, *version});
    if (key == devices_.cend())
        return refusal(Refusal::unknownDevice);
    bool ok = false;
    const qint64 time = stamp->toLongLong(&ok);
    // Both limits are inside the window: a stamp 300 s off passes and one 301 s off is refused, as
    // is one that is not a number.
    if (!ok || time < now() - timeWindowSeconds || time > now() + timeWindowSeconds)
        return refusal(Refusal::timeSync);
    if (nonces_.contains(*nonce))
        return refusal(Refusal::replayedNonce);
    // Recorded under the lock before any check is put off, so of two connections sending the same
    // nonce only one gets through. A request whose signature then fails has used up its nonce as
    // well.
    nonces_.insert(*nonce);
    std::optional<SignatureCheck> check = signatureCheckOf(entry);
    if (check && deferred) {
        *deferred = std::move(check);
        // Its status of 200 says only that the earlier checks passed; the filled `deferred` tells
        // the callers that the signature is still open.
        return Reply{};
    }
    // The headers and the device are known to be there by now, so a missing check means that the
    // signature is not 64 bytes of base64url.
    if (!check || !verify(check->key.get(), check->text, check->signature))
        return invalidSignature();
    return Reply{};
}

} // namespace tovra::fake
