#pragma once
// The records in which gateway calls hand over their results, and the lenient
// readers that build them from the gateway's JSON. The gateway is loose about
// kinds (numbers as texts, flags as numbers), so the readers never fail on an
// odd value: a missing key, a null or a value of another kind gives the
// field's default or none. Only the session reader throws, because a session
// without a token or an expiry is of no use.
//
// Units: times are epoch seconds; traffic counters are bytes; plan prices,
// order amounts and invitation amounts are cents; balances and commissions
// are yuan.
#include "common/json.h"
#include "common/record.h"
#include "models/subscription_info.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

namespace tovra {

namespace gateway {

// The reading rules of single values.
// An integer; a real number truncated toward zero; a text trimmed and parsed
// as a decimal integer with optional sign; else none (also out of range).
std::optional<qint64> nullableInt(const Json& value);
// An integer; a real number truncated toward zero; anything else 0 (texts and
// values out of range included).
qint64 asInt(const Json& value);
// A number; a text trimmed and parsed as a finite integer or real number;
// else none.
std::optional<double> nullableNum(const Json& value);
// A boolean; a number, true when not zero; "1"/"true" and "0"/"false" in any
// letter case (not trimmed); else none.
std::optional<bool> nullableBool(const Json& value);
// A copy of an object; else none.
std::optional<Json> nullableMap(const Json& value);
// The text form of a value: texts as they are, others in compact JSON (a real
// number as its shortest round-trip decimal).
QString textForm(const Json& value);
// The text form of a non-null value; none for null.
std::optional<QString> nullableText(const Json& value);
bool nullableBoolOrFalse(const Json& value);
// The invite codes found in one value (texts, numbers, lists of them at any
// depth, objects with a code key), in the order found.
QList<QString> extractInviteCodes(const Json& value);

} // namespace gateway

// One signed-in session. The tokens never appear in the text form.
struct GatewaySession {
    using Self = GatewaySession;
    static constexpr std::string_view recordName = "GatewaySession";

    QString accessToken;
    qint64 expiresAt = 0;
    QString userId = u"unknown"_s;
    std::optional<QString> refreshToken;
    std::optional<qint64> refreshExpiresAt;

    bool operator==(const GatewaySession&) const = default;
    static constexpr auto fields()
    {
        return std::tuple{TOVRA_FIELD(accessToken).secret(), TOVRA_FIELD(expiresAt), TOVRA_FIELD(userId),
                          TOVRA_FIELD(refreshToken).secret(), TOVRA_FIELD(refreshExpiresAt)};
    }
};

// The lighter view of the subscription.
struct GatewaySubscription {
    using Self = GatewaySubscription;
    static constexpr std::string_view recordName = "GatewaySubscription";

    std::optional<QString> email;
    qint64 upload = 0;
    qint64 download = 0;
    qint64 transferEnable = 0;
    std::optional<qint64> expiredAt;
    std::optional<qint64> resetDay;
    std::optional<qint64> deviceLimit;

    bool operator==(const GatewaySubscription&) const = default;
    static constexpr auto fields()
    {
        using namespace gateway;
        return std::tuple{TOVRA_FIELD(email).reader(nullableText),     TOVRA_FIELD(upload).reader(asInt),
                          TOVRA_FIELD(download).reader(asInt),         TOVRA_FIELD(transferEnable).reader(asInt),
                          TOVRA_FIELD(expiredAt).reader(nullableInt),  TOVRA_FIELD(resetDay).reader(nullableInt),
                          TOVRA_FIELD(deviceLimit).reader(nullableInt)};
    }
};

// The signed-in user's account.
struct GatewayAccount {
    using Self = GatewayAccount;
    static constexpr std::string_view recordName = "GatewayAccount";

    std::optional<QString> email;
    qint64 upload = 0;
    qint64 download = 0;
    qint64 transferEnable = 0;
    std::optional<qint64> expiredAt;
    std::optional<qint64> resetDay;
    std::optional<qint64> deviceLimit;
    bool allowNewPeriod = false;
    bool banned = false;
    std::optional<double> balance;
    std::optional<double> commissionBalance;
    std::optional<double> commissionPending;
    std::optional<double> commissionTotal;
    std::optional<double> commissionRate;
    std::optional<qint64> planId;
    std::optional<QString> planName;
    std::optional<QString> inviteCode;
    std::optional<QString> inviteUrl;
    QList<QString> inviteCodes;
    std::optional<qint64> inviteUserCount;

    bool operator==(const GatewayAccount&) const = default;
    // The invite codes come from several keys; accountFromData fills them.
    static constexpr auto fields()
    {
        using namespace gateway;
        return std::tuple{TOVRA_FIELD(email).reader(nullableText),
                          TOVRA_FIELD(upload).reader(asInt),
                          TOVRA_FIELD(download).reader(asInt),
                          TOVRA_FIELD(transferEnable).reader(asInt),
                          TOVRA_FIELD(expiredAt).reader(nullableInt),
                          TOVRA_FIELD(resetDay).reader(nullableInt),
                          TOVRA_FIELD(deviceLimit).reader(nullableInt),
                          TOVRA_FIELD(allowNewPeriod).reader(nullableBoolOrFalse),
                          TOVRA_FIELD(banned).reader(nullableBoolOrFalse),
                          TOVRA_FIELD(balance).reader(nullableNum),
                          TOVRA_FIELD(commissionBalance).reader(nullableNum),
                          TOVRA_FIELD(commissionPending).reader(nullableNum),
                          TOVRA_FIELD(commissionTotal).reader(nullableNum),
                          TOVRA_FIELD(commissionRate).reader(nullableNum),
                          TOVRA_FIELD(planId).reader(nullableInt),
                          TOVRA_FIELD(planName).reader(nullableText),
                          TOVRA_FIELD(inviteCode).reader(nullableText),
                          TOVRA_FIELD(inviteUrl).reader(nullableText),
                          TOVRA_FIELD(inviteCodes).reader(extractInviteCodes),
                          TOVRA_FIELD(inviteUserCount).reader(nullableInt)};
    }

    static GatewayAccount fromSubscription(const GatewaySubscription& s);

    // Each given field replaces the old one; none keeps it, so nothing can be
    // cleared through this. allowNewPeriod, banned, balance, planId and
    // planName are always kept.
    struct Changes {
        std::optional<QString> email;
        std::optional<qint64> upload;
        std::optional<qint64> download;
        std::optional<qint64> transferEnable;
        std::optional<qint64> expiredAt;
        std::optional<qint64> resetDay;
        std::optional<qint64> deviceLimit;
        std::optional<double> commissionBalance;
        std::optional<double> commissionPending;
        std::optional<double> commissionTotal;
        std::optional<double> commissionRate;
        std::optional<QString> inviteCode;
        std::optional<QString> inviteUrl;
        std::optional<QList<QString>> inviteCodes;
        std::optional<qint64> inviteUserCount;
    };
    GatewayAccount copyWith(const Changes& c) const;
};

// One plan of the store; prices in cents, none when not sold for a period.
struct GatewayPlan {
    using Self = GatewayPlan;
    static constexpr std::string_view recordName = "GatewayPlan";

    QString id;
    QString name = u"套餐"_s;
    std::optional<QString> description;
    std::optional<qint64> transferEnable;
    std::optional<double> monthPrice;
    std::optional<double> quarterPrice;
    std::optional<double> halfYearPrice;
    std::optional<double> yearPrice;
    std::optional<double> twoYearPrice;
    std::optional<double> threeYearPrice;
    std::optional<double> onetimePrice;
    std::optional<double> resetPrice;

    bool operator==(const GatewayPlan&) const = default;
    static constexpr auto fields()
    {
        using namespace gateway;
        return std::tuple{TOVRA_FIELD(id).reader(textForm),
                          TOVRA_FIELD(name).reader(textForm),
                          TOVRA_FIELD(description).reader(nullableText),
                          TOVRA_FIELD(transferEnable).reader(nullableInt),
                          TOVRA_FIELD(monthPrice).reader(nullableNum),
                          TOVRA_FIELD(quarterPrice).reader(nullableNum),
                          TOVRA_FIELD(halfYearPrice).reader(nullableNum),
                          TOVRA_FIELD(yearPrice).reader(nullableNum),
                          TOVRA_FIELD(twoYearPrice).reader(nullableNum),
                          TOVRA_FIELD(threeYearPrice).reader(nullableNum),
                          TOVRA_FIELD(onetimePrice).reader(nullableNum),
                          TOVRA_FIELD(resetPrice).reader(nullableNum)};
    }
};

struct GatewayOrder {
    using Self = GatewayOrder;
    static constexpr std::string_view recordName = "GatewayOrder";

    std::optional<QString> tradeNo;
    std::optional<QString> status;
    std::optional<QString> planName;
    // The plan price key bought, such as "month_price".
    std::optional<QString> period;
    std::optional<double> totalAmount;
    std::optional<qint64> paidAt;
    std::optional<qint64> checkoutType;
    Json checkoutData;
    std::optional<QString> paymentUrl;

    bool operator==(const GatewayOrder&) const = default;
    static constexpr auto fields()
    {
        using namespace gateway;
        return std::tuple{TOVRA_FIELD(tradeNo).reader(nullableText),     TOVRA_FIELD(status).reader(nullableText),
                          TOVRA_FIELD(planName).reader(nullableText),    TOVRA_FIELD(period).reader(nullableText),
                          TOVRA_FIELD(totalAmount).reader(nullableNum),  TOVRA_FIELD(paidAt).reader(nullableInt),
                          TOVRA_FIELD(checkoutType).reader(nullableInt), TOVRA_FIELD(checkoutData),
                          TOVRA_FIELD(paymentUrl).reader(nullableText)};
    }
};

struct GatewayPaymentMethod {
    using Self = GatewayPaymentMethod;
    static constexpr std::string_view recordName = "GatewayPaymentMethod";

    QString id;
    QString name = u"支付方式"_s;
    std::optional<QString> payment;

    bool operator==(const GatewayPaymentMethod&) const = default;
    static constexpr auto fields()
    {
        using namespace gateway;
        return std::tuple{TOVRA_FIELD(id).reader(textForm), TOVRA_FIELD(name).reader(textForm),
                          TOVRA_FIELD(payment).reader(nullableText)};
    }
};

// type 1 is an amount off in cents, 2 a percentage off.
struct GatewayCoupon {
    using Self = GatewayCoupon;
    static constexpr std::string_view recordName = "GatewayCoupon";

    std::optional<QString> code;
    std::optional<QString> name;
    std::optional<qint64> type;
    std::optional<double> value;

    bool operator==(const GatewayCoupon&) const = default;
    static constexpr auto fields()
    {
        using namespace gateway;
        return std::tuple{TOVRA_FIELD(code).reader(nullableText), TOVRA_FIELD(name).reader(nullableText),
                          TOVRA_FIELD(type).reader(nullableInt), TOVRA_FIELD(value).reader(nullableNum)};
    }
};

struct GatewayInviteRecord {
    using Self = GatewayInviteRecord;
    static constexpr std::string_view recordName = "GatewayInviteRecord";

    QString id;
    std::optional<double> amount;
    std::optional<QString> orderId;
    std::optional<qint64> createdAt;

    bool operator==(const GatewayInviteRecord&) const = default;
    static constexpr auto fields()
    {
        using namespace gateway;
        return std::tuple{TOVRA_FIELD(id).reader(textForm), TOVRA_FIELD(amount).reader(nullableNum),
                          TOVRA_FIELD(orderId).reader(nullableText), TOVRA_FIELD(createdAt).reader(nullableInt)};
    }
};

struct GatewayTrafficRecord {
    using Self = GatewayTrafficRecord;
    static constexpr std::string_view recordName = "GatewayTrafficRecord";

    std::optional<qint64> upload;
    std::optional<qint64> download;
    std::optional<qint64> total;
    std::optional<QString> serverRate;
    std::optional<qint64> recordAt;

    bool operator==(const GatewayTrafficRecord&) const = default;
    static constexpr auto fields()
    {
        using namespace gateway;
        return std::tuple{TOVRA_FIELD(upload).reader(nullableInt), TOVRA_FIELD(download).reader(nullableInt),
                          TOVRA_FIELD(total).reader(nullableInt), TOVRA_FIELD(serverRate).reader(nullableText),
                          TOVRA_FIELD(recordAt).reader(nullableInt)};
    }
};

struct GatewayNotice {
    using Self = GatewayNotice;
    static constexpr std::string_view recordName = "GatewayNotice";

    QString id;
    QString title = u"公告"_s;
    QString content;
    std::optional<QString> imageUrl;
    std::optional<QString> url;
    std::optional<qint64> createdAt;

    bool operator==(const GatewayNotice&) const = default;
    static constexpr auto fields()
    {
        using namespace gateway;
        return std::tuple{TOVRA_FIELD(id).reader(textForm),      TOVRA_FIELD(title).reader(textForm),
                          TOVRA_FIELD(content).reader(textForm), TOVRA_FIELD(imageUrl).reader(nullableText),
                          TOVRA_FIELD(url).reader(nullableText), TOVRA_FIELD(createdAt).reader(nullableInt)};
    }

    // Worth showing: it has an id and some content.
    bool available() const;
};

// What registration asks for.
struct GatewayAuthConfig {
    using Self = GatewayAuthConfig;
    static constexpr std::string_view recordName = "GatewayAuthConfig";

    bool isEmailVerify = false;
    bool isInviteForce = false;

    bool operator==(const GatewayAuthConfig&) const = default;
    static constexpr auto fields()
    {
        return std::tuple{TOVRA_FIELD(isEmailVerify).key("is_email_verify").reader(isOne),
                          TOVRA_FIELD(isInviteForce).key("is_invite_force").reader(isOne)};
    }

private:
    // Only the number 1 switches a requirement on; booleans and texts do not.
    static bool isOne(const Json& value) { return gateway::asInt(value) == 1; }
};

// A downloaded configuration; the bytes never appear in the text form.
struct GatewayConfigDownload {
    QByteArray bytes;
    SubscriptionInfo subscriptionInfo;

    bool operator==(const GatewayConfigDownload&) const = default;
};

QString toString(const GatewayConfigDownload& download);

namespace gateway {

// Reads a record from a value that should be an object; anything else gives
// the record's defaults. Never throws.
template <JsonRecord T>
T recordFromData(const Json& value) noexcept
{
    if (!value.is_object())
        return T{};
    return safeFromJson<T>(value);
}

// An expiry as epoch seconds: milliseconds are scaled down, values below
// 1,000,000,000 are durations from now, zero or less means 30 days from now.
std::optional<qint64> sessionExpiresAt(const Json& value, qint64 nowSeconds);
std::optional<qint64> sessionExpiresAt(const Json& value);
// The session of a sign-in answer {"ok", "data"}; throws a GatewayException
// "Invalid gateway login response" when the token, the expiry or the user is
// missing.
GatewaySession sessionFromResponse(const Json& answer, const std::optional<QString>& fallbackUserId = std::nullopt,
                                   std::optional<qint64> nowSeconds = std::nullopt);

// The first direct invite code of an object.
std::optional<QString> firstString(const Json& object);
// Every invite code of an object, each once, in the order found.
QList<QString> inviteCodesFromData(const Json& object);
QList<QString> mergeInviteCodes(const QList<QString>& first, const QList<QString>& second);
GatewayAccount accountFromData(const Json& object);
GatewayAccount accountFromInvitePayload(const Json& payload);
GatewayOrder orderFromData(const Json& object);

} // namespace gateway
} // namespace tovra
