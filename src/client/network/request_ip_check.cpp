// The public-IP check of Request: seven services at once, the first usable
// answer wins.
#include "network/request.h"

#include "common/print.h"
#include "common/utils.h"
#include "network/cancel_token.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QTimer>

#include <qcoro/qcorosignal.h>

#include <memory>

using namespace Qt::StringLiterals;

namespace tovra {

namespace {

// One IP check in flight: the requests, the failure count they share and the
// first result. It finishes once: with the first usable answer, when every
// service has failed, or when the token is cancelled; then `done` is emitted.
class IpCheckRun : public QObject {
    Q_OBJECT
public:
    IpCheckRun(QNetworkAccessManager* client, const QList<IpService>& services, CancelToken* token)
        : total_(services.size())
    {
        // The token is cancelled by the caller, or by the check itself once it
        // has a result: either way the requests still running stop.
        connect(token, &CancelToken::cancelled, this, [this] {
            finish(Result<IpInfo>::error(u"cancelled"_s));
            abortAll();
        });
        // Without its client no request can end any more.
        connect(client, &QObject::destroyed, this, [this] { finish(Result<IpInfo>::error(u"cancelled"_s)); });
        // The services are asked at the same moment, so one timer limits
        // each whole request.
        auto* limit = new QTimer(this);
        limit->setSingleShot(true);
        limit->setTimerType(Qt::PreciseTimer);
        connect(limit, &QTimer::timeout, this, [this] {
            timedOut_ = true;
            abortAll();
        });
        limit->start(Request::ipCheckLimit);

        for (const IpService& service : services) {
            QNetworkRequest req(service.url);
            req.setHeader(QNetworkRequest::UserAgentHeader, clientUserAgent());
            req.setRawHeader("Accept", "application/json");
            QNetworkReply* reply = client->get(req);
            replies_.append(reply);
            const auto read = service.read;
            auto tooLarge = std::make_shared<bool>(false);
            connect(reply, &QNetworkReply::downloadProgress, this, [reply, tooLarge](qint64 received, qint64 total) {
                if ((received > Request::maxIpAnswerBytes || total > Request::maxIpAnswerBytes) && !*tooLarge) {
                    *tooLarge = true;
                    reply->abort();
                }
            });
            connect(reply, &QNetworkReply::finished, this, [this, reply, read, tooLarge] {
                reply->deleteLater();
                answered(reply, read, *tooLarge);
            });
        }
        if (total_ == 0)
            finish(Result<IpInfo>{});
    }

    ~IpCheckRun() override
    {
        for (const QPointer<QNetworkReply>& reply : std::as_const(replies_)) {
            if (!reply)
                continue;
            reply->disconnect(this);
            if (reply->isRunning())
                reply->abort();
            reply->deleteLater();
        }
    }

    bool finished() const { return result_.has_value(); }
    const Result<IpInfo>& result() const { return *result_; }

Q_SIGNALS:
    void done();

private:
    void answered(QNetworkReply* reply, IpInfo (*read)(const Json&), bool tooLarge)
    {
        if (finished())
            return; // a slot completed after the winner: ignored
        const QUrl url = reply->request().url();
        const QVariant statusAttribute = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        const int status = statusAttribute.isValid() ? statusAttribute.toInt() : 0;
        if (tooLarge)
            return failed(u"answer larger than %1 bytes: GET "_s.arg(Request::maxIpAnswerBytes) + urlForLog(url));
        if (reply->error() == QNetworkReply::OperationCanceledError && timedOut_)
            return failed(describeNetworkError(QNetworkReply::TimeoutError, "GET", url));
        if (statusAttribute.isValid() && (status < 200 || status > 299))
            return failed(u"status %1: GET "_s.arg(status) + urlForLog(url));
        if (reply->error() != QNetworkReply::NoError)
            return failed(describeNetworkError(reply->error(), "GET", url));

        const QByteArray body = reply->readAll();
        if (status != 200 || body.isEmpty()) {
            commonPrint().log(u"checkIp data empty"_s, LogLevel::info);
            return counted();
        }
        const Json answer = Json::parse(body.constBegin(), body.constEnd(), nullptr, false);
        try {
            if (answer.is_discarded())
                throw JsonReadError("invalid json");
            finish(Result<IpInfo>::success(read(answer)));
        } catch (const JsonReadError& e) {
            failed(QString::fromUtf8(e.what()));
        }
    }

    void failed(const QString& text)
    {
        commonPrint().log(u"checkIp error "_s + text, LogLevel::warning);
        counted();
    }

    void counted()
    {
        failures_ += 1;
        if (failures_ == total_)
            finish(Result<IpInfo>{}); // success without data
    }

    void finish(Result<IpInfo> result)
    {
        if (finished())
            return;
        result_ = std::move(result);
        Q_EMIT done();
    }

    void abortAll()
    {
        // abort() ends a reply at once, and its end may finish the run: walk
        // a copy.
        const QList<QPointer<QNetworkReply>> replies = replies_;
        for (const QPointer<QNetworkReply>& reply : replies) {
            if (reply && reply->isRunning())
                reply->abort();
        }
    }

    qsizetype total_;
    qsizetype failures_ = 0;
    bool timedOut_ = false;
    QList<QPointer<QNetworkReply>> replies_;
    std::optional<Result<IpInfo>> result_;
};

} // namespace

void Request::setIpServices(QList<IpService> services) { ipServices_ = std::move(services); }

QCoro::Task<Result<IpInfo>> Request::checkIp(std::shared_ptr<CancelToken> token)
{
    if (!token)
        token = std::make_shared<CancelToken>();
    if (token->isCancelled())
        co_return Result<IpInfo>::error(u"cancelled"_s);
    // Deleted later: `done` may resume this coroutine from inside the run.
    std::unique_ptr<IpCheckRun, QScopedPointerDeleteLater> run(new IpCheckRun(client_, ipServices_, token.get()));
    if (!run->finished()) {
        auto finishing = qCoro(run.get(), &IpCheckRun::done);
        co_await finishing;
    }
    Result<IpInfo> result = run->result();
    token->cancel();
    co_return result;
}

} // namespace tovra

#include "request_ip_check.moc"
