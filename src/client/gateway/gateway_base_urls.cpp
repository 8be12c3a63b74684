#include "gateway/gateway_base_urls.h"

namespace tovra {

InterimGatewayBaseUrls::InterimGatewayBaseUrls(const GatewaySettings& settings, GatewayClock clock)
    : clock_(std::move(clock)), cooldownMs_(settings.cooldown.count())
{
    for (const QString& url : QStringList{settings.fallbackBaseUrl} + settings.baseUrls) {
        const QString base = stripTrailingSlash(url.trimmed());
        if (!base.isEmpty() && !candidates_.contains(base))
            candidates_.append(base);
    }
}

bool InterimGatewayBaseUrls::isGatewayCoolingDown(const QString& baseUrl)
{
    const auto it = cooldownUntil_.constFind(baseUrl);
    if (it == cooldownUntil_.cend())
        return false;
    if (clock_() < *it)
        return true;
    cooldownUntil_.remove(baseUrl);
    return false;
}

std::optional<QString> InterimGatewayBaseUrls::firstOutside(const QStringList& tried)
{
    for (const QString& url : candidates_)
        if (!tried.contains(url) && !isGatewayCoolingDown(url))
            return url;
    return std::nullopt;
}

QCoro::Task<QString> InterimGatewayBaseUrls::resolveBaseUrl(bool)
{
    // The first attempt always has a base URL: the fallback as the last resort.
    co_return firstOutside({}).value_or(candidates_.value(0));
}

QCoro::Task<std::optional<QString>> InterimGatewayBaseUrls::resolveBaseUrlSkipping(QStringList tried)
{
    if (tried.isEmpty())
        co_return co_await resolveBaseUrl(false);
    co_return firstOutside(tried);
}

void InterimGatewayBaseUrls::markGatewaySuccess(const QString&) {}

void InterimGatewayBaseUrls::markGatewayFailure(const QString& baseUrl)
{
    cooldownUntil_.insert(baseUrl, clock_() + cooldownMs_);
}

void InterimGatewayBaseUrls::clearGatewayFailure(const QString& baseUrl) { cooldownUntil_.remove(baseUrl); }

void InterimGatewayBaseUrls::forgetResolvedGateway(const QString&) {}

} // namespace tovra
