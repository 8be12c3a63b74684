// Delay, version, date, order period and order status texts.
#include "pages/tovra/account/shell_formatters.h"

#include "providers/global_state.h"
#include "views/frame_services.h"
#include "pages/brand/text_contexts.h"

#include <QDateTime>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace tovra;
using namespace tovra::pages::account;
using namespace tovra::pages::brand;
using namespace tovra::test::contexts;
using namespace Qt::StringLiterals;

namespace {

// Checks the texts and colours for delays, app versions, dates, order periods and order states,
// mostly through tables of exact results. Missing or unusable input has to give a placeholder or a
// fallback, and each table holds such rows. Date and period functions take the language as a
// context argument, so one run covers several languages. Only the version test changes global
// state, and it restores it.
constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double infinity = std::numeric_limits<double>::infinity();

TEST(DelayText, ShowsTestsTimeoutsAndDividedDelays)
{
    struct Case {
        std::optional<qint64> delay;
        double divisor;
        QString text;
    };
    // The raw delay is judged before any division: absent, 0 (whatever the divisor), then below 0
    // or from 9,999 up. Only the rest is divided and rounded: 5 / 2 = 2.5 gives 3, and 1 / 4
    // rounds to 0 but is raised to 1. A divisor must be finite and above 0, and its quotient
    // finite too, or it counts as 1.
    const Case cases[] = {
        {std::nullopt, 1, u"--"_s},
        {0, 4, u"检测中"_s},
        {0, nan, u"检测中"_s},
        {1, 4, u"1 ms"_s}, // at least 1
        {120, 1, u"120 ms"_s},
        {250, 2, u"125 ms"_s},
        {5, 2, u"3 ms"_s}, // halves away from zero
        {3, 2, u"2 ms"_s},
        {100, 0.5, u"200 ms"_s},
        {120, nan, u"120 ms"_s}, // an unusable divisor counts as 1
        {120, infinity, u"120 ms"_s},
        {120, -infinity, u"120 ms"_s},
        {120, 0, u"120 ms"_s},
        {120, -2, u"120 ms"_s},
        {9'998, 1, u"9998 ms"_s},
        {9'999, 1, u"超时"_s},
        {50'000, 1, u"超时"_s},
        {-1, 1, u"超时"_s},
        {9'998, 5e-324, u"9998 ms"_s}, // the quotient would be infinite
    };
    for (const Case& c : cases)
        EXPECT_EQ(delayText(c.delay, c.divisor), c.text) << c.delay.value_or(-999) << " / " << c.divisor;

    // A tiny divisor gives a number larger than any integer: written out.
    const QString huge = delayText(9'998, 1e-300);
    // 9,998 / 1e-300 is about 1e304, a number of 304 digits. The pattern wants plain digits, so an
    // exponent or a clamped integer would fail, and it leaves the inexact lower digits open.
    EXPECT_TRUE(QRegularExpression(u"^[1-9][0-9]{300,} ms$"_s).match(huge).hasMatch()) << huge.toStdString();
}

TEST(VisibleAppVersion, DropsTheBuildSuffixAndFallsBack)
{
    struct Case {
        QString package, builtIn, shown;
    };
    // The text is cut at the plus sign and trimmed. The built-in version steps in only when the
    // package text itself is blank: "+45" is not blank, so it gives an empty version and no
    // fallback.
    const Case cases[] = {
        {u"1.2.3"_s, u"9.9.9"_s, u"1.2.3"_s},       {u"1.2.3+45"_s, u"9.9.9"_s, u"1.2.3"_s},
        {u" 1.2.3 +45 "_s, u"9.9.9"_s, u"1.2.3"_s}, {u""_s, u"2.0.0+build.7"_s, u"2.0.0"_s},
        {u"   "_s, u"2.0.0"_s, u"2.0.0"_s},         {u"+45"_s, u"9.9.9"_s, u""_s},
    };
    for (const Case& c : cases)
        EXPECT_EQ(visibleAppVersion(c.package, c.builtIn), c.shown) << c.package.toStdString();

    // The running package's version, as start-up resolves it.
    PackageInfo& info = globalState().packageInfo;
    // A copy is needed because info refers to the global record. The EXPECT below does not leave
    // the test on failure, so the old value is put back either way.
    const PackageInfo saved = info;
    info.version = u"3.1.4+77"_s;
    EXPECT_EQ(visibleAppVersion(frame::runFrame()), u"3.1.4"_s);
    info = saved;
}

TEST(DateTexts, LocalDatesInTheLocalesForm)
{
    // Both times are local and lie a second from midnight, one at each end of the day. Formatting
    // in UTC would move one of them to a neighbouring date in zones west or east of it.
    const qint64 march = QDateTime(QDate(2026, 3, 5), QTime(23, 59, 59)).toSecsSinceEpoch();
    const qint64 december = QDateTime(QDate(2025, 12, 31), QTime(0, 0, 1)).toSecsSinceEpoch();
    struct Case {
        std::optional<qint64> seconds;
        QString english, chinese, plain;
    };
    // A second count of 0 or less is treated as no date, not as a day in or before 1970.
    const Case cases[] = {
        {march, u"Mar 5, 2026"_s, u"2026 年 03 月 05 日"_s, u"2026-03-05"_s},
        {december, u"Dec 31, 2025"_s, u"2025 年 12 月 31 日"_s, u"2025-12-31"_s},
        {std::nullopt, u"--"_s, u"--"_s, u"--"_s},
        {0, u"--"_s, u"--"_s, u"--"_s},
        {-86'400, u"--"_s, u"--"_s, u"--"_s},
        {std::numeric_limits<qint64>::max(), u"--"_s, u"--"_s, u"--"_s}, // no calendar date
    };
    for (const Case& c : cases) {
        // Used only in the failure messages; the functions get the optional itself.
        const qint64 s = c.seconds.value_or(-1);
        EXPECT_EQ(localizedLongDate(english, c.seconds), c.english) << s;
        EXPECT_EQ(localizedLongDate(simplified, c.seconds), c.chinese) << s;
        // Traditional Chinese shares the expected text of Simplified, as the long date has the
        // same form in both.
        EXPECT_EQ(localizedLongDate(traditional, c.seconds), c.chinese) << s;
        EXPECT_EQ(date(c.seconds), c.plain) << s;
    }
}

TEST(OrderTexts, PeriodThroughTheDictionary)
{
    struct Case {
        TextContext context;
        std::optional<QString> key;
        QString text;
    };
    // An empty key counts as missing and gives "--", while an unknown one is shown unchanged.
    const Case cases[] = {
        {simplified, u"month_price"_s, u"月付"_s},
        {english, u"month_price"_s, u"Monthly"_s},
        {english, u"reset_price"_s, u"Traffic Reset"_s},
        {traditional, u"two_year_price"_s, u"兩年"_s},
        {english, u"weekly_price"_s, u"weekly_price"_s}, // unknown keys as they are
        {english, u""_s, u"--"_s},
        {english, std::nullopt, u"--"_s},
    };
    for (const Case& c : cases)
        EXPECT_EQ(orderPeriodText(c.context, c.key), c.text) << c.key.value_or(u"<none>"_s).toStdString();
}

TEST(OrderTexts, StatusTextAndColour)
{
    struct Case {
        std::optional<QString> status;
        QString text;
        QColor color;
    };
    const QColor amber(u"#E6A23C"_s), red(u"#E5484D"_s), green(u"#1FC59A"_s), brand(u"#17C48B"_s);
    // The status is compared as exact text, so " 0" with its blank is not "0". An unknown status
    // is shown as it came, an empty or absent one as 未知, all in the brand colour.
    const Case cases[] = {
        {u"0"_s, u"待支付"_s, amber},     {u"1"_s, u"开通中"_s, amber},          {u"2"_s, u"已取消"_s, red},
        {u"3"_s, u"已完成"_s, green},     {u"4"_s, u"已折抵"_s, green},          {u"7"_s, u"7"_s, brand},
        {u" 0"_s, u" 0"_s, brand},        {u"refunded"_s, u"refunded"_s, brand}, {u""_s, u"未知"_s, brand},
        {std::nullopt, u"未知"_s, brand},
    };
    for (const Case& c : cases) {
        const std::string name = c.status.value_or(u"<none>"_s).toStdString();
        EXPECT_EQ(orderStatusText(c.status), c.text) << name;
        EXPECT_EQ(orderStatusColor(c.status), c.color) << name;
        EXPECT_EQ(orderStatusColor(c.status).alpha(), 255) << name;
    }
}

} // namespace
