#pragma once
// The texts the shell and its pages show for dates, node delays, the
// application's version, and an order's period and status. Pure functions.
#include "pages/tovra/brand/shell_texts.h"

#include <QColor>
#include <QString>

#include <optional>

namespace tovra {
class PageFrame;
} // namespace tovra

namespace tovra::pages::account {

// A node delay in milliseconds as shown, the delay divided by `divisor` (a
// divisor that is not a finite number above 0 counts as 1): "--" for none,
// "检测中" for 0 (being tested), "超时" for a negative delay or 9,999 and more
// (what a failed test stores), else the rounded value, at least 1, and " ms".
QString delayText(std::optional<qint64> delay, double divisor);

// The application's version as users see it, without a build suffix after
// "+": the running package's version, or the version the gateway client sends
// when the package has none. Callers put "v" in front.
QString visibleAppVersion(const PageFrame& frame);
QString visibleAppVersion(const QString& packageVersion, const QString& builtInVersion);

// The local date of an epoch second: "Mar 5, 2026" in English, else
// "2026 年 03 月 05 日". "--" for none, 0, a negative value or a date out of
// range.
QString localizedLongDate(const brand::TextContext& context, std::optional<qint64> seconds);
// The local date as "2026-03-05"; "--" as above.
QString date(std::optional<qint64> seconds);

// An order's period key as its label through lx; another key as it is; "--"
// for none.
QString orderPeriodText(const brand::TextContext& context, const std::optional<QString>& key);

// An order's status code ("0" to "4") as its text, untranslated (callers may
// pass it through lx); another status as it is; "未知" for none.
QString orderStatusText(const std::optional<QString>& status);
// Amber while waiting (0, 1), red when cancelled (2), green when done or
// credited (3, 4), the brand colour otherwise.
QColor orderStatusColor(const std::optional<QString>& status);

} // namespace tovra::pages::account
