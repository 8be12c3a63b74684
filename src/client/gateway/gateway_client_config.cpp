/*
 * Turns the service's settings answer into a GatewayClientConfig, keeps a copy in the preferences
 * store and looks up error texts in it. A fetch reads the cached copy first, asks the service,
 * lays the answer over that copy, then saves and returns the result. When the request or the
 * reading of its answer fails, the caller gets the cached copy, or the defaults if there is none.
 * Server data and cached data pass through the same key-list helpers and the same error-text
 * reader, so codes and locale keys have one spelling in memory.
 */
#include "gateway/gateway_client_config.h"

#include "gateway/gateway_answer.h"
#include "gateway/gateway_client.h"
#include "gateway/gateway_records.h"

#include "common/preferences_store.h"

#include <QPointer>

#include <cmath>
#include <initializer_list>

using namespace Qt::StringLiterals;

namespace tovra {

// The result is used as a divisor, so 0, negatives and NaN must not get through. Infinity is above
// 0 and would pass the comparison alone, hence the isfinite test.
double GatewayClientConfig::normalizedDelayMultiplier() const
{
    return std::isfinite(delayMultiplier) && delayMultiplier > 0 ? delayMultiplier : 1.0;
}

// A stored 500 reads as 1000 and 45000 as 30000. The field itself keeps the raw number, so users
// of the limit have to call this.
qint64 GatewayClientConfig::normalizedDelayTimeoutMs() const { return std::clamp<qint64>(delayTimeoutMs, 1000, 30000); }

std::optional<QString> GatewayClientConfig::errorMessageFor(const std::optional<QString>& code) const
{
    if (!code)
        return std::nullopt;
    // errorMessagesFromData stores codes trimmed and in upper case, so the wanted code needs the
    // same form to be found: " e_busy " is looked up as "E_BUSY".
    const QString wanted = code->trimmed().toUpper();
    if (wanted.isEmpty())
        return std::nullopt;
    // A section without the code does not end the search: a text missing under "zh-CN" can still
    // come from "default". The "*" section is asked only after these four have failed.
    for (const auto& locale : {u"zh-CN"_s, u"zh_CN"_s, u"zh"_s, u"default"_s})
        if (const auto* section = errorMessages.find(locale))
            if (const QString* text = section->find(wanted))
                return *text;
    if (const auto* any = errorMessages.find(u"*"_s))
        return any->get(wanted);
    return std::nullopt;
}

std::optional<QString> GatewayClientConfig::errorMessageForAny(const QStringList& codes) const
{
    // Order decides: an earlier code wins even when a later one has a text in a section that ranks
    // higher.
    for (const QString& code : codes)
        if (auto text = errorMessageFor(code))
            return text;
    return std::nullopt;
}

namespace gateway {

namespace {

using Keys = std::initializer_list<const char*>;

// The first key of the object holding a non-null value.
const Json* firstPresent(const Json* object, Keys keys)
{
    if (!object)
        return nullptr;
    for (const char* key : keys)
        if (const Json* value = jsonMember(*object, key); value && !value->is_null())
            return value;
    return nullptr;
}

// The first non-null value settles the search, whatever text it gives; later keys are not tried
// after it.
std::optional<QString> firstText(const Json* object, Keys keys)
{
    const Json* value = firstPresent(object, keys);
    return value ? std::optional<QString>(textForm(*value)) : std::nullopt;
}

// The first key whose value the rule reads.
template <class T>
std::optional<T> firstRead(const Json* object, Keys keys, std::optional<T> (*rule)(const Json&))
{
    if (!object)
        return std::nullopt;
    // Unlike firstPresent, a value that the rule cannot read does not stop the search, so a later
    // spelling of the key can still supply the number.
    for (const char* key : keys)
        if (const Json* value = jsonMember(*object, key))
            if (auto read = rule(*value))
                return read;
    return std::nullopt;
}

// A first value that is set wins even when it is 0 or an empty text. Both arguments are worked out
// before the call, so the fallback is read in either case.
template <class T>
std::optional<T> either(std::optional<T> first, std::optional<T> second)
{
    return first ? first : second;
}

// A section of another kind becomes null, which firstText and firstRead take as a section without
// keys.
const Json* objectOrNull(const Json* value) { return value && value->is_object() ? value : nullptr; }

// An absent text writes no key, so the cache reader gets nullopt back rather than an empty text.
void writeText(Json& out, const char* key, const std::optional<QString>& text)
{
    if (text)
        out[key] = text->toStdString();
}

} // namespace

QString normalizeLocaleKey(const QString& key)
{
    const QString trimmed = key.trimmed();
    if (trimmed.isEmpty())
        return trimmed;
    // Both separators are brought to "-" before the split, so "pt_br" and "pt-BR" end up as the
    // same key, "pt-BR".
    QStringList parts = QString(trimmed).replace(u'_', u'-').split(u'-');
    if (parts.size() == 1)
        return parts.first().toLower();
    // The language must be taken off the list before the join below, which puts the remaining
    // parts in upper case.
    const QString first = parts.takeFirst().toLower();
    return first + u'-' + parts.join(u'-').toUpper();
}

// The choice falls on the first non-null value whatever its kind; a value that is not an object
// then gives no texts at all in errorMessagesFromData.
const Json* rawErrorMessages(const Json& object)
{
    return firstPresent(
        &object, {"errorMessages", "messages", "error_messages", "errorCopy", "error_copy", "errorText", "error_text"});
}

GatewayErrorMessages errorMessagesFromData(const Json& object)
{
    GatewayErrorMessages result;
    const Json* raw = rawErrorMessages(object);
    if (!raw || !raw->is_object())
        return result;
    // Flat pairs are gathered apart and inserted once after the loop, because they may stand
    // anywhere between the sections. With {"e1": "Busy", "zh_cn": {"e1": "Wait"}} the result holds
    // "zh-CN" with E1 as "Wait" and "default" with E1 as "Busy".
    OrderedMap<QString, QString> flat;
    for (const auto& [key, value] : raw->items()) {
        const QString name = QString::fromStdString(key).trimmed();
        if (name.isEmpty())
            continue;
        if (value.is_object()) {
            OrderedMap<QString, QString> section;
            for (const auto& [codeKey, text] : value.items()) {
                const QString code = QString::fromStdString(codeKey).trimmed().toUpper();
                const QString message = text.is_null() ? QString() : textForm(text).trimmed();
                if (!code.isEmpty() && !message.isEmpty())
                    section.insert(code, message);
            }
            // Sections left without a usable text are dropped, so isEmpty() on the result means
            // that no text was read. mergeClientConfig relies on this to keep the cached texts.
            if (!section.isEmpty())
                result.insert(normalizeLocaleKey(name), std::move(section));
            continue;
        }
        // A flat pair: the code is the name. A null text counts as none, as
        // it does inside a section.
        const QString message = value.is_null() ? QString() : textForm(value).trimmed();
        if (!message.isEmpty())
            flat.insert(name.toUpper(), message);
    }
    if (!flat.isEmpty())
        result.insert(u"default"_s, std::move(flat));
    return result;
}

// For each setting the top-level keys come before those of its section: a readable
// "delayMultiplier" beats "multiplier" inside "delay". Numbers are taken as read, without range
// checks; the normalized methods apply the ranges.
GatewayClientConfig clientConfigFromServerData(const Json& data)
{
    const Json* links = objectOrNull(jsonMember(data, "links"));
    const Json* delay = objectOrNull(jsonMember(data, "delay"));
    const Json* support = objectOrNull(jsonMember(data, "support"));

    GatewayClientConfig config;
    config.delayMultiplier =
        either(firstRead(&data, {"delayMultiplier", "delay_multiplier"}, nullableNum),
               firstRead(delay, {"multiplier", "delayMultiplier", "delay_multiplier"}, nullableNum))
            .value_or(1.0);
    config.delayTimeoutMs =
        either(firstRead(&data, {"delayTimeoutMs", "delay_timeout_ms", "delayTimeout", "delay_timeout"}, nullableInt),
               firstRead(delay, {"timeoutMs", "timeout_ms", "timeout"}, nullableInt))
            .value_or(5000);
    config.officialUrl = either(firstText(&data, {"officialUrl", "official_url", "official", "siteUrl", "site_url",
                                                  "websiteUrl", "website_url"}),
                                firstText(links, {"officialUrl", "official_url", "official", "site", "website"}));
    config.inviteUrl = either(firstText(&data, {"inviteUrl", "invite_url", "invite", "registerUrl", "register_url"}),
                              firstText(links, {"inviteUrl", "invite_url", "invite", "register"}));
    config.groupUrl =
        either(firstText(&data, {"groupUrl", "group_url", "group", "telegramUrl", "telegram_url", "tgUrl", "tg_url"}),
               firstText(links, {"groupUrl", "group_url", "group", "telegram", "tg"}));

    // "support" is a link when it is not an object, and a section when it is.
    std::optional<QString> supportUrl = firstText(&data, {"supportUrl", "support_url"});
    if (!supportUrl) {
        const Json* plain = jsonMember(data, "support");
        if (plain && !plain->is_null() && !plain->is_object())
            supportUrl = textForm(*plain);
    }
    // From here each step fills the link only if it is still unset, so the order is the ranking:
    // the support keys, a plain "support" value, the customer service and chat keys, the "support"
    // section, and "links" last.
    supportUrl =
        either(supportUrl, firstText(&data, {"customerServiceUrl", "customer_service_url", "chatUrl", "chat_url"}));
    supportUrl = either(supportUrl, firstText(support, {"url", "supportUrl", "support_url", "chatUrl", "chat_url"}));
    config.supportUrl = either(supportUrl, firstText(links, {"supportUrl", "support_url", "support", "customerService",
                                                             "customer_service", "chat"}));
    config.errorMessages = errorMessagesFromData(data);
    return config;
}

// A link missing from the fresh record does not clear the cached one. Without a cached copy the
// fresh record is returned as it is, with its delay values not yet normalised.
GatewayClientConfig mergeClientConfig(const std::optional<GatewayClientConfig>& cached,
                                      const GatewayClientConfig& fresh)
{
    if (!cached)
        return fresh;
    GatewayClientConfig merged;
    merged.delayMultiplier = fresh.normalizedDelayMultiplier();
    merged.delayTimeoutMs = fresh.normalizedDelayTimeoutMs();
    merged.officialUrl = either(fresh.officialUrl, cached->officialUrl);
    merged.inviteUrl = either(fresh.inviteUrl, cached->inviteUrl);
    merged.groupUrl = either(fresh.groupUrl, cached->groupUrl);
    merged.supportUrl = either(fresh.supportUrl, cached->supportUrl);
    // The texts are replaced as a whole, not merged code by code: a fresh set with a single text
    // drops all the cached ones.
    merged.errorMessages = fresh.errorMessages.isEmpty() ? cached->errorMessages : fresh.errorMessages;
    return merged;
}

// Normalises the delay values again, since a first fetch arrives here without having gone through
// the merge. The key names must stay among those that clientConfigFromCacheData reads.
Json clientConfigToCacheData(const GatewayClientConfig& config, qint64 nowMs)
{
    Json out = Json::object();
    out["delayMultiplier"] = config.normalizedDelayMultiplier();
    out["delayTimeoutMs"] = config.normalizedDelayTimeoutMs();
    writeText(out, "officialUrl", config.officialUrl);
    writeText(out, "inviteUrl", config.inviteUrl);
    writeText(out, "groupUrl", config.groupUrl);
    writeText(out, "supportUrl", config.supportUrl);
    if (!config.errorMessages.isEmpty())
        out["errorMessages"] = JsonCodec<GatewayErrorMessages>::write(config.errorMessages);
    out["cachedAt"] = nowMs;
    return out;
}

// Takes the copy whatever its age: "cachedAt" plays no part in the reading. Missing delay values
// fall back to the same defaults as in clientConfigFromServerData.
GatewayClientConfig clientConfigFromCacheData(const Json& object)
{
    GatewayClientConfig config;
    config.delayMultiplier = firstRead(&object, {"delayMultiplier", "delay_multiplier"}, nullableNum).value_or(1.0);
    config.delayTimeoutMs = firstRead(&object, {"delayTimeoutMs", "delay_timeout_ms"}, nullableInt).value_or(5000);
    config.officialUrl = firstText(&object, {"officialUrl"});
    config.inviteUrl = firstText(&object, {"inviteUrl"});
    config.groupUrl = firstText(&object, {"groupUrl"});
    config.supportUrl = firstText(&object, {"supportUrl"});
    config.errorMessages = errorMessagesFromData(object);
    return config;
}

} // namespace gateway

std::optional<GatewayClientConfig> GatewayClient::cachedClientConfig() const
{
    PreferencesStore* store = devices_.preferences();
    if (!store)
        return std::nullopt;
    try {
        const auto text = store->getString(QString::fromLatin1(gateway::clientConfigCacheKey));
        if (!text || text->isEmpty())
            return std::nullopt;
        const QByteArray bytes = text->toUtf8();
        // The nesting depth is checked on the raw bytes, before the parser builds anything from
        // them.
        if (!jsonShapeWithin(bytes, maxGatewayJsonDepth))
            return std::nullopt;
        // With exceptions turned off, bad JSON gives a discarded value, which is not an object and
        // so leaves by the next test.
        const Json object = Json::parse(bytes.constBegin(), bytes.constEnd(), nullptr, false);
        if (!object.is_object())
            return std::nullopt;
        return gateway::clientConfigFromCacheData(object);
    } catch (const std::exception&) {
        return std::nullopt; // a value of another kind under the key
    }
}

// The replace handler matters in the dump: with the default one, a string with invalid UTF-8 would
// throw and nothing would be written.
void GatewayClient::saveCachedClientConfig(const GatewayClientConfig& config)
{
    PreferencesStore* store = devices_.preferences();
    if (!store)
        return;
    // A failed write keeps the old copy; the fetched settings still serve.
    store->setString(
        QString::fromLatin1(gateway::clientConfigCacheKey),
        QString::fromStdString(
            gateway::clientConfigToCacheData(config, clock_()).dump(-1, ' ', false, Json::error_handler_t::replace)));
}

QCoro::Task<GatewayClientConfig> GatewayClient::clientConfig(bool forceRefresh, std::optional<GatewaySession> session)
{
    // Read before the request, so the local copy is ready for each fallback below, even if the
    // client is gone by then.
    const std::optional<GatewayClientConfig> cached = cachedClientConfig();
    if (forceRefresh)
        refreshDiscovery();
    QPointer self{this};
    try {
        QString path = u"/client/app-config"_s;
        HeaderList headers;
        if (session)
            headers.append(
                std::pair<QByteArray, QByteArray>("Authorization", "Bearer " + session->accessToken.toUtf8()));
        if (forceRefresh) {
            // The changing query value makes each forced request a different address for caches on
            // the way, besides the no-cache headers. It is added before signedRequest gets the
            // path.
            path += u"?_="_s + QString::number(clock_());
            headers.append(std::pair<QByteArray, QByteArray>("Cache-Control", "no-cache"));
            headers.append(std::pair<QByteArray, QByteArray>("Pragma", "no-cache"));
        }
        auto request = signedRequest(u"GET"_s, path, std::move(headers));
        const GatewayAnswer answer = co_await std::move(request);
        // The client may be destroyed while the request is awaited. From here on members may be
        // touched only if it still lives, so this test must come before the save.
        if (!self)
            co_return cached.value_or(GatewayClientConfig{});
        const Json* object = answer.jsonObject();
        if (answer.statusCode != 200 || !object)
            throw gateway::gatewayException(answer, path);
        // A throw while the data is read skips the save below, so the stored copy is not
        // overwritten by an answer that could not be used.
        const GatewayClientConfig merged =
            gateway::mergeClientConfig(cached, gateway::clientConfigFromServerData(gateway::requireData(*object)));
        saveCachedClientConfig(merged);
        co_return merged;
    } catch (...) {
        // Whatever went wrong, the caller gets settings to work with.
    }
    co_return cached.value_or(GatewayClientConfig{});
}

} // namespace tovra
