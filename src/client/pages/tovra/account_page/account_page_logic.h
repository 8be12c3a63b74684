#pragma once
// The account page's rules, without a view: invite codes and their links,
// the transfer amount, the plan card's title and usage, and the counts of the
// orders. The records come from the service, so every field may be missing
// or odd; nothing here fails.
#include "gateway/gateway_client_config.h"
#include "gateway/gateway_records.h"

#include <QList>
#include <QString>

#include <optional>

namespace tovra::pages::account_page {

// An account holds at most this many invite codes.
inline constexpr int inviteCodeLimit = 5;

struct InviteLinkItem {
    QString code;
    QString link;
    bool operator==(const InviteLinkItem&) const = default;
};

// The account's invite codes, then its current code: trimmed, blanks
// dropped, each once (first occurrence kept). None without an account.
std::optional<QList<QString>> accountInviteCodes(const std::optional<GatewayAccount>& account);

// The url with the code as its "code" query value: an existing "code="
// value (also in the fragment) is replaced, else the code is added to the
// query, or to the fragment's query when there is a fragment. The code is
// percent-encoded as a URI component; a blank code leaves the url as it is.
QString withInviteCode(const QString& url, const QString& code);

// The link of one code: on the client settings' invite address, else the
// account's, else the code itself.
QString inviteLinkForCode(const std::optional<GatewayAccount>& account, const GatewayClientConfig& config,
                          const QString& code);
QList<InviteLinkItem> inviteLinks(const std::optional<GatewayAccount>& account, const GatewayClientConfig& config);

// The typed transfer amount: trimmed, a plain integer or decimal, finite and
// above 0; none otherwise ("划转金额必须大于 0").
std::optional<double> transferAmount(const QString& text);

// The plan card's title: "tovra: <name>" unless the trimmed name already
// starts with the brand word; none for a blank name (the page shows
// "未绑定套餐").
std::optional<QString> planTitle(const std::optional<QString>& planName);

// Used, total and remaining traffic and the used share (0..1).
struct AccountUsage {
    qint64 used = 0;
    qint64 total = 0;
    qint64 remaining = 0;
    double ratio = 0;
};
AccountUsage accountUsage(const std::optional<GatewayAccount>& account);

// The usage bar's fill for a track width: ratio times the width, at least 8
// whenever the ratio is above 0; amber from 0.9 on.
double usageFillWidth(double ratio, double trackWidth);
bool usageWarning(double ratio);

struct OrderCounts {
    int all = 0;
    int pending = 0;
    int completed = 0;
    int cancelled = 0;
};
OrderCounts orderCounts(const QList<GatewayOrder>& orders);
bool isPendingOrder(const GatewayOrder& order);

// The orders section's title, Chinese and English (loading first, then
// empty, then no pending order, then the pending count).
struct SectionTitle {
    QString simplified;
    QString english;
    // True when the Chinese text goes through the shell's dictionary (lx)
    // rather than with the English given (tx).
    bool dictionary = false;
};
SectionTitle ordersSectionTitle(const QList<GatewayOrder>& orders, bool loading);
SectionTitle trafficSectionTitle(int count, bool loading);
SectionTitle commissionSectionTitle(int count);

// A traffic record's used bytes: total when present, else upload + download.
qint64 trafficRecordUsed(const GatewayTrafficRecord& record);

} // namespace tovra::pages::account_page
