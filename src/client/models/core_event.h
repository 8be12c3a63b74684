#pragma once
// An event the core pushes inside a reply with the empty id. Its data is an
// object for log, delay and request, a text for loaded and crash.
#include "common/record.h"
#include "enum/enum.h"

namespace tovra {

struct CoreEvent {
    using Self = CoreEvent;
    static constexpr std::string_view recordName = "CoreEvent";

    CoreEventType type = CoreEventType::log;
    Json data;

    bool operator==(const CoreEvent&) const = default;
    static constexpr auto fields() { return std::tuple{TOVRA_FIELD(type).required(), TOVRA_FIELD(data)}; }
};

} // namespace tovra
