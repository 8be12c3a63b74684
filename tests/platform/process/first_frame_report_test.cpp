/*
 * Checks how the age of the process is found and reported. processStartTicks takes the start time
 * out of a /proc stat line, and millisSinceProcessStart gives the time passed since the process
 * started. reportFirstFrame writes such a time to the file named by TOVRA_FIRST_FRAME_REPORT, on
 * its first call only.
 */
#include "platform/process/first_frame_report.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace tovra::platform;

namespace {

struct StatCase {
    const char* name;
    QByteArray line;
    std::optional<long long> ticks;
};

// Fields 3 to 21, then the start time and what follows it.
const QByteArray before = "S 1 1234 1234 0 -1 4194560 100 0 0 0 1 2 0 0 20 0 1 0 ";
// Begins with a space, as before ends with one. Joined with nothing between them they leave an
// empty field, which must not be skipped in favour of 12345678.
const QByteArray after = " 12345678 456 18446744073709551615 1 1 0 0 0 0 0 0 0 0 0 17 3 0 0 0 0 0\n";

} // namespace

TEST(FirstFrameReport, TheStartTimeIsFieldTwentyTwoCountedAfterTheName)
{
    // The name may itself contain spaces and parentheses, so it ends at the last closing one.
    // Counted from the first, the row whose name looks like fields would give 20 instead of 42.
    // The number of twenty nines does not fit a long long and gives nothing, and the binary row
    // passes its length because it contains zero bytes.
    const StatCase cases[] = {
        {"plain", "1234 (tovra) " + before + "98765" + after, 98765},
        {"a name with spaces and parentheses", "1234 (a) b (c) " + before + "98765" + after, 98765},
        {"a name that looks like fields",
         "1234 () 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20 21 22) " + before + "42" + after, 42},
        {"the start time last, with the line's end", "1 (x) " + before + "7\n", 7},
        {"no name", "1234 tovra " + before + "98765" + after, std::nullopt},
        {"no space after the name", "1234 (tovra)" + before + "98765" + after, std::nullopt},
        {"cut before the start time", "1234 (tovra) S 1 1234", std::nullopt},
        {"cut right after the name", "1234 (tovra)", std::nullopt},
        {"a sign", "1234 (tovra) " + before + "-5" + after, std::nullopt},
        {"not a number", "1234 (tovra) " + before + "12x" + after, std::nullopt},
        {"an empty field", "1234 (tovra) " + before + after, std::nullopt},
        {"too large", "1234 (tovra) " + before + "99999999999999999999" + after, std::nullopt},
        {"empty", "", std::nullopt},
        {"binary", QByteArray("\0\xff)\0 ", 5), std::nullopt},
    };
    for (const StatCase& c : cases)
        EXPECT_EQ(processStartTicks(c.line), c.ticks) << c.name;

    // This process's own line has that shape.
    QFile own(QStringLiteral("/proc/self/stat"));
    ASSERT_TRUE(own.open(QIODevice::ReadOnly));
    EXPECT_TRUE(processStartTicks(own.readAll()).has_value());
}

// The report is written once, with the time since the start at the call.
TEST(FirstFrameReport, TheFirstCallWritesTheMillisecondsSinceTheStartOnce)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("first-frame"));
    qputenv("TOVRA_FIRST_FRAME_REPORT", QFile::encodeName(path));

    // Taken just before and just after the report, these two times must enclose the written one.
    const std::optional<double> earliest = millisSinceProcessStart();
    reportFirstFrame();
    const std::optional<double> latest = millisSinceProcessStart();
    ASSERT_TRUE(earliest && latest);

    QFile report(path);
    ASSERT_TRUE(report.open(QIODevice::ReadOnly));
    const QByteArray text = report.readAll();
    report.close();
    bool ok = false;
    const double ms = text.trimmed().toDouble(&ok);
    ASSERT_TRUE(ok) << text.toStdString();
    EXPECT_TRUE(text.endsWith('\n'));
    EXPECT_GT(ms, 0);
    // Written with one decimal.
    EXPECT_LE(*earliest - 0.05, ms);
    // Rounding to one decimal moves the number by at most 0.05, hence the margin on both sides.
    EXPECT_LE(ms, *latest + 0.05);

    // Opening for writing empties the file, so "kept" is all it holds. A second report, whether it
    // replaced or appended, would show.
    ASSERT_TRUE(report.open(QIODevice::WriteOnly));
    report.write("kept\n");
    report.close();
    reportFirstFrame();
    ASSERT_TRUE(report.open(QIODevice::ReadOnly));
    EXPECT_EQ(report.readAll(), "kept\n");
    // Later tests in this process must not find the path of a directory that is about to be
    // removed.
    qunsetenv("TOVRA_FIRST_FRAME_REPORT");
}
