#include "pages/tovra/brand/tovra_announcement_gate.h"
#include "pages/tovra/brand/tovra_money.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace tovra::pages::brand;

using namespace Qt::StringLiterals;

namespace tovra {
namespace {

TEST(TovraMoney, CentsAndYuan)
{
    const std::optional<double> none;
    struct Case {
        std::optional<double> amount;
        QString cents;
        QString yuan;
    } cases[] = {
        {1990, u"¥19.9"_s, u"¥1990"_s},
        {2000, u"¥20"_s, u"¥2000"_s},
        {1, u"¥0.01"_s, u"¥1"_s},
        {12.5, u"¥0.13"_s, u"¥12.5"_s}, // 0.125 yuan: an exact tie, rounded up
        {none, u"--"_s, u"--"_s},
        // The stored double of 12.345 lies just above it, that of 1.005 just
        // below: rounding reads the exact value, not the decimal text.
        {12.345, u"¥0.12"_s, u"¥12.35"_s},
        {1.005, u"¥0.01"_s, u"¥1"_s},
        {0.125, u"¥0"_s, u"¥0.13"_s},
        {0.625, u"¥0.01"_s, u"¥0.63"_s}, // printf gives 0.62 here
        {0.375, u"¥0"_s, u"¥0.38"_s},
        {0, u"¥0"_s, u"¥0"_s},
        {-1.5, u"¥-0.01"_s, u"¥-1.5"_s}, // the double of -0.015 lies just short of its tie
        {-0.125, u"¥-0"_s, u"¥-0.13"_s}, // the sign, then the rounded magnitude
        {-0.001, u"¥-0"_s, u"¥-0"_s},    // as toFixed: "-0.00"
        {-0.0, u"¥0"_s, u"¥0"_s},
        {12.5, u"¥0.13"_s, u"¥12.5"_s},
        {100, u"¥1"_s, u"¥100"_s},
        {10000, u"¥100"_s, u"¥10000"_s},
        {5, u"¥0.05"_s, u"¥5"_s},
        {1234567.891, u"¥12345.68"_s, u"¥1234567.89"_s},
        {9007199254740993.0, u"¥90071992547409.92"_s, u"¥9007199254740992"_s},
        // From 1e21 on, toFixed writes the number's own text, and the
        // trailing-zero step then takes the exponent's zeros as it would.
        {1e21, u"¥10000000000000000000"_s, u"¥1e+21"_s},
        {1e23, u"¥999999999999999868928"_s, u"¥1e+23"_s}, // 1e23 / 100 lies below 1e21
        {1e30, u"¥1e+28"_s, u"¥1e+3"_s},
        {std::numeric_limits<double>::infinity(), u"¥Infinity"_s, u"¥Infinity"_s},
        {-std::numeric_limits<double>::infinity(), u"¥-Infinity"_s, u"¥-Infinity"_s},
        {std::nan(""), u"¥NaN"_s, u"¥NaN"_s},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.amount ? std::to_string(*c.amount) : "none");
        EXPECT_EQ(tovraMoneyFromCents(c.amount), c.cents);
        EXPECT_EQ(tovraMoneyFromYuan(c.amount), c.yuan);
    }
    // Every odd multiple of 1/8 below 100 is a tie and goes up in magnitude.
    for (int eighths = 1; eighths < 800; eighths += 2) {
        const double amount = eighths / 8.0;
        const long long hundredths = (25LL * eighths + 1) / 2;
        QString expected = u"%1.%2"_s.arg(hundredths / 100).arg(hundredths % 100, 2, 10, QLatin1Char('0'));
        while (expected.endsWith(u'0'))
            expected.chop(1);
        if (expected.endsWith(u'.'))
            expected.chop(1);
        EXPECT_EQ(formatYuan(amount), u"¥"_s + expected) << amount;
        EXPECT_EQ(formatYuan(-amount), u"¥-"_s + expected) << -amount;
    }
}

TEST(TovraStartupAnnouncementGate, OneDisplayPerRun)
{
    TovraStartupAnnouncementGate gate;
    EXPECT_TRUE(gate.schedule());
    EXPECT_FALSE(gate.schedule()); // the check is already queued
    gate.completeSchedule();
    EXPECT_TRUE(gate.schedule());
    gate.completeSchedule();
    EXPECT_TRUE(gate.consume());
    EXPECT_FALSE(gate.consume());
    EXPECT_FALSE(gate.schedule());
    gate.completeSchedule();
    EXPECT_FALSE(gate.schedule());
    EXPECT_FALSE(gate.consume());

    // Consuming while a check is queued clears it, and still ends the run's
    // displays.
    TovraStartupAnnouncementGate queued;
    EXPECT_TRUE(queued.schedule());
    EXPECT_TRUE(queued.consume());
    EXPECT_FALSE(queued.schedule());
}

} // namespace
} // namespace tovra
