/*
 * Answers questions about an account's plan and turns the gateway's plan and order records into
 * what a page shows, and back again. One table of periods drives both the labels and the
 * purchasable periods, so their keys and order agree. The plan checks share their tests: a plan
 * can be active only when there is a record of one, and an expiry counts only when it is positive.
 * A value handed back by a page is first looked up in the current list by id or trade number, and
 * is rebuilt from its own fields only when nothing matches.
 */
#include "pages/tovra/account/plan_helpers.h"

#include "pages/tovra/account/shown_plan.h"

#include "common/json.h"
#include "common/num_ext.h"

#include <QRegularExpression>
#include <QVariantMap>

#include <array>

using namespace Qt::StringLiterals;

namespace tovra::pages::account {

namespace {

// Ties a period's key and label to the GatewayPlan member that holds its price. The price is a
// pointer to member, so one loop reads it from whichever plan it is given with `plan.*row.price`.
struct PeriodRow {
    QStringView key;
    QStringView label;
    std::optional<double> GatewayPlan::*price;
};

// In the order the periods are offered; the reset pack last.
constexpr std::array<PeriodRow, 8> periodTable{{
    {u"month_price", u"月付", &GatewayPlan::monthPrice},
    {u"quarter_price", u"季付", &GatewayPlan::quarterPrice},
    {u"half_year_price", u"半年", &GatewayPlan::halfYearPrice},
    {u"year_price", u"年付", &GatewayPlan::yearPrice},
    {u"two_year_price", u"两年", &GatewayPlan::twoYearPrice},
    {u"three_year_price", u"三年", &GatewayPlan::threeYearPrice},
    {u"onetime_price", u"一次性", &GatewayPlan::onetimePrice},
    {u"reset_price", u"重置流量包", &GatewayPlan::resetPrice},
}};

constexpr qint64 secondsPerDay = 86'400;

bool hasNonBlankName(const GatewayAccount& account)
{
    return account.planName && !account.planName->trimmed().isEmpty();
}

// A description nests JSON no deeper than this; a deeper one is read as
// free text.
constexpr int maxDescriptionDepth = 32;

// The "feature" texts of a JSON list of objects; none when the description
// is not such a list (then it is read as free text).
std::optional<QStringList> jsonFeatures(const QString& description)
{
    const QByteArray bytes = description.toUtf8();
    // The nesting is checked on the raw bytes first, so a description that fails the check never
    // reaches the parser.
    if (!jsonShapeWithin(bytes, maxDescriptionDepth))
        return std::nullopt;
    // The last argument turns exceptions off: malformed text comes back as a discarded value,
    // which ends as none below.
    const Json parsed = Json::parse(bytes.constData(), bytes.constData() + bytes.size(), nullptr, false);
    if (parsed.is_discarded() || !parsed.is_array())
        return std::nullopt;
    QStringList features;
    for (const Json& element : parsed) {
        // Unusable elements are skipped without failing the list: `[1, {"feature": "A"},
        // {"feature": null}]` gives just "A".
        if (!element.is_object())
            continue;
        const auto found = element.find("feature");
        if (found == element.end() || found->is_null())
            continue;
        // A value that is not a string is kept as its JSON text, so the number 5 is shown as "5".
        const QString text = found->is_string() ? QString::fromStdString(found->get<std::string>())
                                                : QString::fromStdString(found->dump());
        if (!text.isEmpty())
            features.append(text);
    }
    return features;
}

} // namespace

std::optional<QString> planPeriodLabel(QStringView key)
{
    for (const PeriodRow& row : periodTable) {
        if (row.key == key)
            return row.label.toString();
    }
    return std::nullopt;
}

bool hasPlanRecord(const std::optional<GatewayAccount>& account)
{
    return account
           && (account->planId || hasNonBlankName(*account) || account->transferEnable > 0
               || account->expiredAt.has_value());
}

bool hasPlanIdentity(const GatewayAccount& account) { return account.planId || hasNonBlankName(account); }

bool hasActivePlan(const std::optional<GatewayAccount>& account, qint64 now)
{
    // hasPlanRecord is false for a missing account, so it has to stay first: the tests after it
    // dereference the account.
    if (!hasPlanRecord(account) || account->transferEnable <= 0 || account->banned)
        return false;
    if (!account->expiredAt || *account->expiredAt <= 0)
        return true;
    // The exact opposite of the `>=` in isPlanExpired, so with a positive expiry the two functions
    // never both return true.
    return now < *account->expiredAt;
}

bool isPlanExpired(const std::optional<GatewayAccount>& account, qint64 now)
{
    // Looks at the expiry alone. A banned account, or one without traffic, can therefore be
    // neither active nor expired.
    return account && account->expiredAt && *account->expiredAt > 0 && now >= *account->expiredAt;
}

std::optional<qint64> planDaysLeft(std::optional<qint64> expiredAt, qint64 now)
{
    if (!expiredAt || *expiredAt <= 0)
        return std::nullopt;
    if (now >= *expiredAt)
        return 0;
    // Rounded up without adding to the difference, which may be near the
    // largest integer.
    const qint64 remaining = *expiredAt - now;
    // The difference is positive here, since an expiry already reached has returned 0. With 86,400
    // seconds left this is 1 + 0 = 1 day, with 86,401 it is 1 + 1 = 2.
    return remaining / secondsPerDay + (remaining % secondsPerDay != 0 ? 1 : 0);
}

std::optional<GatewayPlan> currentPlan(const std::optional<GatewayAccount>& account, const QList<GatewayPlan>& plans)
{
    if (!account || !account->planId)
        return std::nullopt;
    // The account holds its plan id as a number and the list as text, so the comparison is on the
    // decimal text: 7 matches "7" but not "07".
    const QString id = QString::number(*account->planId);
    for (const GatewayPlan& plan : plans) {
        if (plan.id == id)
            return plan;
    }
    return std::nullopt;
}

QList<PlanPeriod> planPeriods(const GatewayPlan& plan)
{
    QList<PlanPeriod> periods;
    for (const PeriodRow& row : periodTable) {
        // The row stays in the table because planPeriodLabel still has to name the reset pack.
        if (row.key == u"reset_price")
            continue;
        if (const std::optional<double>& price = plan.*row.price)
            periods.append({row.key.toString(), row.label.toString(), *price});
    }
    return periods;
}

std::optional<PlanPeriod> lowestPeriod(const QList<PlanPeriod>& periods)
{
    if (periods.isEmpty())
        return std::nullopt;
    const PlanPeriod* lowest = &periods.first();
    for (const PlanPeriod& period : periods) {
        // Strictly less, so a tie keeps the earlier entry: of 500, 300, 300 the second is
        // returned.
        if (period.price < lowest->price)
            lowest = &period;
    }
    return *lowest;
}

QString planTraffic(qint64 amount)
{
    if (amount < 1)
        return u"--"_s;
    if (amount >= 10'000)
        return show(traffic(double(amount)));
    return QString::number(amount) + u" GB"_s;
}

QStringList planFeatures(const GatewayPlan& plan)
{
    if (!plan.description || plan.description->trimmed().isEmpty())
        return {};
    // A JSON list settles the answer even when it gave no texts; only none goes on to the split
    // below, so JSON that was read is not cut up as prose.
    if (std::optional<QStringList> features = jsonFeatures(*plan.description))
        return *features;
    static const QRegularExpression separators(u"[\n；;]"_s);
    QStringList features;
    for (const QString& piece : plan.description->split(separators)) {
        const QString feature = piece.trimmed();
        // Neighbouring or trailing separators leave empty pieces, which are dropped: "A;;B;" gives
        // "A" and "B".
        if (!feature.isEmpty())
            features.append(feature);
    }
    return features;
}

GatewayPlan planFromShown(const QVariant& value, const QList<GatewayPlan>& plans)
{
    const std::optional<GatewayPlan> shown = ShownPlan::of(value);
    const QVariantMap map = shown ? QVariantMap() : value.toMap();
    const QString id = shown ? shown->id : map.value(u"id"_s).toString();
    // The list's entry wins over the page's copy. An empty id matches nothing, not even a list
    // entry whose id is empty too.
    for (const GatewayPlan& plan : plans)
        if (!id.isEmpty() && plan.id == id)
            return plan;
    if (shown)
        return *shown;
    GatewayPlan plan;
    plan.id = id;
    plan.name = map.value(u"name"_s).toString();
    auto price = [&](const QString& key) -> std::optional<double> {
        bool ok = false;
        const double v = map.value(key).toDouble(&ok);
        // A missing, null or non-numeric entry gives no price instead of 0, because 0 counts as a
        // real price.
        return ok && map.value(key).isValid() && !map.value(key).isNull() ? std::optional<double>(v) : std::nullopt;
    };
    plan.resetPrice = price(u"resetPrice"_s);
    if (const QVariant traffic = map.value(u"transferEnable"_s); traffic.isValid() && !traffic.isNull())
        plan.transferEnable = traffic.toLongLong();
    return plan;
}

GatewayOrder orderFromShown(const QVariant& value, const QList<GatewayOrder>& orders)
{
    const QVariantMap map = value.toMap();
    const QString tradeNo = map.value(u"tradeNo"_s).toString();
    for (const GatewayOrder& order : orders)
        if (!tradeNo.isEmpty() && order.tradeNo == tradeNo)
            return order;
    GatewayOrder order;
    // Fields the map lacks are left unset, so that a caller can tell them from real values;
    // cancelOrder and continuePendingOrder, for instance, end at once without a trade number.
    if (!tradeNo.isEmpty())
        order.tradeNo = tradeNo;
    if (const QString name = map.value(u"planName"_s).toString(); !name.isEmpty())
        order.planName = name;
    if (const QVariant total = map.value(u"totalAmount"_s); total.isValid() && !total.isNull())
        order.totalAmount = total.toDouble();
    if (const QVariant status = map.value(u"status"_s); status.isValid() && !status.isNull())
        order.status = status.toString();
    return order;
}

} // namespace tovra::pages::account
