#pragma once
// Input of the background computation that turns the core's proxies report
// into sorted groups: the report as records, or as the JSON text of its data
// when that is not empty (read on the worker, never kept in the record's JSON
// form).
#include "common/record.h"
#include "enum/enum.h"
#include "models/delay_map.h"
#include "models/proxies_data.h"

#include <QByteArray>

namespace tovra {

struct ComputeGroupsState {
    using Self = ComputeGroupsState;
    static constexpr std::string_view recordName = "ComputeGroupsState";

    ProxiesData proxiesData;
    QByteArray proxiesText;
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
