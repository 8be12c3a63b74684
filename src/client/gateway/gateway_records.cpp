/*
 * Turns loosely typed gateway JSON into typed records. Small readers convert one value each and
 * give none, zero or false for what they cannot use; the records name these readers in their
 * fields() tables. Larger builders sit on top: the session builder checks its required parts and
 * throws, while the account builders gather invite codes from several keys and payload shapes and
 * settle on one main code. No state is kept between calls, and the current time can be passed in
 * wherever an expiry is worked out.
 */
#include "gateway/gateway_records.h"

#include "common/ordered.h"
#include "gateway/gateway_answer.h"
#include "gateway/gateway_exception.h"

#include <QDateTime>

#include <cmath>
#include <limits>
#include <vector>

using namespace Qt::StringLiterals;

namespace tovra {
namespace gateway {

namespace {

// A real number truncated toward zero, none when it has no 64-bit integer.
std::optional<qint64> truncated(double d)
{
    // NaN would slip through the range test below, since both comparisons are false for it, and
    // casting it to an integer is undefined.
    if (!std::isfinite(d))
        return std::nullopt;
    d = std::trunc(d);
    // 2^63 itself is out of range.
    if (d < -std::ldexp(1.0, 63) || d >= std::ldexp(1.0, 63))
        return std::nullopt;
    // -2^63 is itself a valid qint64, so the low bound is inclusive and the high one is not. 2.9
    // gives 2 and -2.9 gives -2.
    return static_cast<qint64>(d);
}

std::optional<qint64> integerOf(const Json& value)
{
    // Unsigned has to be tested first: is_number_integer() is also true for unsigned values, and
    // reading 2^63 as int64 would turn it negative.
    if (value.is_number_unsigned()) {
        const auto v = value.get<std::uint64_t>();
        if (v > std::uint64_t(std::numeric_limits<qint64>::max()))
            return std::nullopt;
        return qint64(v);
    }
    if (value.is_number_integer())
        return value.get<std::int64_t>();
    if (value.is_number_float())
        return truncated(value.get<double>());
    return std::nullopt;
}

// The pointer refers into the object and is valid only while that object lives unchanged. A key
// holding null still gives a pointer, so callers test for null themselves.
const Json* member(const Json& object, const char* key)
{
    if (!object.is_object())
        return nullptr;
    const auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

// The trimmed text form of a value, as the invite-code readers take it.
QString trimmedText(const Json* value)
{
    // Missing and null both become an empty text, so callers need one isEmpty() test; otherwise
    // null would be read as the code "null".
    if (!value || value->is_null())
        return {};
    return textForm(*value).trimmed();
}

qint64 nowInSeconds() { return QDateTime::currentSecsSinceEpoch(); }

} // namespace

// Numbers and texts differ on fractions: the number 1.9 gives 1, the text "1.9" gives none.
std::optional<qint64> nullableInt(const Json& value)
{
    if (value.is_number())
        return integerOf(value);
    if (!value.is_string())
        return std::nullopt;
    const QString text = QString::fromStdString(value.get_ref<const std::string&>()).trimmed();
    // Decimal digits with one optional sign, nothing else.
    qsizetype i = 0;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-'))
        ++i;
    // Catches an empty text as well as a lone sign.
    if (i == text.size())
        return std::nullopt;
    for (qsizetype j = i; j < text.size(); ++j)
        if (text[j] < u'0' || text[j] > u'9')
            return std::nullopt;
    bool ok = false;
    // The scan has already settled the form, so only overflow can fail here: "9223372036854775807"
    // is read, one more gives none.
    const qint64 v = text.toLongLong(&ok, 10);
    return ok ? std::optional<qint64>(v) : std::nullopt;
}

qint64 asInt(const Json& value) { return value.is_number() ? integerOf(value).value_or(0) : 0; }

std::optional<double> nullableNum(const Json& value)
{
    if (value.is_number())
        return value.get<double>();
    if (!value.is_string())
        return std::nullopt;
    const QString text = QString::fromStdString(value.get_ref<const std::string&>()).trimmed();
    // Plain decimal notation only: no "inf", "nan" or hexadecimal forms.
    for (const QChar c : text)
        if (!(c.isDigit() && c.unicode() < 128) && c != u'+' && c != u'-' && c != u'.' && c != u'e' && c != u'E')
            return std::nullopt;
    bool ok = false;
    const double v = text.toDouble(&ok);
    if (!ok || !std::isfinite(v))
        return std::nullopt;
    return v;
}

std::optional<bool> nullableBool(const Json& value)
{
    if (value.is_boolean())
        return value.get<bool>();
    // Compared as a real number, so 0.5 is true rather than being cut to 0.
    if (value.is_number())
        return value.get<double>() != 0;
    if (!value.is_string())
        return std::nullopt;
    // Texts are stricter than numbers: the number 2 is true, the text "2" gives none.
    const QString text = QString::fromStdString(value.get_ref<const std::string&>());
    if (text == u"1"_s || text.compare(u"true"_s, Qt::CaseInsensitive) == 0)
        return true;
    if (text == u"0"_s || text.compare(u"false"_s, Qt::CaseInsensitive) == 0)
        return false;
    return std::nullopt;
}

bool nullableBoolOrFalse(const Json& value) { return nullableBool(value).value_or(false); }

std::optional<Json> nullableMap(const Json& value)
{
    if (!value.is_object())
        return std::nullopt;
    return value;
}

QString textForm(const Json& value) { return jsonText(value); }

// Only null gives none; an empty text stays a present, empty value.
std::optional<QString> nullableText(const Json& value)
{
    if (value.is_null())
        return std::nullopt;
    return textForm(value);
}

QList<QString> extractInviteCodes(const Json& value)
{
    QList<QString> out;
    // Lists may nest to any depth the parser allowed; walk them without
    // recursion so that a deep payload cannot exhaust the stack.
    struct Frame {
        // Borrowed from the argument, which outlives the walk.
        const Json* list;
        std::size_t next;
    };
    std::vector<Frame> lists;
    // Handles one value: a list is only queued for the loop below, anything else adds at most one
    // code. Booleans and nulls add nothing.
    auto visit = [&](const Json& v) {
        if (v.is_array()) {
            lists.push_back({&v, 0});
            return;
        }
        if (v.is_string() || v.is_number()) {
            const QString code = textForm(v).trimmed();
            if (!code.isEmpty())
                out.append(code);
            return;
        }
        if (v.is_object()) {
            // The order is a priority: the first key with a non-blank value wins and the rest are
            // ignored, so {"code": " ", "token": "X"} gives just X.
            for (const char* key : {"code", "inviteCode", "invite_code", "token"}) {
                const QString code = trimmedText(member(v, key));
                if (!code.isEmpty()) {
                    out.append(code);
                    return;
                }
            }
        }
    };
    visit(value);
    // Depth first, which keeps the reading order: ["A", ["B", "C"], "D"] gives A, B, C, D. The
    // inner list lies on top of the outer one until it is used up.
    while (!lists.empty()) {
        Frame& top = lists.back();
        if (top.next == top.list->size()) {
            lists.pop_back();
            continue;
        }
        // The position moves on before the visit, so the outer list resumes after a nested one and
        // top is not needed once the push may have moved the frames.
        const Json& item = (*top.list)[top.next++];
        visit(item); // may push, which invalidates top
    }
    return out;
}

std::optional<qint64> sessionExpiresAt(const Json& value, qint64 nowSeconds)
{
    const auto v = nullableInt(value);
    // An unreadable value gives none, unlike a readable 0, which gets the default lifetime at the
    // end.
    if (!v)
        return std::nullopt;
    // The largest range is tested first: 1,700,000,000,000 becomes 1,700,000,000.
    if (*v >= 1'000'000'000'000)
        return *v / 1000;
    // 3600 means one hour from now.
    if (*v >= 1 && *v <= 999'999'999)
        return nowSeconds + *v;
    // What remains above zero lies between 1,000,000,000 and 999,999,999,999 and is taken as epoch
    // seconds already.
    if (*v > 0)
        return *v;
    return nowSeconds + 2'592'000;
}

std::optional<qint64> sessionExpiresAt(const Json& value) { return sessionExpiresAt(value, nowInSeconds()); }

GatewaySession sessionFromResponse(const Json& answer, const std::optional<QString>& fallbackUserId,
                                   std::optional<qint64> nowSeconds)
{
    // Held in a local because every pointer taken below refers into it.
    const Json data = requireData(answer);
    // Read once, so that both expiries count from the same instant.
    const qint64 now = nowSeconds.value_or(nowInSeconds());
    const Json* accessToken = member(data, "accessToken");
    const Json* expires = member(data, "expiresAt");
    // A missing expiry and an unreadable one both end as none and fail the check below.
    const auto expiresAt = expires ? sessionExpiresAt(*expires, now) : std::nullopt;
    const Json* refreshToken = member(data, "refreshToken");
    const Json* refreshExpires = member(data, "refreshExpiresAt");
    const Json* user = member(data, "user");
    if (!accessToken || !accessToken->is_string() || !expiresAt || !user || !user->is_object())
        throw GatewayException(u"Invalid gateway login response"_s);

    GatewaySession session;
    session.accessToken = QString::fromStdString(accessToken->get_ref<const std::string&>());
    session.expiresAt = *expiresAt;
    // A numeric id is kept as its text, 42 as "42". Without an id the caller's fallback is used,
    // then "unknown".
    const Json* id = member(*user, "id");
    if (id && !id->is_null())
        session.userId = textForm(*id);
    else
        session.userId = fallbackUserId.value_or(u"unknown"_s);
    // The refresh parts are optional: a token that is empty or not a text is left out instead of
    // failing the sign-in.
    if (refreshToken && refreshToken->is_string() && !refreshToken->get_ref<const std::string&>().empty())
        session.refreshToken = QString::fromStdString(refreshToken->get_ref<const std::string&>());
    session.refreshExpiresAt = refreshExpires ? sessionExpiresAt(*refreshExpires, now) : std::nullopt;
    return session;
}

std::optional<QString> firstString(const Json& object)
{
    // This order decides which code wins, not the order of keys in the object.
    for (const char* key : {"inviteCode", "invite_code", "code", "newCode", "newInviteCode", "new_invite_code"}) {
        const QString code = trimmedText(member(object, key));
        if (!code.isEmpty())
            return code;
    }
    return std::nullopt;
}

QList<QString> inviteCodesFromData(const Json& object)
{
    // The same code often sits under several keys; the set keeps it once. Keys are read in the
    // order listed here, and each value may be a text, a list or an object.
    OrderedSet<QString> codes;
    for (const char* key :
         {"inviteCode", "invite_code", "inviteCodes", "invite_codes", "inviteCodeList", "invite_code_list", "codes",
          "code", "newCode", "newInviteCode", "new_invite_code", "invites", "invite"}) {
        if (const Json* value = member(object, key))
            for (const QString& code : extractInviteCodes(*value))
                codes.insert(code);
    }
    return codes.values();
}

// Codes of the first list come before those of the second. Trimming happens before the insert, so
// " A" and "A" count as one.
QList<QString> mergeInviteCodes(const QList<QString>& first, const QList<QString>& second)
{
    OrderedSet<QString> codes;
    for (const QList<QString>* list : {&first, &second})
        for (const QString& code : *list) {
            const QString trimmed = code.trimmed();
            if (!trimmed.isEmpty())
                codes.insert(trimmed);
        }
    return codes.values();
}

GatewayAccount accountFromData(const Json& object)
{
    GatewayAccount account = recordFromData<GatewayAccount>(object);
    // Both invite fields are overwritten after the generic read, which looks at a single key per
    // field and does not trim the main code.
    account.inviteCodes = inviteCodesFromData(object);
    account.inviteCode = firstString(object);
    // With no direct code the last listed one becomes the main code: {"codes": ["A", "B"]} gives
    // B.
    if (!account.inviteCode && !account.inviteCodes.isEmpty())
        account.inviteCode = account.inviteCodes.last();
    return account;
}

GatewayAccount accountFromInvitePayload(const Json& payload)
{
    // Searched on the payload as a whole, because it may be a bare code or a list as well as an
    // object.
    const QList<QString> found = extractInviteCodes(payload);
    if (payload.is_object()) {
        GatewayAccount account = accountFromData(payload);
        if (found.isEmpty())
            return account;
        // The code found in the payload replaces the main code chosen by accountFromData. For
        // {"inviteCode": "A", "code": "B"} that function picks A, but extractInviteCodes tries
        // "code" first, so the result is B, with A and B both listed.
        GatewayAccount::Changes changes;
        changes.inviteCode = found.last();
        changes.inviteCodes = mergeInviteCodes(account.inviteCodes, found);
        return account.copyWith(changes);
    }
    // A bare code or list carries no other account data, so the remaining fields keep their
    // defaults. ["A", "B"] gives B as main code and lists both.
    GatewayAccount account;
    if (!found.isEmpty())
        account.inviteCode = found.last();
    account.inviteCodes = found;
    return account;
}

GatewayOrder orderFromData(const Json& object) { return recordFromData<GatewayOrder>(object); }

} // namespace gateway

// Fields the subscription lacks, such as balance, plan and banned, stay at their defaults.
GatewayAccount GatewayAccount::fromSubscription(const GatewaySubscription& s)
{
    GatewayAccount account;
    account.email = s.email;
    account.upload = s.upload;
    account.download = s.download;
    account.transferEnable = s.transferEnable;
    account.expiredAt = s.expiredAt;
    account.resetDay = s.resetDay;
    account.deviceLimit = s.deviceLimit;
    return account;
}

GatewayAccount GatewayAccount::copyWith(const Changes& c) const
{
    GatewayAccount out = *this;
    // Tests whether a change is present, not its value, so 0 or an empty list does replace the old
    // one. It is generic because some targets are plain and others optional.
    auto keep = [](auto& field, const auto& change) {
        if (change)
            field = *change;
    };
    keep(out.email, c.email);
    keep(out.upload, c.upload);
    keep(out.download, c.download);
    keep(out.transferEnable, c.transferEnable);
    keep(out.expiredAt, c.expiredAt);
    keep(out.resetDay, c.resetDay);
    keep(out.deviceLimit, c.deviceLimit);
    keep(out.commissionBalance, c.commissionBalance);
    keep(out.commissionPending, c.commissionPending);
    keep(out.commissionTotal, c.commissionTotal);
    keep(out.commissionRate, c.commissionRate);
    keep(out.inviteCode, c.inviteCode);
    keep(out.inviteUrl, c.inviteUrl);
    keep(out.inviteCodes, c.inviteCodes);
    keep(out.inviteUserCount, c.inviteUserCount);
    return out;
}

// The content must be more than white space; the title plays no part.
bool GatewayNotice::available() const { return !id.isEmpty() && !content.trimmed().isEmpty(); }

QString toString(const GatewayConfigDownload& download)
{
    // The size is filled in first, as a number cannot bring in a new place marker.
    return u"GatewayConfigDownload(bytes: %1 bytes, subscriptionInfo: %2)"_s.arg(download.bytes.size())
        .arg(toString(download.subscriptionInfo));
}

} // namespace tovra
