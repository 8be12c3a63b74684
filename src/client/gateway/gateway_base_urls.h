#pragma once
// Which base URL each attempt of a gateway request goes to. The pipeline asks
// through this interface only: GatewayDiscovery in the client, the fixed list
// below where a test or benchmark wants no discovery.
#include "gateway/gateway_settings.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <optional>

namespace tovra {

class GatewayBaseUrls {
public:
    virtual ~GatewayBaseUrls() = default;

    // A base URL for the first attempt; never none.
    virtual QCoro::Task<QString> resolveBaseUrl(bool preferFresh) = 0;
    // A base URL outside `tried`, or none.
    virtual QCoro::Task<std::optional<QString>> resolveBaseUrlSkipping(QStringList tried) = 0;
    // The base URL gave a final answer.
    virtual void markGatewaySuccess(const QString& baseUrl) = 0;
    // Cool-down: the base URL is offered again only after the cool-down time.
    virtual void markGatewayFailure(const QString& baseUrl) = 0;
    virtual void clearGatewayFailure(const QString& baseUrl) = 0;
    // The base URL failed over: a remembered choice of it is dropped.
    virtual void forgetResolvedGateway(const QString& baseUrl) = 0;
    // Checks the choice again in the background; never throws. A fixed list
    // has nothing to check.
    virtual QCoro::Task<void> warmUpGateways(bool force);
    // Forgets every remembered choice.
    virtual void refreshDiscovery() {}
};

// Base URLs that failed, each left out until its cool-down has passed.
class GatewayCooldowns {
public:
    GatewayCooldowns(GatewayClock clock, std::chrono::milliseconds cooldown)
        : clock_(std::move(clock)), cooldownMs_(cooldown.count())
    {}
    // Until now + the cool-down.
    void markFailure(const QString& baseUrl);
    void clear(const QString& baseUrl);
    // True while the time is before its entry; a passed entry is dropped.
    bool isCoolingDown(const QString& baseUrl);

private:
    GatewayClock clock_;
    qint64 cooldownMs_;
    QHash<QString, qint64> until_;
};

// A fixed list: the fallback, then the settings' base URLs, in order, minus
// the tried and the cooling-down ones.
class InterimGatewayBaseUrls final : public GatewayBaseUrls {
public:
    InterimGatewayBaseUrls(const GatewaySettings& settings, GatewayClock clock);

    QCoro::Task<QString> resolveBaseUrl(bool preferFresh) override;
    QCoro::Task<std::optional<QString>> resolveBaseUrlSkipping(QStringList tried) override;
    void markGatewaySuccess(const QString& baseUrl) override;
    void markGatewayFailure(const QString& baseUrl) override;
    void clearGatewayFailure(const QString& baseUrl) override;
    void forgetResolvedGateway(const QString& baseUrl) override;

    bool isGatewayCoolingDown(const QString& baseUrl);

private:
    std::optional<QString> firstOutside(const QStringList& tried);

    QStringList candidates_;
    GatewayCooldowns cooldowns_;
};

} // namespace tovra
