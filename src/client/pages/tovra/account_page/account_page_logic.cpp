/*
 * Turns the account, the client settings and the service's records into values the account page
 * can show or submit. The functions keep no data between calls. For invites, accountInviteCodes
 * feeds inviteLinks, which builds each link through inviteLinkForCode and withInviteCode; for
 * usage, accountUsage yields the ratio that usageFillWidth and usageWarning take. Absent fields
 * lead to none, zero or a fallback.
 */
#include "pages/tovra/account_page/account_page_logic.h"

#include <QRegularExpression>
#include <QSet>

#include <cmath>

using namespace Qt::StringLiterals;

namespace tovra::pages::account_page {

namespace {

// encodeURIComponent: UTF-8 bytes, upper-case hexadecimal, except letters,
// digits and - _ . ! ~ * ' ( ).
QString encodeUriComponent(const QString& text)
{
    // Qt already leaves letters, digits and - . _ ~ alone, so the list matters for ! * ' ( ). The
    // result is pure ASCII, which is why Latin-1 loses nothing: "a b&c" becomes "a%20b%26c".
    return QString::fromLatin1(text.toUtf8().toPercentEncoding("-_.!~*'()"));
}

QString trimmedOr(const std::optional<QString>& text) { return text.value_or(QString()).trimmed(); }

} // namespace

std::optional<QList<QString>> accountInviteCodes(const std::optional<GatewayAccount>& account)
{
    // No account gives nullopt, while an account without codes gives an empty list, so a caller
    // can tell the two apart.
    if (!account)
        return std::nullopt;
    QList<QString> codes;
    QSet<QString> seen;
    auto take = [&](const QString& raw) {
        const QString code = raw.trimmed();
        if (code.isEmpty() || seen.contains(code))
            return;
        seen.insert(code);
        codes.append(code);
    };
    // The list goes first, so a current code that is also in it keeps its place there: {"A", " B
    // ", "A"} with current code "B" gives {"A", "B"}.
    for (const QString& code : account->inviteCodes)
        take(code);
    if (account->inviteCode)
        take(*account->inviteCode);
    return codes;
}

QString withInviteCode(const QString& url, const QString& code)
{
    const QString trimmed = code.trimmed();
    if (trimmed.isEmpty())
        return url;
    const QString encoded = encodeUriComponent(trimmed);
    // The leading ? or & is required so that a name merely ending in "code", such as
    // "invitecode=", is not taken for it. The value stops at & or #, which keeps later parameters
    // and the fragment.
    static const QRegularExpression existing(u"([?&]code=)[^&#]*"_s);
    const QRegularExpressionMatch match = existing.match(url);
    if (match.hasMatch()) {
        QString out = url;
        // Group 1 puts the separator and the name back, and only the first match is replaced:
        // "/r?code=A&b=1" with code B becomes "/r?code=B&b=1".
        out.replace(match.capturedStart(), match.capturedLength(), match.captured(1) + encoded);
        return out;
    }
    const qsizetype hash = url.indexOf(u'#');
    if (hash < 0)
        return url + (url.contains(u'?') ? u"&"_s : u"?"_s) + u"code="_s + encoded;
    // With a fragment, only the part after # decides between ? and &, whatever query stands before
    // it: "/?x=1#/register" becomes "/?x=1#/register?code=B".
    const QString head = url.left(hash + 1);
    const QString fragment = url.mid(hash + 1);
    return head + fragment + (fragment.contains(u'?') ? u"&"_s : u"?"_s) + u"code="_s + encoded;
}

QString inviteLinkForCode(const std::optional<GatewayAccount>& account, const GatewayClientConfig& config,
                          const QString& code)
{
    // Trimming comes before the empty test, so a setting of nothing but spaces also falls back to
    // the account's address.
    QString base = trimmedOr(config.inviteUrl);
    if (base.isEmpty() && account)
        base = trimmedOr(account->inviteUrl);
    if (base.isEmpty())
        return code;
    return withInviteCode(base, code);
}

QList<InviteLinkItem> inviteLinks(const std::optional<GatewayAccount>& account, const GatewayClientConfig& config)
{
    QList<InviteLinkItem> links;
    // value_or returns the list by value, so the loop keeps it alive; a reference into the
    // temporary optional would dangle.
    for (const QString& code : accountInviteCodes(account).value_or(QList<QString>{}))
        links.append({code, inviteLinkForCode(account, config, code)});
    return links;
}

std::optional<double> transferAmount(const QString& text)
{
    // Digits with at most one point: no sign, exponent, "NaN" or "Infinity".
    static const QRegularExpression number(u"^(\\d+(\\.\\d*)?|\\.\\d+)$"_s);
    const QString trimmed = text.trimmed();
    if (!number.match(trimmed).hasMatch())
        return std::nullopt;
    // The pattern admits text that is still no usable amount: "0" and "0." fail the test against
    // zero, and a digit string too long for a double fails on ok. " 12.5 " gives 12.5 and ".5"
    // gives 0.5.
    bool ok = false;
    const double value = trimmed.toDouble(&ok);
    if (!ok || !std::isfinite(value) || value <= 0)
        return std::nullopt;
    return value;
}

std::optional<QString> planTitle(const std::optional<QString>& planName)
{
    const QString name = trimmedOr(planName);
    if (name.isEmpty())
        return std::nullopt;
    // Only the comparison is lower-cased, so the name keeps its own spelling: "Tovra Pro" stays as
    // it is, "Pro" becomes "tovra: Pro".
    if (name.toLower().startsWith(u"tovra"_s))
        return name;
    return u"tovra: "_s + name;
}

AccountUsage accountUsage(const std::optional<GatewayAccount>& account)
{
    AccountUsage usage;
    if (!account)
        return usage;
    usage.used = account->upload + account->download;
    usage.total = account->transferEnable;
    // Overuse must not show as negative traffic or overfill the bar: 120 used of 100 gives
    // remaining 0 and ratio 1. A total of 0 gives ratio 0, which avoids the division and raises no
    // warning.
    usage.remaining = std::max<qint64>(0, usage.total - usage.used);
    usage.ratio = usage.total > 0 ? std::clamp(double(usage.used) / double(usage.total), 0.0, 1.0) : 0.0;
    return usage;
}

double usageFillWidth(double ratio, double trackWidth)
{
    // Written as negated comparisons so that NaN, for which every ordering test is false, also
    // ends in 0.
    if (!(ratio > 0) || !(trackWidth > 0))
        return 0;
    // The track width caps last, so the minimum of 8 cannot overflow a narrow track: ratio 0.01
    // gives 8 on a track of 200 but 5 on a track of 5.
    return std::min(trackWidth, std::max(8.0, std::min(ratio, 1.0) * trackWidth));
}

bool usageWarning(double ratio) { return ratio >= 0.9; }

// A missing status is an empty optional, which compares unequal, so such an order is not pending.
bool isPendingOrder(const GatewayOrder& order) { return order.status == u"0"_s; }

OrderCounts orderCounts(const QList<GatewayOrder>& orders)
{
    OrderCounts counts;
    counts.all = int(orders.size());
    // Orders with another status, or none, count only in all, so the three other numbers may add
    // up to less. The "0" here must stay in step with isPendingOrder.
    for (const GatewayOrder& order : orders) {
        if (order.status == u"0"_s)
            ++counts.pending;
        else if (order.status == u"3"_s)
            ++counts.completed;
        else if (order.status == u"2"_s)
            ++counts.cancelled;
    }
    return counts;
}

SectionTitle ordersSectionTitle(const QList<GatewayOrder>& orders, bool loading)
{
    if (loading)
        return {u"订单列表 · 加载中"_s, u"Order List · Loading"_s};
    if (orders.isEmpty())
        return {u"订单列表"_s, {}, true};
    // Any pending order replaces the total in the title: five orders with two pending read "2
    // pending", with none pending "5".
    const OrderCounts counts = orderCounts(orders);
    if (counts.pending == 0)
        return {u"订单列表 · "_s + QString::number(counts.all) + u" 条"_s,
                u"Order List · "_s + QString::number(counts.all)};
    return {u"订单列表 · "_s + QString::number(counts.pending) + u" 个待付款"_s,
            u"Order List · "_s + QString::number(counts.pending) + u" pending"_s};
}

SectionTitle trafficSectionTitle(int count, bool loading)
{
    if (loading)
        return {u"每日记录 · 加载中"_s, u"Daily Records · Loading"_s};
    if (count == 0)
        return {u"每日记录"_s, {}, true};
    return {u"每日记录 · "_s + QString::number(count) + u" 天"_s,
            u"Daily Records · "_s + QString::number(count) + u" days"_s};
}

SectionTitle commissionSectionTitle(int count)
{
    if (count == 0)
        return {u"佣金记录"_s, {}, true};
    return {u"佣金记录 · "_s + QString::number(count) + u" 条"_s, u"Commission Records · "_s + QString::number(count)};
}

qint64 trafficRecordUsed(const GatewayTrafficRecord& record)
{
    // A total that is present wins even when it is 0 or differs from upload plus download.
    if (record.total)
        return *record.total;
    return record.upload.value_or(0) + record.download.value_or(0);
}

} // namespace tovra::pages::account_page
