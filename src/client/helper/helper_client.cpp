/*
 * Talks to the local helper service and works out the token that goes with each call. All public
 * calls go through exchange, which sets the headers, enforces the time and size limits and reduces
 * transport failures to none; each caller then judges status and body by its own rule. helperToken
 * resolves the token once, and helperClient builds the shared client from it on first use.
 */
#include "helper/helper_client.h"

#include "common/app_path.h"

#include "tovra_core_digest.h"

#include <QCryptographicHash>
#include <QFile>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QPointer>
#include <QTimer>

#include <qcoro/qcoronetworkreply.h>

using namespace Qt::StringLiterals;

namespace tovra {

namespace {

// The helper's answers are small; anything larger is not our helper.
constexpr qint64 maxAnswerBytes = 4 * 1024 * 1024;

QByteArray userAgent() { return QByteArrayLiteral("tovra/v" TOVRA_VERSION " Platform/windows"); }

} // namespace

QUrl HelperClient::defaultBaseUrl() { return QUrl(u"http://127.0.0.1:%1"_s.arg(defaultPort)); }

HelperClient::HelperClient(QString token, QUrl baseUrl, std::chrono::milliseconds limit)
    : token_(std::move(token)), baseUrl_(std::move(baseUrl)), limit_(limit)
{
    // The helper is on the loopback address: never through a proxy.
    network_.setProxy(QNetworkProxy::NoProxy);
}

// The parameters are taken by value because they then live in the coroutine's frame; references
// could dangle once the caller moves on during the wait.
QCoro::Task<std::optional<HelperClient::Answer>> HelperClient::exchange(QByteArray method, QString path,
                                                                        QByteArray body, bool json)
{
    QUrl url = baseUrl_;
    // Replaces whatever path the base URL has rather than appending to it.
    url.setPath(path);
    QNetworkRequest request(url);
    request.setRawHeader("User-Agent", userAgent());
    request.setRawHeader("x-tovra-helper-token", token_.toUtf8());
    request.setRawHeader("Accept", json ? "application/json" : "text/plain");
    if (method == "POST" && !body.isEmpty())
        request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    // A QPointer, since the reply might be destroyed during the wait; it then reads as null at the
    // check afterwards.
    QPointer<QNetworkReply> reply = network_.sendCustomRequest(request, method, body);
    if (!reply)
        co_return std::nullopt;
    // The manager is the parent of its replies and would delete this one with itself; from here on
    // `owner` alone disposes of it. It uses deleteLater because the coroutine may resume from
    // within one of the reply's own signals, where a direct delete would pull the object from
    // under its caller.
    reply->setParent(nullptr);
    std::unique_ptr<QNetworkReply, void (*)(QNetworkReply*)> owner(reply, [](QNetworkReply* r) { r->deleteLater(); });
    // Precise: a coarse timer of 2 s may fire 5 % early, cutting the
    // exchange short of its limit.
    QTimer::singleShot(limit_, Qt::PreciseTimer, reply, [r = reply.data()] { r->abort(); });
    // The body is read only at the end, so bytesAvailable() is everything received so far and not
    // yet taken. Aborting finishes the reply with an error, as the time limit does, so both end in
    // the check after the wait.
    QObject::connect(reply, &QNetworkReply::readyRead, reply, [r = reply.data()] {
        if (r->bytesAvailable() > maxAnswerBytes)
            r->abort();
    });
    co_await reply.data();
    // Qt reports HTTP statuses of 400 and above as reply errors, so such answers give none here
    // and their status never reaches the callers.
    if (!reply || reply->error() != QNetworkReply::NoError)
        co_return std::nullopt;
    Answer answer;
    answer.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    answer.body = reply->readAll();
    co_return answer;
}

QCoro::Task<bool> HelperClient::pingHelper()
{
    auto pendingExchange = exchange("GET", u"/ping"_s, {}, false);
    auto answer = co_await pendingExchange;
    co_return answer && answer->status == 200 && answer->body.trimmed() == "ok";
}

QCoro::Task<std::optional<Json>> HelperClient::getHelperStatus()
{
    auto pendingExchange = exchange("GET", u"/status"_s, {}, true);
    auto answer = co_await pendingExchange;
    if (!answer || answer->status != 200)
        co_return std::nullopt;
    Json value = Json::parse(answer->body.constData(), answer->body.constData() + answer->body.size(), nullptr, false);
    // A JSON text carried as a JSON string is read once more.
    if (value.is_string())
        value = Json::parse(value.get<std::string>(), nullptr, false);
    // With exceptions switched off, a failed parse gives a discarded value; that is no object
    // either, so bad JSON, arrays and plain numbers all end here.
    if (!value.is_object())
        co_return std::nullopt;
    co_return value;
}

QCoro::Task<QString> HelperClient::getHelperLogs()
{
    auto pendingExchange = exchange("GET", u"/logs"_s, {}, false);
    auto answer = co_await pendingExchange;
    if (!answer || answer->status != 200)
        co_return QString();
    co_return QString::fromUtf8(answer->body).trimmed();
}

QCoro::Task<bool> HelperClient::startCoreByHelper(QString arg)
{
    Json params = Json::object();
    // The path is fixed here and is not the caller's to choose; only the argument is passed
    // through.
    params["path"] = appPath().corePath().toStdString();
    params["arg"] = arg.toStdString();
    auto pendingExchange = exchange("POST", u"/start"_s, QByteArray::fromStdString(params.dump()), false);
    auto answer = co_await pendingExchange;
    co_return answer && answer->status == 200 && answer->body.isEmpty();
}

QCoro::Task<bool> HelperClient::stopCoreByHelper()
{
    // With an empty body, exchange sets no Content-Type header.
    auto pendingExchange = exchange("POST", u"/stop"_s, {}, false);
    auto answer = co_await pendingExchange;
    co_return answer && answer->status == 200 && answer->body.isEmpty();
}

QString resolveCoreSHA256(const QString& builtIn, const QString& corePath)
{
    // A setting that is not blank is returned as it stands, trimmed, and the core file is then not
    // opened at all.
    const QString setting = builtIn.trimmed();
    if (!setting.isEmpty())
        return setting;
    QFile file(corePath);
    if (!file.exists() || !file.open(QIODevice::ReadOnly))
        return {};
    QCryptographicHash hash(QCryptographicHash::Sha256);
    // Hashes from the open file, so the executable need not be loaded whole by this function. A
    // read error gives the empty text rather than the digest of a part.
    if (!hash.addData(&file))
        return {};
    return QString::fromLatin1(hash.result().toHex());
}

const QString& helperToken()
{
    // Resolved once per run: a core file replaced later does not change the token. Without a
    // built-in setting, the first call reads the whole executable on the calling thread.
    static const QString token = resolveCoreSHA256(QStringLiteral(TOVRA_CORE_SHA256), appPath().corePath());
    return token;
}

HelperClient& helperClient()
{
    // The client's network manager belongs to the thread that first gets here, so that must be the
    // thread that makes the calls.
    static HelperClient client(helperToken());
    return client;
}

} // namespace tovra
