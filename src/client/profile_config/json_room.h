#pragma once
// Growing an insertion-ordered JSON object copies its entries, values and
// all, instead of moving them (an entry's key is const). A configuration map
// holds thousands of proxies and rules, so make room first.
#include "common/json.h"

namespace tovra {

// Room for `extra` more keys without growing; the values are moved, only the
// keys are copied. Does nothing when there is room already.
inline void makeRoom(Json& map, std::size_t extra)
{
    auto& entries = map.get_ref<Json::object_t&>();
    if (entries.capacity() >= entries.size() + extra)
        return;
    Json::object_t roomy;
    roomy.reserve(entries.size() + extra);
    for (auto& [key, value] : entries)
        roomy.emplace_back(key, std::move(value));
    entries.swap(roomy);
}

} // namespace tovra
