/*
 * One handler turns a traffic history into the speed text and the chart points, then announces
 * both with a single signal.
 */
#include "views/dashboard/network_speed_model.h"

#include "providers/app_state_cells.h"
#include "views/dashboard/card_values.h"

namespace tovra {

NetworkSpeedModel::NetworkSpeedModel(QObject* parent) : CardModel(parent)
{
    const auto show = [this](const FixedList<Traffic>& samples) {
        speedText_ = newestTraffic(samples).speedText();
        QVariantList points;
        for (const QPointF& point : speedChartPoints(samples))
            points.append(point);
        points_ = points;
        Q_EMIT changed();
    };
    // The empty history gives the card its starting text and series.
    show(FixedList<Traffic>(0));
    mirror(trafficsProvider(), show);
}

} // namespace tovra
