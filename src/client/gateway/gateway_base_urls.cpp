/*
 * Keeps the fixed list of base URLs and the cool-down times that take failed ones out of the
 * choice for a while. Both resolve methods pick through firstOutside, which asks the cool-downs on
 * each call, so a failure marked now affects the next choice. Strings are compared exactly, so
 * callers must hand back the base URL as they got it.
 */
#include "gateway/gateway_base_urls.h"

namespace tovra {

QCoro::Task<void> GatewayBaseUrls::warmUpGateways(bool) { co_return; }

// A further failure overwrites the entry and restarts the time: failing at 1000 with a cool-down
// of 5000 blocks through 5999 and frees at 6000.
void GatewayCooldowns::markFailure(const QString& baseUrl) { until_.insert(baseUrl, clock_() + cooldownMs_); }

void GatewayCooldowns::clear(const QString& baseUrl) { until_.remove(baseUrl); }

bool GatewayCooldowns::isCoolingDown(const QString& baseUrl)
{
    const auto it = until_.constFind(baseUrl);
    if (it == until_.cend())
        return false;
    if (clock_() < *it)
        return true;
    until_.remove(baseUrl);
    return false;
}

InterimGatewayBaseUrls::InterimGatewayBaseUrls(const GatewaySettings& settings, GatewayClock clock)
    : cooldowns_(std::move(clock), settings.cooldown)
{
    for (const QString& url : QStringList{settings.fallbackBaseUrl} + settings.baseUrls) {
        // Normalised before the duplicate check, so spellings that differ in outer spaces are one
        // candidate.
        const QString base = stripTrailingSlash(url.trimmed());
        if (!base.isEmpty() && !candidates_.contains(base))
            candidates_.append(base);
    }
}

bool InterimGatewayBaseUrls::isGatewayCoolingDown(const QString& baseUrl) { return cooldowns_.isCoolingDown(baseUrl); }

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

// With nothing tried this may still give a cooling-down fallback; otherwise none means that every
// candidate is tried or cooling down.
QCoro::Task<std::optional<QString>> InterimGatewayBaseUrls::resolveBaseUrlSkipping(QStringList tried)
{
    if (tried.isEmpty()) {
        auto pendingResolveBaseUrl = resolveBaseUrl(false);
        co_return co_await pendingResolveBaseUrl;
    }
    co_return firstOutside(tried);
}

void InterimGatewayBaseUrls::markGatewaySuccess(const QString&) {}

void InterimGatewayBaseUrls::markGatewayFailure(const QString& baseUrl) { cooldowns_.markFailure(baseUrl); }

void InterimGatewayBaseUrls::clearGatewayFailure(const QString& baseUrl) { cooldowns_.clear(baseUrl); }

void InterimGatewayBaseUrls::forgetResolvedGateway(const QString&) {}

} // namespace tovra
