#pragma once
// A stand-in for the service's gateway, over HTTPS on 127.0.0.1 with the test
// certificate. It checks requests as the real gateway does: device
// registration at "/client/device/register", and on every other "/client/"
// request the signing headers and user agent, the registered device, the
// time stamp (within 300 s of its clock), an unseen nonce and the Ed25519
// signature over the raw request target and raw body. Passing requests get
// the envelope: "/client/echo/bytes" answers bytes, every other path a JSON
// echo of what arrived. "/plain" answers "ok" unchecked.
//
// For discovery it also answers the health paths unsigned ("/ping" with
// {"pong":true}, "/client/bootstrap" with {"service":"client-api-gateway"},
// "/health" with {"ok":true}), serves manifests at any path (JSON, or base64
// with line breaks), and resolves DNS TXT names in the JSON form of
// DNS-over-HTTPS at "/dns-query" and "/resolve".
//
// The operations under "/client/" answer with data scripted per test: the
// envelope {"ok":true,"data":<any JSON>} or a whole answer (any status, body
// and extra headers, such as the configuration download's
// "subscription-userinfo"), given only to requests that passed the checks.
// Unscripted operations get the echo.
//
// Knobs per instance: the certificate it shows, clock skew, a scripted answer
// per path before any check (status and body, a delay, close without
// answering, never answer), the next N requests refused, forgetting
// registrations, and a thread of its own for each connection. Every request is logged for assertions, with its target and
// body; a connection refused during its handshake logs none.
#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QRecursiveMutex>
#include <QSet>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

struct evp_pkey_st;

class QSslConfiguration;
class QSslServer;
class QSslSocket;
class QThread;

namespace tovra::fake {

struct GatewayLogEntry {
    QByteArray method;
    QByteArray target; // as it stood in the request line
    QList<std::pair<QByteArray, QByteArray>> headers;
    QByteArray body;
    int status = 0; // 0: closed or left without an answer

    std::optional<QByteArray> header(QByteArrayView name) const;
    QByteArray path() const;
    // A query value, percent-decoded; none when absent.
    std::optional<QByteArray> query(QByteArrayView name) const;
};

struct FakeAnswer {
    enum class Action { answer, close, hang };
    Action action = Action::answer;
    int status = 200;
    QByteArray body;
    QByteArray contentType = "application/json";
    int times = -1;                                     // requests it applies to; -1: every one
    int delayMs = 0;                                    // the answer waits this long
    QList<std::pair<QByteArray, QByteArray>> headers{}; // extra response headers; a "Date" replaces its own

    static FakeAnswer with(int status, QByteArray body, QByteArray contentType = "application/json")
    {
        return FakeAnswer{Action::answer, status, std::move(body), std::move(contentType), -1, 0};
    }
    static FakeAnswer text(QByteArray body, int status = 200)
    {
        return with(status, std::move(body), "text/plain; charset=utf-8");
    }
    static FakeAnswer closing() { return FakeAnswer{Action::close, 0, {}, {}, -1, 0}; }
    static FakeAnswer never() { return FakeAnswer{Action::hang, 0, {}, {}, -1, 0}; }
    FakeAnswer after(int ms) const
    {
        FakeAnswer delayed = *this;
        delayed.delayMs = ms;
        return delayed;
    }
    FakeAnswer withHeader(QByteArray name, QByteArray value) const
    {
        FakeAnswer more = *this;
        more.headers.append({std::move(name), std::move(value)});
        return more;
    }
};

enum class ManifestForm { json, base64 };

enum class Refusal { timeSync, replayedNonce, unknownDevice };

class FakeGateway : public QObject {
public:
    explicit FakeGateway(QString name = QString(), QObject* parent = nullptr);
    ~FakeGateway() override;

    // Listens on 127.0.0.1 (port 0: an ephemeral one).
    bool listen(quint16 port = 0);
    quint16 port() const;
    QString baseUrl() const;                       // "https://127.0.0.1:<port>"
    QString baseUrlFor(const QString& host) const; // "https://<host>:<port>"
    // The certificate and key it shows from the next connection on.
    void setTlsConfiguration(const QSslConfiguration& config);
    const QString& name() const { return name_; }

    static constexpr qint64 timeWindowSeconds = 300;
    void setClockSkew(qint64 seconds) { skew_ = seconds; }
    qint64 now() const;

    void setAnswer(const QByteArray& path, FakeAnswer answer) { answers_.insert(path, std::move(answer)); }
    void clearAnswers()
    {
        answers_.clear();
        operations_.clear();
    }
    // A signed operation at the path (query ignored) answers, once its checks
    // passed, {"ok":true,"data":<dataJson>}; the text goes out unparsed, so
    // it may be any JSON value, or no JSON at all.
    void setData(const QByteArray& path, const QByteArray& dataJson);
    // ... or this whole answer.
    void setOperationAnswer(const QByteArray& path, FakeAnswer answer) { operations_.insert(path, std::move(answer)); }
    // ... or, when no answer is scripted for the path, whatever the handler
    // makes of the request (a stand-in that keeps state, such as the store).
    using Handler = std::function<FakeAnswer(const GatewayLogEntry&)>;
    void setHandler(const QByteArray& path, Handler handler) { handlers_.insert(path, std::move(handler)); }
    void clearOperation(const QByteArray& path) { operations_.remove(path); }
    // The next `count` signed requests are refused that way. A time-sync
    // refusal carries `serverTimeJson` as "serverTime" (empty: its clock).
    void refuseNext(int count, Refusal kind, QByteArray serverTimeJson = QByteArray());
    void forgetRegistrations() { devices_.clear(); }
    // Each connection accepted from now on is served on a thread of its own,
    // as a gateway on a machine of its own serves many at once: signatures
    // are checked side by side, and requests on different connections may
    // be answered (and logged) in another order than they arrived. The log
    // and counts are then to be read while no request is under way, and
    // closeConnections() is not for such connections. Off (the default):
    // one after the other on the stand-in's thread, in the order they arrive.
    void setConnectionThreads(bool on) { connectionThreads_ = on; }
    // A request answered by setAnswer that carries the signing headers of a
    // registered device has its signature checked all the same (its time
    // stamp and nonce are not), and the outcome is not used: an unsigned
    // request that repeats a signed one's headers then costs the stand-in
    // what the signed one does, as a bench's two sides must.
    void setCheckAnsweredSignatures(bool on) { checkAnsweredSignatures_ = on; }

    // A manifest document served at the path, as JSON or as base64 of it
    // broken into lines.
    void serveManifest(const QByteArray& path, const QByteArray& document, ManifestForm form = ManifestForm::json);
    static QByteArray base64WithLineBreaks(const QByteArray& bytes);
    // The resolver's JSON answer for a TXT name (query "name", "type" TXT);
    // unknown names get {"Status":3}.
    void setDnsTxtAnswer(const QByteArray& name, QByteArray answerJson) { dns_.insert(name, std::move(answerJson)); }

    // Called with each request as it is logged (the demo program prints them).
    void onRequest(std::function<void(const GatewayLogEntry&)> observer) { observer_ = std::move(observer); }

    const QList<GatewayLogEntry>& requests() const { return log_; }
    void clearLog() { log_.clear(); }
    // Requests to the path (query ignored).
    int count(const QByteArray& path) const;
    int registeredDevices() const { return int(devices_.size()); }
    // Connections accepted so far (a TLS handshake each).
    int acceptedConnections() const { return accepted_; }
    int openConnections() const { return int(open_.size()); }
    // Closes every open connection now, as a server ends idle ones: with a
    // TLS close notice (sent from the event loop), or at once without one.
    void closeConnections(bool notice);

private:
    struct Reply {
        int status = 200;
        QByteArray body;
        QByteArray contentType = "application/json";
        FakeAnswer::Action action = FakeAnswer::Action::answer;
        int delayMs = 0;
        QList<std::pair<QByteArray, QByteArray>> headers{};
    };
    static Reply replyOf(FakeAnswer& scripted);
    // A signature still to be checked.
    struct SignatureCheck {
        std::shared_ptr<evp_pkey_st> key;
        QByteArray text;
        QByteArray signature;
        // Whether the answer depends on it (not for a check made only for
        // its cost).
        bool decides = true;
    };

    void onReadable(QSslSocket* socket);
    // The TLS handshake and every request of the connection on a new thread.
    void serveOnThread(qintptr descriptor);
    // The connection has ended.
    void forget(QSslSocket* socket);
    // Logs the request and answers it; false when the connection takes no
    // further request for now.
    bool respond(QSslSocket* socket, GatewayLogEntry& entry, const Reply& reply);
    // With `deferred`, a signed request whose other checks passed leaves its
    // signature there, unchecked, and gets no reply yet.
    Reply handle(GatewayLogEntry& entry, std::optional<SignatureCheck>* deferred = nullptr);
    Reply registerDevice(const GatewayLogEntry& entry);
    Reply checkSigned(const GatewayLogEntry& entry, std::optional<SignatureCheck>* deferred);
    // The check of the request's signature by the registered device's key;
    // none without the headers or the device.
    std::optional<SignatureCheck> signatureCheckOf(const GatewayLogEntry& entry) const;
    // What a signed request that passed its checks gets.
    Reply operation(const GatewayLogEntry& entry);
    Reply refusal(Refusal kind);
    static Reply invalidSignature();
    void write(QSslSocket* socket, const Reply& reply);
    Reply resolve(const GatewayLogEntry& entry) const;

    QString name_;
    QSslServer* server_;
    qint64 skew_ = 0;
    QHash<QByteArray, FakeAnswer> answers_;
    QHash<QByteArray, FakeAnswer> operations_;
    QHash<QByteArray, Handler> handlers_;
    QHash<QByteArray, QByteArray> dns_;
    QList<std::pair<Refusal, QByteArray>> refusals_;
    // (device id, app version) -> the registered public key.
    QHash<std::pair<QByteArray, QByteArray>, std::shared_ptr<evp_pkey_st>> devices_;
    QSet<QByteArray> nonces_;
    QHash<QSslSocket*, QByteArray> buffers_;
    QSet<QSslSocket*> held_;
    QSet<QSslSocket*> open_;
    int accepted_ = 0;
    bool connectionThreads_ = false;
    bool checkAnsweredSignatures_ = false;
    // The connections served on threads of their own, and their threads.
    QHash<QSslSocket*, QThread*> threads_;
    // Guards the state above and below while connections have threads.
    QRecursiveMutex mutex_;
    QList<GatewayLogEntry> log_;
    std::function<void(const GatewayLogEntry&)> observer_;
};

} // namespace tovra::fake
