/*
 * Keeps the last known account in the preferences as JSON and combines it with newer, often less
 * complete data. Loading passes the text through size, depth and parse checks before any field is
 * read, and then reads each field leniently, so one odd value costs that field and not the
 * snapshot. A fresh account is laid over the cached one by mergeAccountSnapshot, and
 * accountFromRuntimeProfile can supply usage figures from a recent runtime profile. Both return a
 * new record and leave their inputs as they were.
 */
#include "pages/tovra/account/tovra_account_snapshot.h"

#include "pages/tovra/account/plan_helpers.h"
#include "pages/tovra/account/tovra_session_store.h"

#include "common/preferences_store.h"
#include "profile_config/tovra_runtime_config.h"
#include "common/traced_error.h"

#include <limits>

namespace tovra::pages::account {

namespace {

// The snapshot is an object holding one list: deeper nesting is not ours.
constexpr int maxSnapshotDepth = 8;

const Json& member(const Json& object, const char* key)
{
    // The result is a reference, so the null for an absent key has to outlive the call. Readers
    // then treat an absent key and a stored null alike.
    static const Json none;
    const auto it = object.find(key);
    return it == object.end() ? none : *it;
}

// Digits after an optional sign: decimal, or hexadecimal after "0x".
std::optional<qint64> parseInteger(const QString& raw)
{
    const QString text = raw.trimmed();
    qsizetype i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-'))
        negative = text[i++] == u'-';
    int base = 10;
    // The sign comes before the prefix: "-0x1F" skips one character, then two, and leaves "1F",
    // giving -31. A bare "0x" leaves no digits and is refused.
    if (text.mid(i, 2).compare(u"0x"_s, Qt::CaseInsensitive) == 0) {
        base = 16;
        i += 2;
    }
    const QString digits = text.mid(i);
    if (digits.isEmpty())
        return std::nullopt;
    // Each character is checked here because toULongLong tolerates surrounding spaces: "+ 5" would
    // otherwise pass as 5.
    for (const QChar c : digits) {
        const bool decimal = c >= u'0' && c <= u'9';
        const bool hex = (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
        if (!decimal && !(base == 16 && hex))
            return std::nullopt;
    }
    bool ok = false;
    // Parsed unsigned and without its sign, so that the magnitude of the lowest qint64, one above
    // the highest positive value, still fits.
    const qulonglong magnitude = digits.toULongLong(&ok, base);
    if (!ok)
        return std::nullopt;
    constexpr qulonglong maxPositive = qulonglong(std::numeric_limits<qint64>::max());
    if (negative) {
        if (magnitude > maxPositive + 1)
            return std::nullopt;
        // That lowest value is returned directly, because its magnitude has no positive qint64 to
        // negate.
        return magnitude == maxPositive + 1 ? std::numeric_limits<qint64>::min() : -qint64(magnitude);
    }
    if (magnitude > maxPositive)
        return std::nullopt;
    return qint64(magnitude);
}

QString textOf(const Json& value) { return value.is_null() ? QString() : gateway::textForm(value); }

Json optionalJson(const auto& value) { return value ? Json(*value) : Json(nullptr); }

Json optionalText(const std::optional<QString>& text) { return text ? Json(text->toStdString()) : Json(nullptr); }

} // namespace

std::optional<qint64> jsonInt(const Json& value)
{
    if (value.is_number())
        return gateway::nullableInt(value);
    return parseInteger(textOf(value));
}

std::optional<double> jsonNum(const Json& value)
{
    if (value.is_number())
        return value.get<double>();
    // Integer text is tried first, which lets "0x10" read as 16; other text, such as "12.5", is
    // left to the gateway's number reader.
    if (const auto integer = jsonInt(value))
        return double(*integer);
    return gateway::nullableNum(Json(textOf(value).toStdString()));
}

Json accountSnapshotToJson(const GatewayAccount& a)
{
    // Absent optional values are written as null rather than left out, so a snapshot holds the
    // same keys for every account. The names must match those in accountSnapshotFromJson, or the
    // field is lost on the next load.
    Json j = Json::object();
    j["email"] = optionalText(a.email);
    j["upload"] = a.upload;
    j["download"] = a.download;
    j["transferEnable"] = a.transferEnable;
    j["expiredAt"] = optionalJson(a.expiredAt);
    j["resetDay"] = optionalJson(a.resetDay);
    j["deviceLimit"] = optionalJson(a.deviceLimit);
    j["allowNewPeriod"] = a.allowNewPeriod;
    j["balance"] = optionalJson(a.balance);
    j["commissionBalance"] = optionalJson(a.commissionBalance);
    j["commissionPending"] = optionalJson(a.commissionPending);
    j["commissionTotal"] = optionalJson(a.commissionTotal);
    j["commissionRate"] = optionalJson(a.commissionRate);
    j["planId"] = optionalJson(a.planId);
    j["planName"] = optionalText(a.planName);
    j["inviteCode"] = optionalText(a.inviteCode);
    j["inviteUrl"] = optionalText(a.inviteUrl);
    Json codes = Json::array();
    for (const QString& code : a.inviteCodes)
        codes.push_back(code.toStdString());
    j["inviteCodes"] = std::move(codes);
    j["inviteUserCount"] = optionalJson(a.inviteUserCount);
    return j;
}

GatewayAccount accountSnapshotFromJson(const Json& object)
{
    GatewayAccount a;
    if (!object.is_object())
        return a;
    auto text = [&](const char* key) { return gateway::nullableText(member(object, key)); };
    auto integer = [&](const char* key) { return jsonInt(member(object, key)); };
    auto number = [&](const char* key) { return jsonNum(member(object, key)); };
    a.email = text("email");
    // The three traffic counters have no absent state in the record, so a missing or unreadable
    // one becomes 0, unlike the optional fields below.
    a.upload = integer("upload").value_or(0);
    a.download = integer("download").value_or(0);
    a.transferEnable = integer("transferEnable").value_or(0);
    a.expiredAt = integer("expiredAt");
    a.resetDay = integer("resetDay");
    a.deviceLimit = integer("deviceLimit");
    // Only a JSON true counts; 1 or the text "true" compares unequal and gives false.
    a.allowNewPeriod = member(object, "allowNewPeriod") == Json(true);
    a.balance = number("balance");
    a.commissionBalance = number("commissionBalance");
    a.commissionPending = number("commissionPending");
    a.commissionTotal = number("commissionTotal");
    a.commissionRate = number("commissionRate");
    a.planId = integer("planId");
    a.planName = text("planName");
    a.inviteCode = text("inviteCode");
    a.inviteUrl = text("inviteUrl");
    if (const Json& codes = member(object, "inviteCodes"); codes.is_array()) {
        for (const Json& code : codes) {
            // Entries are taken in their text form and empty ones dropped, so the list may come
            // back shorter than it was stored.
            const QString value = gateway::textForm(code);
            if (!value.isEmpty())
                a.inviteCodes.append(value);
        }
    }
    a.inviteUserCount = integer("inviteUserCount");
    return a;
}

std::optional<GatewayAccount> loadAccountSnapshot(const PreferencesStore* preferences)
{
    if (!preferences)
        return std::nullopt;
    std::optional<QString> text;
    try {
        text = preferences->getString(accountSnapshotKey);
    } catch (const PreferencesError&) {
        return std::nullopt; // a value of another kind
    }
    if (!text || text->size() > maxAccountSnapshotBytes)
        return std::nullopt;
    const QByteArray bytes = text->toUtf8();
    // Nesting is checked on the raw bytes, before the parser builds a value from them.
    if (!jsonShapeWithin(bytes, maxSnapshotDepth))
        return std::nullopt;
    // The last argument turns parse exceptions off: malformed text gives a discarded value, which
    // the next test catches.
    const Json parsed = Json::parse(bytes.constData(), bytes.constData() + bytes.size(), nullptr, false);
    if (parsed.is_discarded() || !parsed.is_object())
        return std::nullopt;
    return accountSnapshotFromJson(parsed);
}

void saveAccountSnapshot(PreferencesStore* preferences, const GatewayAccount& account)
{
    if (!preferences)
        return;
    const QString text = QString::fromStdString(accountSnapshotToJson(account).dump());
    // A refused write throws, while absent preferences above return quietly, so a caller has to be
    // ready for the exception.
    if (!preferences->setString(accountSnapshotKey, text))
        throw TracedRuntimeError("the account snapshot could not be written");
}

GatewayAccount mergeAccountSnapshot(const std::optional<GatewayAccount>& cached, const GatewayAccount& newer)
{
    // A newer record that identifies its plan replaces the cached one whole. Without that, only
    // the fields set below are laid over the cached copy, which keeps its plan, balance and invite
    // data.
    if (!cached || hasPlanIdentity(newer))
        return newer;
    // Usage moves as a group of three. If all are 0 the newer record is taken to carry no usage,
    // and cached figures such as 5 up, 10 down of 100 stay.
    const bool hasUsage = newer.transferEnable > 0 || newer.upload > 0 || newer.download > 0;
    GatewayAccount::Changes changes;
    changes.email = newer.email;
    if (hasUsage) {
        changes.upload = newer.upload;
        changes.download = newer.download;
        changes.transferEnable = newer.transferEnable;
    }
    changes.expiredAt = newer.expiredAt;
    changes.resetDay = newer.resetDay;
    changes.deviceLimit = newer.deviceLimit;
    return cached->copyWith(changes);
}

bool isRuntimeProfileFresh(const std::optional<Profile>& profile, qint64 nowMs)
{
    if (!profile || !profile->lastUpdateDate || !profile->lastUpdateDate->isValid())
        return false;
    const qint64 age = nowMs - profile->lastUpdateDate->toMSecsSinceEpoch();
    // A negative age, from an update date ahead of the clock, is not fresh, and neither is an age
    // exactly at the limit.
    return age >= 0 && age < runtimeProfileFreshMs;
}

std::optional<GatewayAccount> accountFromRuntimeProfile(const std::optional<Profile>& profile,
                                                        const std::optional<GatewayAccount>& base, qint64 nowMs)
{
    if (!isTovraRuntimeProfile(profile) || !isRuntimeProfileFresh(profile, nowMs))
        return std::nullopt;
    const std::optional<SubscriptionInfo>& info = profile->subscriptionInfo;
    // Without a positive total there is no allowance to show, so the profile gives no account.
    if (!info || info->total <= 0)
        return std::nullopt;
    // The expiry is in seconds and the clock in milliseconds: at 1700000000500 ms an expiry of
    // 1700000000 has already passed. A value below 1 counts as no expiry and skips this test.
    if (info->expire >= 1 && info->expire <= nowMs / 1000)
        return std::nullopt;
    // What the profile does not carry, such as the plan name or balance, comes from the base;
    // without one it keeps the record's defaults.
    GatewayAccount account = base.value_or(GatewayAccount{});
    account.upload = info->upload;
    account.download = info->download;
    account.transferEnable = info->total;
    // With no expiry in the profile, the base's own date stays.
    if (info->expire >= 1)
        account.expiredAt = info->expire;
    return account;
}

} // namespace tovra::pages::account
