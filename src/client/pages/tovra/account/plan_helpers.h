#pragma once
// What the shell and its commerce screens read from an account and a plan:
// whether the account holds a plan and whether it is active or expired, the
// purchasable periods of a plan with their prices, and its traffic and
// feature texts. Pure functions: no network, no state, no storage. Those that
// depend on the time take "now" in whole epoch seconds, the wall clock unless
// a caller (a test) gives another.
#include "gateway/gateway_records.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <QVariant>

#include <optional>

namespace tovra::pages::account {

inline qint64 nowInSeconds() { return QDateTime::currentSecsSinceEpoch(); }

// One purchasable period of a plan. `key` is what an order sends as its
// period ("month_price"), `label` the Chinese label shown for it (not
// translated), `price` the gateway's price in cents.
struct PlanPeriod {
    QString key;
    QString label;
    double price = 0;

    bool operator==(const PlanPeriod&) const = default;
};

// The label of a period key ("month_price" -> "月付", ..., "reset_price" ->
// "重置流量包"); none for any other key.
std::optional<QString> planPeriodLabel(QStringView key);

// Something of a plan is there: a plan id, a plan name that is not blank, a
// positive traffic allowance or any expiry (even 0 or negative).
bool hasPlanRecord(const std::optional<GatewayAccount>& account);
// A plan id or a plan name that is not blank.
bool hasPlanIdentity(const GatewayAccount& account);
// A plan record with traffic, not banned, and not expired: an expiry of 0 or
// below means none; at the second equal to the expiry the plan has ended.
bool hasActivePlan(const std::optional<GatewayAccount>& account, qint64 now = nowInSeconds());
// A positive expiry that now has reached.
bool isPlanExpired(const std::optional<GatewayAccount>& account, qint64 now = nowInSeconds());
// Whole days left, a started day counting as one (one second left is 1 day);
// 0 once expired; none without a positive expiry.
std::optional<qint64> planDaysLeft(std::optional<qint64> expiredAt, qint64 now = nowInSeconds());
// The first plan whose id is the decimal text of the account's plan id.
std::optional<GatewayPlan> currentPlan(const std::optional<GatewayAccount>& account, const QList<GatewayPlan>& plans);
// The plan a page hands back (a ShownPlan, or a map of its fields): the plan
// of the list with that id, else the one handed back (what a map says of it).
GatewayPlan planFromShown(const QVariant& value, const QList<GatewayPlan>& plans);
// The order a page hands back (a map with its trade number): the order of
// the list with that number, else what the map says of it.
GatewayOrder orderFromShown(const QVariant& value, const QList<GatewayOrder>& orders);

// The plan's prices that are present (0 is a price), in the order month,
// quarter, half year, year, two years, three years, one-time. The reset pack
// is never listed: only its own purchase builds that period.
QList<PlanPeriod> planPeriods(const GatewayPlan& plan);
// The cheapest period; the earlier one of equal prices.
std::optional<PlanPeriod> lowestPeriod(const QList<PlanPeriod>& periods);

// A plan's traffic allowance: "--" below 1; from 10,000 on it is bytes
// ("10GB", steps of 1,024); below that the gateway meant gigabytes ("100 GB").
QString planTraffic(qint64 amount);

// The plan's benefits from its description, which the service's operators
// write either as a JSON list of objects with a "feature" text or as free
// text separated by line feeds or semicolons (ASCII or full-width).
QStringList planFeatures(const GatewayPlan& plan);

} // namespace tovra::pages::account
