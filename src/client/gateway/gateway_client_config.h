#pragma once
// The settings the service tells the client at run time: how node delays are
// shown and tested, four links, and the service's own error texts by locale
// and error code. GatewayClient::clientConfig fetches them and keeps the last
// good copy in the preferences store under "gateway_client_config_cache_v1";
// the readers here are lenient like the other gateway records.
#include "common/json.h"
#include "common/ordered.h"
#include "common/record.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace tovra {

// Locale key ("zh-CN", "default", "*") -> error code (upper case) -> text.
using GatewayErrorMessages = OrderedMap<QString, OrderedMap<QString, QString>>;

struct GatewayClientConfig {
    using Self = GatewayClientConfig;
    static constexpr std::string_view recordName = "GatewayClientConfig";

    // Measured node delays are divided by this before they are shown.
    double delayMultiplier = 1.0;
    // The time limit of one node delay test.
    qint64 delayTimeoutMs = 5000;
    std::optional<QString> officialUrl;
    std::optional<QString> inviteUrl;
    std::optional<QString> groupUrl;
    std::optional<QString> supportUrl;
    GatewayErrorMessages errorMessages;

    bool operator==(const GatewayClientConfig&) const = default;
    static constexpr auto fields()
    {
        return std::tuple{TOVRA_FIELD(delayMultiplier), TOVRA_FIELD(delayTimeoutMs), TOVRA_FIELD(officialUrl),
                          TOVRA_FIELD(inviteUrl),       TOVRA_FIELD(groupUrl),       TOVRA_FIELD(supportUrl),
                          TOVRA_FIELD(errorMessages)};
    }

    // What every user of the delays reads: the multiplier when finite and
    // above 0, else 1.0; the time limit clamped to 1,000-30,000 ms.
    double normalizedDelayMultiplier() const;
    qint64 normalizedDelayTimeoutMs() const;

    // The service's text for the code (trimmed, any letter case), looked up
    // in the sections "zh-CN", "zh_CN", "zh" and "default", then "*"; the
    // language the user chose plays no part.
    std::optional<QString> errorMessageFor(const std::optional<QString>& code) const;
    // The text of the first code that has one.
    std::optional<QString> errorMessageForAny(const QStringList& codes) const;
};

namespace gateway {

inline constexpr auto clientConfigCacheKey = "gateway_client_config_cache_v1";

// "zh_cn" -> "zh-CN", "zh-Hant-TW" -> "zh-HANT-TW", "EN" -> "en", "*" stays.
QString normalizeLocaleKey(const QString& key);
// The value of the first error-text key that holds a non-null value; null
// when none does.
const Json* rawErrorMessages(const Json& object);
// Locale sections (objects) and flat code/text pairs, which go to "default".
GatewayErrorMessages errorMessagesFromData(const Json& object);
GatewayClientConfig clientConfigFromServerData(const Json& data);
// The fresh record, with its multiplier and time limit normalised, its
// missing links and empty texts taken from the cached one.
GatewayClientConfig mergeClientConfig(const std::optional<GatewayClientConfig>& cached,
                                      const GatewayClientConfig& fresh);
Json clientConfigToCacheData(const GatewayClientConfig& config, qint64 nowMs);
GatewayClientConfig clientConfigFromCacheData(const Json& object);

} // namespace gateway
} // namespace tovra
