#pragma once
// What the dashboard cards compute from the state they show: the flag of a
// country code, the points of the speed chart, whether the usage legend fits,
// and which card view each dashboard item holds.
#include "common/fixed_list.h"
#include "enum/enum.h"
#include "models/traffic.h"

#include <QList>
#include <QPointF>
#include <QString>

namespace tovra {

// The code upper-cased; a code of exactly two characters becomes the two
// regional indicators that draw its flag ("cn" and "CN" give the same flag),
// any other length is returned as it is (upper-cased).
QString countryCodeToEmoji(const QString& code);

// The speed chart's series: the two seed points (0, 0) and (1, 0), then the
// point (i + 2, up + down) for the sample at index i, oldest first.
QList<QPointF> speedChartPoints(const FixedList<Traffic>& samples);

// The newest sample, or a zero sample when there is none.
Traffic newestTraffic(const FixedList<Traffic>& samples);

// The usage legend shows only when its widest text plus 24 (the swatch and
// its gap) fits the space beside the chart.
bool usageLegendFits(double widestText, double space);

// The card a dashboard item holds: its QML view's name and its height in
// grid rows.
struct DashboardCard {
    QString view;
    int rows = 1;
    bool operator==(const DashboardCard&) const = default;
};
DashboardCard dashboardCard(DashboardWidget widget);

} // namespace tovra
