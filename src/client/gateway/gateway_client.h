#pragma once
// The client's one door to the service's gateway. Every call is signed with
// the device of this installation, sent, sent again after a refusal it can
// mend (clock skew, a replayed nonce, an unknown device), moved to another
// base URL when a request that may be repeated meets a network or gateway
// failure, and turned into data or a GatewayException.
#include "gateway/gateway_answer.h"
#include "gateway/gateway_base_urls.h"
#include "gateway/gateway_client_config.h"
#include "gateway/gateway_device_store.h"
#include "gateway/gateway_http.h"
#include "gateway/gateway_records.h"
#include "gateway/gateway_settings.h"

#include <QObject>

#include <memory>
#include <optional>

namespace tovra {

class GatewayClient : public QObject {
    Q_OBJECT
public:
    // `devices` must outlive the client.
    GatewayClient(GatewaySettings settings, GatewayDeviceStore& devices, std::unique_ptr<GatewayBaseUrls> baseUrls,
                  GatewayClock clock = systemGatewayClock(), QObject* parent = nullptr);
    ~GatewayClient() override;

    // The whole answer object of a 200 answer with a JSON object body; any
    // other answer throws its GatewayException. `path` is the path under the
    // base URL, query included; `headers` override the pipeline's.
    QCoro::Task<Json> requestJson(QString method, QString path, std::optional<Json> data = std::nullopt,
                                  HeaderList headers = {});
    // The raw answer, whatever its status, of the pipeline.
    QCoro::Task<GatewayAnswer> signedRequest(QString method, QString path, HeaderList headers,
                                             std::optional<Json> data = std::nullopt,
                                             GatewayResponseType responseType = GatewayResponseType::json);

    // Re-runs discovery in the background of requests, at most every ten
    // minutes unless forced; never throws.
    QCoro::Task<void> warmUpGateways(bool force = false);
    // Forgets the stored and the in-memory base URL: the next request
    // discovers afresh.
    void refreshDiscovery();

    // The gateway's operations. Those given a session send "Authorization:
    // Bearer <access token>"; the others send none. Text results are the
    // data's "message" (any non-null value, an empty text included), else
    // the operation's own text. List results keep the object items the
    // record reader accepts, in the gateway's order; a list key that is
    // missing or of another kind gives an empty list. Failures are those of
    // the pipeline: a GatewayException, or the HTTP client's error for a
    // network failure of a POST that is sent to one base URL only.
    QCoro::Task<GatewayAuthConfig> authConfig();
    QCoro::Task<QString> sendEmailCode(QString email);
    // Sends "emailCode" and "inviteCode" only when not empty.
    QCoro::Task<QString> registerAccount(QString email, QString emailCode, QString inviteCode, QString password);
    // The user id falls back to the e-mail given; "refreshSession" to
    // "unknown". A session without token, expiry or user is the exception
    // "Invalid gateway login response".
    QCoro::Task<GatewaySession> login(QString email, QString password);
    QCoro::Task<GatewaySession> refreshSession(QString refreshToken);
    QCoro::Task<QString> forgotPassword(QString email, QString emailCode, QString password);
    QCoro::Task<GatewayAccount> account(GatewaySession session);
    QCoro::Task<GatewaySubscription> subscription(GatewaySession session);
    QCoro::Task<QString> changePassword(GatewaySession session, QString newPassword, QString oldPassword);
    QCoro::Task<QString> checkIn(GatewaySession session);
    QCoro::Task<QString> newPeriod(GatewaySession session);
    QCoro::Task<QList<GatewayTrafficRecord>> trafficLog(GatewaySession session);
    // Available notices only: an id and some content.
    QCoro::Task<QList<GatewayNotice>> notices(GatewaySession session);
    // Plans and payment methods with an id.
    QCoro::Task<QList<GatewayPlan>> plans(GatewaySession session);
    QCoro::Task<QList<GatewayPaymentMethod>> paymentMethods(GatewaySession session);
    QCoro::Task<GatewayCoupon> checkCoupon(GatewaySession session, QString code, QString planId);
    // `period` is the plan's price key ("month_price"); "couponCode" is sent
    // last and only when not empty.
    QCoro::Task<GatewayOrder> createOrder(GatewaySession session, QString couponCode, QString period, QString planId);
    // "method" is sent only when not empty.
    QCoro::Task<GatewayOrder> checkoutOrder(GatewaySession session, QString method, QString tradeNo);
    QCoro::Task<QString> cancelOrder(GatewaySession session, QString tradeNo);
    // Orders with a trade number; all, or those of one status (0: unpaid).
    QCoro::Task<QList<GatewayOrder>> orders(GatewaySession session, std::optional<qint64> status = std::nullopt);
    QCoro::Task<QList<GatewayInviteRecord>> inviteRecords(GatewaySession session);
    // An account that carries the invite codes of the answer, whatever its
    // JSON kind.
    QCoro::Task<GatewayAccount> generateInviteCode(GatewaySession session);
    // The amount goes out as the number it is: 10 as 10, 10.5 as 10.5.
    QCoro::Task<QString> transferCommission(GatewaySession session, double amount);
    // The service's settings, merged with the cached copy, which it then
    // replaces; a failure gives the cached copy, or the defaults when there
    // is none, and never reaches the caller. Forced, it discovers the
    // gateway afresh and asks past caches.
    QCoro::Task<GatewayClientConfig> clientConfig(bool forceRefresh,
                                                  std::optional<GatewaySession> session = std::nullopt);
    // The cached settings; none when absent or unreadable.
    std::optional<GatewayClientConfig> cachedClientConfig() const;
    // The "data" object of the update check for the platform "windows" and
    // the version given.
    QCoro::Task<Json> updateCheck(QString version);
    // The service's proxy configuration as bytes, with the subscription
    // counters of its "subscription-userinfo" header (zeros without one).
    QCoro::Task<GatewayConfigDownload> downloadConfig(GatewaySession session);

    qint64 clockOffsetSeconds() const { return clockOffsetSeconds_; }
    const GatewaySettings& settings() const { return settings_; }

    static bool canRetryGatewayRequest(const QString& method, const QString& path);
    static bool shouldPreferFreshGateway(const QString& path);
    static bool shouldFailoverResponse(const GatewayAnswer& answer);
    static bool shouldFailoverError(std::exception_ptr error);

private:
    QCoro::Task<GatewayDevice> ensureRegisteredDevice(QString baseUrl, bool force);
    // One attempt on one base URL: registration when needed, then up to three
    // sends; the last answer. `repeatable`: the gateway may see the request
    // twice without harm (what may fail over).
    QCoro::Task<GatewayAnswer> sendTo(QString baseUrl, QByteArray verb, QByteArray target, QByteArray body,
                                      HeaderList headers, GatewayResponseType responseType, bool repeatable);
    bool updateGatewayClockOffset(const GatewayAnswer& answer);
    // The "data" object of a JSON operation; its "message" (or the fallback).
    QCoro::Task<Json> requestData(QString method, QString path, std::optional<Json> data, HeaderList headers);
    QCoro::Task<QString> requestMessage(QString method, QString path, std::optional<Json> data, HeaderList headers,
                                        QString fallback);
    void saveCachedClientConfig(const GatewayClientConfig& config);
    qint64 nowSeconds() const;

    GatewaySettings settings_;
    QString userAgent_;
    GatewayDeviceStore& devices_;
    std::unique_ptr<GatewayBaseUrls> baseUrls_;
    GatewayClock clock_;
    GatewayHttp* http_;
    qint64 clockOffsetSeconds_ = 0;
};

// The process-wide client, made on first use with the build's settings.
GatewayClient& gatewayClient();

// The request target exactly as it goes on the wire: the path and query,
// percent-encoded once, in the form the HTTP stack sends without change.
QByteArray gatewayRequestTarget(const QString& path);

namespace gateway {
// A query value as form encoding writes it: a space becomes "+", everything
// but ASCII letters, digits and "-_.~" is percent-encoded (UTF-8, upper-case
// hex).
QString formEncodeQueryValue(const QString& value);
// A text as a URI component: everything but ASCII letters, digits and
// "-_.!~*'()" is percent-encoded (UTF-8, upper-case hex).
QString encodeUriComponent(const QString& value);
} // namespace gateway

} // namespace tovra
