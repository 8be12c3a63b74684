/*
 * Pure functions that turn state values into what the dashboard cards draw; they keep no state of
 * their own.
 */
#include "views/dashboard/card_values.h"

#include <cmath>

using namespace Qt::StringLiterals;

namespace tovra {

QString countryCodeToEmoji(const QString& code)
{
    const QString upper = code.toUpper();
    if (upper.size() != 2)
        return upper;
    // The regional indicator of A is U+1F1E6: each letter moves by 127397.
    constexpr char32_t shift = 127397;
    // For "cn", C is 67 and N is 78, giving 127464 (U+1F1E8) and 127475 (U+1F1F3), which fonts
    // draw as one flag.
    const char32_t flag[2] = {char32_t(upper[0].unicode()) + shift, char32_t(upper[1].unicode()) + shift};
    return QString::fromUcs4(flag, 2);
}

QList<QPointF> speedChartPoints(const FixedList<Traffic>& samples)
{
    // The seeds take x = 0 and x = 1, so three samples land at x = 2, 3 and 4, and an empty list
    // still gives a flat line.
    QList<QPointF> points{{0, 0}, {1, 0}};
    points.reserve(samples.size() + 2);
    for (qsizetype i = 0; i < samples.size(); ++i)
        points.append(QPointF(double(i + 2), samples[i].speed()));
    return points;
}

Traffic newestTraffic(const FixedList<Traffic>& samples)
{
    return samples.size() > 0 ? samples[samples.size() - 1] : Traffic{};
}

// The bound is inclusive: text 76 wide needs 100, so it fits a space of 100 but not 99.
bool usageLegendFits(double widestText, double space)
{
    // A width that is not a number never fits.
    return widestText + 24 <= space;
}

DashboardCard dashboardCard(DashboardWidget widget)
{
    switch (widget) {
    case DashboardWidget::networkSpeed:
        return {u"NetworkSpeed"_s, 2};
    case DashboardWidget::outboundModeV2:
        return {u"OutboundModeV2"_s, 1};
    case DashboardWidget::outboundMode:
        return {u"OutboundMode"_s, 2};
    case DashboardWidget::trafficUsage:
        return {u"TrafficUsage"_s, 2};
    case DashboardWidget::networkDetection:
        return {u"NetworkDetection"_s, 1};
    case DashboardWidget::tunButton:
        return {u"TUNButton"_s, 1};
    case DashboardWidget::vpnButton:
        return {u"VpnButton"_s, 1};
    case DashboardWidget::systemProxyButton:
        return {u"SystemProxyButton"_s, 1};
    case DashboardWidget::intranetIp:
        return {u"IntranetIP"_s, 1};
    case DashboardWidget::memoryInfo:
        return {u"MemoryInfo"_s, 1};
    }
    // Reached only by a value outside the cases above; it yields an empty view name and one row.
    return {};
}

} // namespace tovra
