// What the home card, the picker's rows and the notices show, as tables: the
// delay pill's text and tone, the chain switch, and the notices' texts.
#include "pages/tovra/home/chain_switch.h"
#include "pages/tovra/home/delay_pill.h"
#include "pages/tovra/home/home_notice_texts.h"
#include "pages/tovra/account/shell_formatters.h"

#include "pages/common/core_groups.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace tovra;
using namespace tovra::pages::home;
using namespace tovra::test;
using namespace Qt::StringLiterals;

namespace {

// The fixed current time in seconds that the notice functions are given, so that no result depends
// on the day the test runs.
constexpr qint64 cardNow = 1'750'000'000;

TEST(DelayPill, TextAndToneByDelayAndMultiplier)
{
    // NaN compares false with every number, so it can slip past a guard that stops 0 and -1. All
    // three multipliers must leave the delay undivided.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Each row holds the input and both expected outputs. The tone follows the divided delay: 500
    // at multiplier 2 becomes 250, below the limit of 300, and so turns good. A delay of 1 at
    // multiplier 4 would be 0.25 but shows as 1 ms, as 0 already means a test is running.
    struct Case {
        double multiplier;
        std::optional<qint64> delay;
        QString text;
        DelayTone tone;
    } cases[] = {
        {1, 299, u"299 ms"_s, DelayTone::good},
        {1, 300, u"300 ms"_s, DelayTone::neutral},
        {1, 9998, u"9998 ms"_s, DelayTone::neutral},
        {1, 9999, u"超时"_s, DelayTone::timeout},
        {1, -1, u"超时"_s, DelayTone::timeout},
        {1, 0, u"检测中"_s, DelayTone::testing},
        {1, std::nullopt, u"--"_s, DelayTone::neutral},
        {2, 500, u"250 ms"_s, DelayTone::good},
        {4, 1, u"1 ms"_s, DelayTone::good},
        {0, 500, u"500 ms"_s, DelayTone::neutral},
        {-1, 500, u"500 ms"_s, DelayTone::neutral},
        {nan, 500, u"500 ms"_s, DelayTone::neutral},
    };
    for (const auto& c : cases) {
        // The tone is read from the finished text, not from the number, so a change in the wording
        // or the unit of delayText has to be matched in delayPillTone. The -99 only marks a
        // missing delay in a failure message.
        const QString text = pages::account::delayText(c.delay, c.multiplier);
        EXPECT_EQ(text, c.text) << c.multiplier << " " << c.delay.value_or(-99);
        EXPECT_EQ(delayPillTone(text), c.tone) << text.toStdString();
    }
    // A text whose number part is no number counts as 999.
    EXPECT_EQ(delayPillTone(u"abc ms"_s), DelayTone::neutral);
    EXPECT_EQ(delayToneName(DelayTone::good), u"good"_s);
}

// Builds the settings as they are saved before a switch or a choice. Without an exit, server and
// port keep their defaults, which chainSwitch treats as not configured.
TovraChainSettings chain(bool enabled, std::optional<QString> entry, bool exit)
{
    TovraChainSettings c;
    c.enabled = enabled;
    c.entry = std::move(entry);
    if (exit) {
        c.server = u"exit.example"_s;
        c.port = 1080;
    }
    return c;
}

TEST(ChainSwitch, TheEntryAndWhetherTheSettingsOpen)
{
    // The chain field holds the settings before the tap and enabled the state asked for. A saved
    // entry wins even when it is not among the proxies (n9), a blank one counts as none, and then
    // the selection and the first node follow in that order. The settings open when switching on
    // lacks an entry or an exit, not when switching off.
    struct Case {
        const char* name;
        TovraChainSettings chain;
        bool enabled;
        std::optional<QString> selection;
        QStringList proxies;
        std::optional<QString> entry;
        bool opens;
    } cases[] = {
        {"on, no entry: the selection",
         chain(false, std::nullopt, true),
         true,
         u"n2"_s,
         {u"n1"_s, u"n2"_s},
         u"n2"_s,
         false},
        {"on, no entry, no selection: the first node",
         chain(false, u" "_s, true),
         true,
         std::nullopt,
         {u"n1"_s},
         u"n1"_s,
         false},
        {"on, nothing at all", chain(false, std::nullopt, true), true, std::nullopt, {}, std::nullopt, true},
        {"on, saved entry wins", chain(false, u"n9"_s, true), true, u"n2"_s, {u"n1"_s}, u"n9"_s, false},
        {"on, no exit: the settings open", chain(false, std::nullopt, false), true, u"n1"_s, {u"n1"_s}, u"n1"_s, true},
        {"off keeps the entry", chain(true, u"n9"_s, true), false, u"n2"_s, {u"n1"_s}, u"n9"_s, false},
        {"off without an entry sets none",
         chain(true, std::nullopt, false),
         false,
         u"n2"_s,
         {u"n1"_s},
         std::nullopt,
         false},
    };
    for (const auto& c : cases) {
        const ChainSwitch s = chainSwitch(c.chain, c.enabled, c.selection, proxies(c.proxies));
        EXPECT_EQ(s.settings.enabled, c.enabled) << c.name;
        EXPECT_EQ(s.settings.entry, c.entry) << c.name;
        EXPECT_EQ(s.openSettings, c.opens) << c.name;
        // Switching must carry the exit over, or turning the chain off and on would lose the saved
        // server.
        EXPECT_EQ(s.settings.server, c.chain.server) << c.name;
    }
    // Choosing a node moves the entry only while the chain is on. When it is off the result is
    // empty, so there is nothing to save.
    EXPECT_EQ(chainAfterChoice(chain(true, u"n1"_s, true), u"n2"_s)->entry, u"n2"_s);
    EXPECT_FALSE(chainAfterChoice(chain(false, u"n1"_s, true), u"n2"_s));
}

TEST(HomeNotices, UsagePercentAndPrice)
{
    // Ratios are clamped to 0 to 100 and rounded: 1.3 gives 100, -0.1 gives 0, and 0.995 is 99.5
    // percent and rounds up to 100.
    struct Case {
        double ratio;
        int percent;
    } cases[] = {{0.904, 90}, {0.9, 90}, {1.3, 100}, {-0.1, 0}, {0.995, 100}, {0, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(usagePercent(c.ratio), c.percent) << c.ratio;
    // Converting NaN to an integer is undefined in C++, so it has to be caught before the
    // conversion.
    EXPECT_EQ(usagePercent(std::numeric_limits<double>::quiet_NaN()), 0);

    // Prices are kept in hundredths: 1250 reads as 12.5 and 1000 as 10, without trailing zeros. A
    // plan without a reset price and a missing plan both give an empty label.
    GatewayPlan plan;
    EXPECT_EQ(resetPriceLabel(plan), QString());
    EXPECT_EQ(resetPriceLabel(std::nullopt), QString());
    plan.resetPrice = 1250;
    EXPECT_EQ(resetPriceLabel(plan), u"¥12.5"_s);
    plan.resetPrice = 1000;
    EXPECT_EQ(resetPriceLabel(plan), u"¥10"_s);
}

TEST(HomeNotices, TheThreeNoPlanStates)
{
    // Each account sets a single field, so each state is shown to follow from that field alone.
    GatewayAccount expired;
    expired.expiredAt = cardNow - 10;
    GatewayAccount named;
    named.planName = u"季卡"_s;
    GatewayAccount blank;
    blank.planName = u"  "_s;
    struct Case {
        const char* name;
        std::optional<GatewayAccount> account;
        NoPlanState state;
        QString title;
        QString action;
    } cases[] = {
        {"expired, nothing else", expired, NoPlanState::expired, u"套餐已过期"_s, u"立即续费"_s},
        {"only a plan name", named, NoPlanState::unavailable, u"套餐暂不可用"_s, u"去购买"_s},
        {"a blank plan name", blank, NoPlanState::notBought, u"尚未购买套餐"_s, u"去购买"_s},
        {"no account", std::nullopt, NoPlanState::notBought, u"尚未购买套餐"_s, u"去购买"_s},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(noPlanState(c.account, cardNow), c.state) << c.name;
        const NoPlanTexts texts = noPlanTexts(c.account, cardNow);
        EXPECT_EQ(texts.title, c.title) << c.name;
        EXPECT_EQ(texts.action, c.action) << c.name;
    }
    // The date comes from the same formatter the message is expected to use, so this checks the
    // sentence around it and not how a date is written.
    EXPECT_EQ(noPlanTexts(expired, cardNow).message,
              u"您的套餐已于 "_s + pages::account::date(cardNow - 10) + u" 到期，续费后会自动恢复节点。"_s);
    EXPECT_EQ(noPlanTexts(std::nullopt, cardNow).message, u"购买套餐后会自动获取节点，并解锁节点选择和连接功能。"_s);
}

} // namespace
