#pragma once
// Input of the background computation that turns the core's proxies report
// into sorted groups.
#include "common/record.h"
#include "enum/enum.h"
#include "models/delay_map.h"
#include "models/proxies_data.h"

namespace tovra {

struct ComputeGroupsState {
    using Self = ComputeGroupsState;
    static constexpr std::string_view recordName = "ComputeGroupsState";

    ProxiesData proxiesData;
    ProxiesSortType sortType = ProxiesSortType::none;
    DelayMap delayMap;
    OrderedMap<QString, QString> selectedMap;
    QString defaultTestUrl;

    bool operator==(const ComputeGroupsState&) const = default;
    static constexpr auto fields()
    {
        return std::tuple{TOVRA_FIELD(proxiesData), TOVRA_FIELD(sortType), TOVRA_FIELD(delayMap),
                          TOVRA_FIELD(selectedMap), TOVRA_FIELD(defaultTestUrl)};
    }
};

} // namespace tovra
