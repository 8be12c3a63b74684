// The account page's rules: invite links, the transfer amount, the plan
// card, and the orders' counts and title.
#include "pages/tovra/account_page/account_page_logic.h"

#include <gtest/gtest.h>

using namespace tovra;
using namespace tovra::pages::account_page;
using namespace Qt::StringLiterals;

namespace {

// Each row pins where the code lands. With no code parameter yet, a fragment takes it ahead of the
// query, so /?a=1#/reg becomes /?a=1#/reg?code=AB and a=1 stays put. A code already there is
// replaced in place, which is why /r?a=1&code=x#f keeps its fragment untouched.
TEST(WithInviteCode, PutsTheCodeIntoTheQueryOrTheFragment)
{
    struct Case {
        QString url, code, result;
    };
    // The code is trimmed and then percent-encoded as UTF-8, so 码 turns into three escaped bytes,
    // while the marks -_.!~*'() pass through. A blank code returns the address unchanged.
    const Case cases[] = {
        {u"/r"_s, u"AB"_s, u"/r?code=AB"_s},
        {u"/r?x=1"_s, u"AB"_s, u"/r?x=1&code=AB"_s},
        {u"/r?code=old&x=1"_s, u"AB"_s, u"/r?code=AB&x=1"_s},
        {u"/#/register"_s, u"AB"_s, u"/#/register?code=AB"_s},
        {u"/#/register?aff=1"_s, u"AB"_s, u"/#/register?aff=1&code=AB"_s},
        {u"/?a=1#/reg"_s, u"AB"_s, u"/?a=1#/reg?code=AB"_s},
        {u"/#/register?code=x"_s, u"AB"_s, u"/#/register?code=AB"_s},
        {u"/r?a=1&code=x#f"_s, u" AB "_s, u"/r?a=1&code=AB#f"_s},
        {u"/r"_s, u"a b"_s, u"/r?code=a%20b"_s},
        {u"/r"_s, u"码&=#?"_s, u"/r?code=%E7%A0%81%26%3D%23%3F"_s},
        {u"/r"_s, u"-_.!~*'()"_s, u"/r?code=-_.!~*'()"_s},
        {u"/r"_s, u"  "_s, u"/r"_s},
        {u"/r#a#b"_s, u"AB"_s, u"/r#a#b?code=AB"_s},
    };
    for (const Case& c : cases)
        EXPECT_EQ(withInviteCode(c.url, c.code), c.result) << c.url.toStdString() << " " << c.code.toStdString();
}

TEST(InviteLinks, OnTheSettingsAddressElseTheAccountsElseTheCode)
{
    GatewayAccount account;
    // Codes are trimmed before comparison, so " A " and "A" collapse into one entry and the empty
    // one is dropped. The single inviteCode follows the list, giving A, B, C; with no address set,
    // the link is the bare code.
    account.inviteCodes = {u" A "_s, u""_s, u"B"_s, u"A"_s};
    account.inviteCode = u"C"_s;
    GatewayClientConfig config;
    EXPECT_EQ(inviteLinks(account, config),
              (QList<InviteLinkItem>{{u"A"_s, u"A"_s}, {u"B"_s, u"B"_s}, {u"C"_s, u"C"_s}}));
    account.inviteUrl = u" https://acc.example/r "_s;
    EXPECT_EQ(inviteLinks(account, config).first().link, u"https://acc.example/r?code=A"_s);
    // A blank settings address counts as unset and falls back to the account's; a filled one, as
    // below, takes precedence.
    config.inviteUrl = u"  "_s;
    EXPECT_EQ(inviteLinks(account, config).first().link, u"https://acc.example/r?code=A"_s);
    config.inviteUrl = u"https://cfg.example/#/register?aff=1"_s;
    EXPECT_EQ(inviteLinks(account, config).last().link, u"https://cfg.example/#/register?aff=1&code=C"_s);
    // Without an account there are no codes, so the settings address alone yields no links.
    EXPECT_TRUE(inviteLinks(std::nullopt, config).isEmpty());

    // Five codes reach the limit.
    account.inviteCodes = {u"1"_s, u"2"_s, u"3"_s, u"4"_s};
    account.inviteCode = u"5"_s;
    EXPECT_EQ(inviteLinks(account, config).size(), inviteCodeLimit);
}

TEST(TransferAmount, OnlyFiniteNumbersAboveZero)
{
    struct Case {
        QString text;
        std::optional<double> amount;
    };
    // 1e3 is refused although it is a valid number to most parsers, and so is the full-width
    // digit. Four hundred ones exceed the range of a double, so a digits-only check would not be
    // enough.
    const Case cases[] = {
        {u"0"_s, std::nullopt},
        {u"-1"_s, std::nullopt},
        {u"abc"_s, std::nullopt},
        {u""_s, std::nullopt},
        {u"NaN"_s, std::nullopt},
        {u"Infinity"_s, std::nullopt},
        {u"1e3"_s, std::nullopt},
        {u"0.00"_s, std::nullopt},
        {u"1.2.3"_s, std::nullopt},
        {u"９"_s, std::nullopt},
        {u"1"_s.repeated(400), std::nullopt},
        {u" 12 "_s, 12.0},
        {u"0.5"_s, 0.5},
        {u".5"_s, 0.5},
        {u"3."_s, 3.0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(transferAmount(c.text), c.amount) << c.text.left(20).toStdString();
}

TEST(AccountHero, TitleUsageAndFill)
{
    // The prefix is added only where the name lacks it in any letter case; a blank name gives no
    // title at all.
    EXPECT_EQ(planTitle(u"Pro"_s), u"tovra: Pro"_s);
    EXPECT_EQ(planTitle(u" tovra Pro "_s), u"tovra Pro"_s);
    EXPECT_EQ(planTitle(u"TOVRA pro"_s), u"TOVRA pro"_s);
    EXPECT_EQ(planTitle(u"  "_s), std::nullopt);
    EXPECT_EQ(planTitle(std::nullopt), std::nullopt);

    EXPECT_EQ(usageFillWidth(0, 300), 0);
    // 0.001 of 300 is 0.3, raised to the minimum of 8 so slight use stays visible, while exactly
    // zero use draws nothing.
    EXPECT_EQ(usageFillWidth(0.001, 300), 8);
    EXPECT_EQ(usageFillWidth(0.5, 300), 150);
    EXPECT_EQ(usageFillWidth(1, 300), 300);
    EXPECT_FALSE(usageWarning(0.89));
    EXPECT_TRUE(usageWarning(0.9));

    GatewayAccount account;
    account.upload = 40;
    account.download = 80;
    account.transferEnable = 100;
    // 40 + 80 is 120 used out of 100, so remaining stops at 0 and the ratio at 1. A total of 0
    // below must give ratio 0, not a division by zero.
    const AccountUsage over = accountUsage(account);
    EXPECT_EQ(over.remaining, 0);
    EXPECT_EQ(over.ratio, 1);
    account.transferEnable = 0;
    EXPECT_EQ(accountUsage(account).ratio, 0);
    EXPECT_EQ(accountUsage(std::nullopt).total, 0);
}

TEST(Orders, CountsAndTitle)
{
    QList<GatewayOrder> orders;
    // Status 1 falls in none of the three named counts, so 2 + 1 + 1 makes four while all is five.
    for (const char* status : {"0", "0", "3", "2", "1"}) {
        GatewayOrder order;
        order.status = QString::fromLatin1(status);
        orders.append(order);
    }
    const OrderCounts counts = orderCounts(orders);
    EXPECT_EQ(counts.all, 5);
    EXPECT_EQ(counts.pending, 2);
    EXPECT_EQ(counts.completed, 1);
    EXPECT_EQ(counts.cancelled, 1);
    int pending = 0;
    for (const GatewayOrder& order : orders)
        pending += isPendingOrder(order) ? 1 : 0;
    EXPECT_EQ(pending, 2);
    EXPECT_EQ(ordersSectionTitle(orders, false).simplified, u"订单列表 · 2 个待付款"_s);
    EXPECT_EQ(ordersSectionTitle(orders, false).english, u"Order List · 2 pending"_s);
    // Loading wins over the pending count, even with two pending orders in the list.
    EXPECT_EQ(ordersSectionTitle(orders, true).simplified, u"订单列表 · 加载中"_s);
    EXPECT_EQ(ordersSectionTitle({}, false).simplified, u"订单列表"_s);
    EXPECT_TRUE(ordersSectionTitle({}, false).dictionary);
    // Both pending orders stand at the front; removing them leaves three, and the title falls back
    // to the plain count.
    orders.removeFirst();
    orders.removeFirst();
    EXPECT_EQ(ordersSectionTitle(orders, false).simplified, u"订单列表 · 3 条"_s);

    GatewayTrafficRecord record;
    record.upload = 1024;
    record.download = 1024;
    EXPECT_EQ(trafficRecordUsed(record), 2048);
    // A total on the record wins over upload plus download, even when it is smaller than their
    // sum.
    record.total = 10;
    EXPECT_EQ(trafficRecordUsed(record), 10);
}

} // namespace
