#pragma once
// The client's one door to the service's gateway. Every call is signed with
// the device of this installation, sent, sent again after a refusal it can
// mend (clock skew, a replayed nonce, an unknown device), moved to another
// base URL when a request that may be repeated meets a network or gateway
// failure, and turned into data or a GatewayException.
#include "gateway/gateway_answer.h"
#include "gateway/gateway_base_urls.h"
#include "gateway/gateway_device_store.h"
#include "gateway/gateway_http.h"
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

    qint64 clockOffsetSeconds() const { return clockOffsetSeconds_; }
    const GatewaySettings& settings() const { return settings_; }

    static bool canRetryGatewayRequest(const QString& method, const QString& path);
    static bool shouldPreferFreshGateway(const QString& path);
    static bool shouldFailoverResponse(const GatewayAnswer& answer);
    static bool shouldFailoverError(std::exception_ptr error);

private:
    QCoro::Task<GatewayDevice> ensureRegisteredDevice(QString baseUrl, bool force);
    // One attempt on one base URL: registration when needed, then up to three
    // sends; the last answer.
    QCoro::Task<GatewayAnswer> sendTo(QString baseUrl, QByteArray verb, QByteArray target, QByteArray body,
                                      HeaderList headers, GatewayResponseType responseType);
    bool updateGatewayClockOffset(const GatewayAnswer& answer);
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

} // namespace tovra
