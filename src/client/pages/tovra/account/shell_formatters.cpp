/*
 * Turns raw values into display text and colours. Missing or unusable input yields a placeholder
 * instead of an error: "--" for dates, delays and periods, "未知" for a status. Both date formats go
 * through localDateOf() and so share one validity test, while an order status takes its text and
 * its colour from the same row of statusTable. Nothing is kept between calls.
 */
#include "pages/tovra/account/shell_formatters.h"

#include "pages/tovra/account/plan_helpers.h"

#include "gateway/gateway_settings.h"
#include "views/frame_services.h"

#include <QDateTime>

#include <array>
#include <cmath>

using namespace Qt::StringLiterals;

namespace tovra::pages::account {

namespace {

// The delay a failed or timed-out test stores.
constexpr qint64 failedTestDelay = 9'999;

// The local date and time of a positive epoch second; invalid for anything
// else, including a second too far out for a calendar date.
QDateTime localDateOf(std::optional<qint64> seconds)
{
    // Zero counts as no date, so an unset field does not show as a day around 1 January 1970.
    if (!seconds || *seconds <= 0)
        return {};
    return QDateTime::fromSecsSinceEpoch(*seconds);
}

QString twoDigits(int value) { return u"%1"_s.arg(value, 2, 10, QChar(u'0')); }

// The views point at string literals, which live as long as the program, so the rows own no text.
struct StatusRow {
    QStringView code;
    QStringView text;
    QRgb color;
};

constexpr QRgb amber = 0xFFE6A23C;
constexpr QRgb red = 0xFFE5484D;
constexpr QRgb green = 0xFF1FC59A;
constexpr QRgb brand = 0xFF17C48B;

constexpr std::array<StatusRow, 5> statusTable{{
    {u"0", u"待支付", amber}, // waiting for payment
    {u"1", u"开通中", amber}, // paid, being opened
    {u"2", u"已取消", red},
    {u"3", u"已完成", green},
    {u"4", u"已折抵", green}, // credited against another order
}};

// Matches the code as exact text: "1" finds its row, "01" or " 1" does not. Null means no status
// or one outside the table. The row returned is static, so the pointer stays valid.
const StatusRow* statusRow(const std::optional<QString>& status)
{
    if (!status)
        return nullptr;
    for (const StatusRow& row : statusTable) {
        if (row.code == *status)
            return &row;
    }
    return nullptr;
}

} // namespace

QString delayText(std::optional<qint64> delay, double divisor)
{
    if (!std::isfinite(divisor) || divisor <= 0)
        divisor = 1;
    if (!delay)
        return u"--"_s;
    if (*delay == 0)
        return u"检测中"_s;
    // The limit applies to the stored delay, before dividing: with divisor 3, 9,998 shows as "3333
    // ms" but 9,999 as a timeout.
    if (*delay < 0 || *delay >= failedTestDelay)
        return u"超时"_s;
    // A delay of 250 with divisor 3 gives 83.33 and shows as "83 ms". A delay of 1 with divisor 4
    // rounds to 0 and is lifted to "1 ms" below, so a measured delay never reads as zero.
    double shown = std::round(double(*delay) / divisor);
    // A divisor close to 0 can overflow the quotient: the delay is then
    // shown undivided rather than as an infinite number.
    if (!std::isfinite(shown))
        shown = double(*delay);
    // Formatted as a double: the value can exceed every integer type.
    return QString::number(std::max(shown, 1.0), 'f', 0) + u" ms"_s;
}

QString visibleAppVersion(const QString& packageVersion, const QString& builtInVersion)
{
    // A package version of blanks alone counts as missing. "1.4.0+27" becomes "1.4.0" in the next
    // step.
    const QString version = packageVersion.trimmed().isEmpty() ? builtInVersion : packageVersion.trimmed();
    return version.section(u'+', 0, 0).trimmed();
}

QString visibleAppVersion(const PageFrame& frame)
{
    return visibleAppVersion(frame.appVersion(), defaultGatewaySettings().appVersion);
}

QString localizedLongDate(const brand::TextContext& context, std::optional<qint64> seconds)
{
    const QDateTime local = localDateOf(seconds);
    if (!local.isValid())
        return u"--"_s;
    const QDate day = local.date();
    if (context.isEnglish) {
        static constexpr std::array<QStringView, 12> months{u"Jan", u"Feb", u"Mar", u"Apr", u"May", u"Jun",
                                                            u"Jul", u"Aug", u"Sep", u"Oct", u"Nov", u"Dec"};
        // month() runs from 1 to 12 for a valid date, so the isValid() test above also keeps this
        // index inside the array.
        return months[day.month() - 1].toString() + u' ' + QString::number(day.day()) + u", "_s
               + QString::number(day.year());
    }
    return QString::number(day.year()) + u" 年 "_s + twoDigits(day.month()) + u" 月 "_s + twoDigits(day.day())
           + u" 日"_s;
}

QString date(std::optional<qint64> seconds)
{
    const QDateTime local = localDateOf(seconds);
    if (!local.isValid())
        return u"--"_s;
    const QDate day = local.date();
    return QString::number(day.year()) + u'-' + twoDigits(day.month()) + u'-' + twoDigits(day.day());
}

QString orderPeriodText(const brand::TextContext& context, const std::optional<QString>& key)
{
    if (!key || key->isEmpty())
        return u"--"_s;
    if (const std::optional<QString> label = planPeriodLabel(*key))
        return brand::lx(context, *label);
    return *key;
}

QString orderStatusText(const std::optional<QString>& status)
{
    if (const StatusRow* row = statusRow(status))
        return row->text.toString();
    // An empty status counts as none; a code outside the table, such as "7", is shown as it came.
    return status && !status->isEmpty() ? *status : u"未知"_s;
}

QColor orderStatusColor(const std::optional<QString>& status)
{
    const StatusRow* row = statusRow(status);
    return QColor::fromRgb(row ? row->color : brand);
}

} // namespace tovra::pages::account
