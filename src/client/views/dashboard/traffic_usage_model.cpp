/*
 * Splits each traffic total into a raw number for the chart and a value and unit for the text, all
 * from one reading, so they agree when changed is emitted.
 */
#include "views/dashboard/traffic_usage_model.h"

#include "common/num_ext.h"
#include "providers/app_state_cells.h"
#include "views/dashboard/card_values.h"

namespace tovra {

TrafficUsageModel::TrafficUsageModel(QObject* parent) : CardModel(parent)
{
    const auto show = [this](const Traffic& total) {
        upload_ = total.up;
        download_ = total.down;
        const TrafficShow up = traffic(total.up);
        const TrafficShow down = traffic(total.down);
        uploadValue_ = up.value;
        uploadUnit_ = up.unit;
        downloadValue_ = down.value;
        downloadUnit_ = down.unit;
        Q_EMIT changed();
    };
    // A default Traffic fills the value and unit texts, which would otherwise start empty.
    show(Traffic{});
    mirror(totalTrafficProvider(), show);
}

bool TrafficUsageModel::legendFits(double widestText, double space) const { return usageLegendFits(widestText, space); }

} // namespace tovra
