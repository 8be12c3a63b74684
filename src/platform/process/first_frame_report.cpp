/*
 * Writes the time from process start to the first reported frame into a file named by the
 * environment. processStartTicks() picks the start time out of the stat line,
 * millisSinceProcessStart() subtracts it from the boot clock, and reportFirstFrame() lets one call
 * in the process do the writing.
 */
#include "platform/process/first_frame_report.h"

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QSaveFile>
#include <QtDebug>

#include <atomic>
#include <cstdio>
#include <ctime>
#include <limits>

#include <unistd.h>

namespace tovra::platform {

namespace {

// A stat line is a few hundred bytes; the name field is at most 64.
constexpr qint64 maxStatLine = 4096;
// Fields after the name: the state is field 3, the start time field 22.
constexpr qsizetype startTimeAfterName = 22 - 3;

std::optional<long long> decimal(QByteArrayView text)
{
    if (text.isEmpty())
        return std::nullopt;
    long long value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        const int digit = c - '0';
        // Tested before multiplying, so the next step cannot overflow: with a maximum of 127 and
        // digit 8, value may be at most 11, as 118 fits and 128 does not.
        if (value > (std::numeric_limits<long long>::max() - digit) / 10)
            return std::nullopt;
        value = value * 10 + digit;
    }
    return value;
}

} // namespace

std::optional<long long> processStartTicks(QByteArrayView statLine)
{
    const qsizetype close = statLine.lastIndexOf(')');
    if (close < 0)
        return std::nullopt;
    QByteArrayView rest = statLine.sliced(close + 1);
    if (!rest.startsWith(' '))
        return std::nullopt;
    qsizetype index = 0;
    while (!rest.isEmpty()) {
        // On each pass rest begins with the space before a field: index 0 is the state, field 3,
        // and index 19 the start time, field 22.
        rest = rest.sliced(1);
        const qsizetype end = rest.indexOf(' ');
        const QByteArrayView field = end < 0 ? rest : rest.first(end);
        if (index == startTimeAfterName)
            return decimal(field.endsWith('\n') ? field.chopped(1) : field);
        if (end < 0)
            break;
        rest = rest.sliced(end);
        ++index;
    }
    return std::nullopt;
}

std::optional<double> millisSinceProcessStart()
{
    QFile stat(QStringLiteral("/proc/self/stat"));
    if (!stat.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray line = stat.read(maxStatLine);
    const std::optional<long long> ticks = processStartTicks(line);
    const long perSecond = ::sysconf(_SC_CLK_TCK);
    timespec now{};
    if (!ticks || perSecond <= 0 || ::clock_gettime(CLOCK_BOOTTIME, &now) != 0)
        return std::nullopt;
    const double nowMs = double(now.tv_sec) * 1000.0 + double(now.tv_nsec) / 1e6;
    // With 100 ticks a second, 250 ticks are 2500 ms; at 2600 ms since boot the result is 100.
    return nowMs - double(*ticks) * 1000.0 / double(perSecond);
}

void reportFirstFrame()
{
    static std::atomic_bool reported{false};
    // The exchange makes one caller the first even when two threads arrive together. The flag is
    // set before the variable is looked at, so later calls cost only this test.
    if (reported.exchange(true))
        return;
    const QString path = qEnvironmentVariable("TOVRA_FIRST_FRAME_REPORT");
    if (path.isEmpty())
        return;
    const std::optional<double> ms = millisSinceProcessStart();
    if (!ms) {
        qWarning("first frame: the process's start time cannot be read");
        return;
    }
    // Written whole or not at all, so a reader that polls for the file never
    // sees half a number.
    QSaveFile file(path);
    char text[32];
    const int length = std::snprintf(text, sizeof text, "%.1f\n", *ms);
    if (!file.open(QIODevice::WriteOnly) || file.write(text, length) != length || !file.commit())
        qWarning().noquote() << "first frame: cannot write" << path << file.errorString();
}

} // namespace tovra::platform
