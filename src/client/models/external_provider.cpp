/*
 * Turns the core's subscription figures into a SubscriptionInfo, throwing on anything but null or
 * an object.
 */
#include "models/external_provider.h"

namespace tovra {

std::optional<SubscriptionInfo> subscriptionInfoFormCore(const Json& j)
{
    if (j.is_null())
        return std::nullopt;
    if (!j.is_object())
        throw JsonReadError("Expected an object of subscription figures, got " + std::string(j.type_name()));
    auto figure = [&](const char* key) -> qint64 {
        auto it = j.find(key);
        // A missing or null figure counts as 0, so an empty object gives four zeros.
        return it == j.end() || it->is_null() ? 0 : JsonCodec<qint64>::read(*it);
    };
    return SubscriptionInfo{figure("Upload"), figure("Download"), figure("Total"), figure("Expire")};
}

} // namespace tovra
