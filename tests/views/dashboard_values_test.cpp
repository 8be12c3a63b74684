// What the dashboard cards compute: flags of country codes, the speed chart's
// series, the traffic figures as shown, the legend's room, the TUN switch of
// the overrides and the card each dashboard item holds.
#include "common/num_ext.h"
#include "views/dashboard/card_values.h"
#include "views/dashboard/tun_switch.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace tovra;
using namespace Qt::StringLiterals;

TEST(DashboardValuesTest, CountryCodesOfTwoLettersBecomeFlags)
{
    // The two regional indicator symbols for C and N. The count 2 is in code points; the string
    // itself holds four UTF-16 units, as each symbol needs a surrogate pair.
    const QString china = QString::fromUcs4(U"\U0001F1E8\U0001F1F3", 2);
    struct Case {
        QString code;
        QString shown;
    };
    // Two letters map to symbols one by one, without regard to case, so "AA" gives a pair as well.
    // One or three letters are upper-cased and stay text.
    const QList<Case> cases = {
        {u"CN"_s, china},       {u"cn"_s, china},
        {u"cN"_s, china},       {u"AA"_s, QString::fromUcs4(U"\U0001F1E6\U0001F1E6", 2)},
        {u"u"_s, u"U"_s},       {u"usa"_s, u"USA"_s},
        {QString(), QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code.toStdString());
        EXPECT_EQ(countryCodeToEmoji(c.code), c.shown);
    }
}

TEST(DashboardValuesTest, TheSpeedChartStartsWithTwoSeedsAndFollowsTheSamplesOldestFirst)
{
    // Room for three samples, while four are added below, so that the oldest must fall out.
    FixedList<Traffic> samples(3);
    EXPECT_EQ(speedChartPoints(samples), (QList<QPointF>{{0, 0}, {1, 0}}));
    // With no samples the newest is a default Traffic, so the speed text can be built without a
    // check for an empty list.
    EXPECT_EQ(newestTraffic(samples), Traffic{});
    EXPECT_EQ(newestTraffic(samples).speedText(), u"\u2191 0B/s   \u2193 0B/s"_s);

    // {1, 2} is dropped by the bound. The other three sum to 30, 300 and 3072 and follow the seeds
    // at 2, 3 and 4; the seeds stay in place however many samples come and go.
    for (const Traffic& t : {Traffic{1, 2}, Traffic{10, 20}, Traffic{100, 200}, Traffic{1024, 2048}})
        samples.add(t);
    // The bound dropped the oldest sample; indices count from the oldest kept.
    EXPECT_EQ(speedChartPoints(samples), (QList<QPointF>{{0, 0}, {1, 0}, {2, 30}, {3, 300}, {4, 3072}}));
    EXPECT_EQ(newestTraffic(samples).speedText(), u"\u2191 1KB/s   \u2193 2KB/s"_s);
}

TEST(DashboardValuesTest, TrafficFiguresAreShownInTheLargestFittingUnit)
{
    struct Case {
        double bytes;
        QString value;
        QString unit;
    };
    // 1023 and 1024 mark the step between units. 3.25 GB is shown as 3.3, so one decimal is kept
    // and the half goes up, while a whole value such as 1 drops its decimal.
    const QList<Case> cases = {
        {0, u"0"_s, u"B"_s},
        {1023, u"1023"_s, u"B"_s},
        {1024, u"1"_s, u"KB"_s},
        {1536, u"1.5"_s, u"KB"_s},
        {1024.0 * 1024 * 1024 * 3.25, u"3.3"_s, u"GB"_s},
        // Beyond TB the value keeps growing in TB.
        {1024.0 * 1024 * 1024 * 1024 * 2048, u"2048"_s, u"TB"_s},
        // A negative figure (a counter reset mid-sample) is not divided.
        {-5000, u"-5000"_s, u"B"_s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        EXPECT_EQ(traffic(c.bytes), (TrafficShow{c.value, c.unit}));
    }
}

TEST(DashboardValuesTest, TheUsageLegendNeedsItsWidestTextPlusTheSwatch)
{
    // The swatch takes 24 beside the text: 60 + 24 = 84 just fits, and 83.9 does not. The limit
    // itself counts as fitting.
    EXPECT_TRUE(usageLegendFits(60, 84));
    EXPECT_FALSE(usageLegendFits(60, 83.9));
    EXPECT_FALSE(usageLegendFits(0, 0));
    // A comparison with NaN is false, so the check has to be phrased as "room is enough"; phrased
    // as "room is too small" and negated, an unmeasured width would count as fitting.
    EXPECT_FALSE(usageLegendFits(std::nan(""), 500));
    EXPECT_FALSE(usageLegendFits(10, std::nan("")));
}

TEST(DashboardValuesTest, TheTunSwitchChangesOnlyTheTunEnableOfTheOverrides)
{
    PatchClashConfig config;
    // These fields are set away from a plain config so that one lost or reset while switching TUN
    // shows up in the full comparisons below.
    config.mode = Mode::global;
    config.mixedPort = 7899;
    config.tun.stack = TunStack::gvisor;
    config.tun.device = u"utun9"_s;
    EXPECT_FALSE(selectTunEnabled(config));

    // withTunEnabled(true) gives a function, which returns a changed copy. The original must keep
    // its value, since it is compared again after switching back.
    const PatchClashConfig on = withTunEnabled(true)(config);
    EXPECT_TRUE(selectTunEnabled(on));
    PatchClashConfig expected = config;
    expected.tun.enable = true;
    EXPECT_EQ(on, expected);
    EXPECT_EQ(withTunEnabled(false)(on), config);
    // Switching on what is already on changes nothing, so applying the update twice is harmless.
    EXPECT_EQ(withTunEnabled(true)(on), on);
}

TEST(DashboardValuesTest, EveryDashboardItemHoldsItsCard)
{
    struct Case {
        DashboardWidget widget;
        DashboardCard card;
    };
    // The number is the card's height in rows.
    const QList<Case> cases = {
        {DashboardWidget::networkSpeed, {u"NetworkSpeed"_s, 2}},
        {DashboardWidget::outboundModeV2, {u"OutboundModeV2"_s, 1}},
        {DashboardWidget::outboundMode, {u"OutboundMode"_s, 2}},
        {DashboardWidget::trafficUsage, {u"TrafficUsage"_s, 2}},
        {DashboardWidget::networkDetection, {u"NetworkDetection"_s, 1}},
        {DashboardWidget::tunButton, {u"TUNButton"_s, 1}},
        {DashboardWidget::vpnButton, {u"VpnButton"_s, 1}},
        {DashboardWidget::systemProxyButton, {u"SystemProxyButton"_s, 1}},
        {DashboardWidget::intranetIp, {u"IntranetIP"_s, 1}},
        {DashboardWidget::memoryInfo, {u"MemoryInfo"_s, 1}},
    };
    // Ties the table to the enum: a dashboard item added without a line here fails at this point
    // instead of going unchecked.
    ASSERT_EQ(cases.size(), qsizetype(enumValues<DashboardWidget>().size()));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.card.view.toStdString());
        EXPECT_EQ(dashboardCard(c.widget), c.card);
    }
}
