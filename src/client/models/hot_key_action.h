#pragma once
// One global hot key: the action, the physical key (its USB HID usage code)
// and the modifiers. It is registered only with a key and a modifier.
#include "common/record.h"
#include "enum/enum.h"

#include <optional>

namespace tovra {

struct HotKeyAction {
    using Self = HotKeyAction;
    static constexpr std::string_view recordName = "HotKeyAction";

    HotAction action = HotAction::start;
    std::optional<qint64> key;
    OrderedSet<KeyboardModifier> modifiers;

    bool operator==(const HotKeyAction&) const = default;
    static constexpr auto fields()
    {
        return std::tuple{TOVRA_FIELD(action).required(), TOVRA_FIELD(key), TOVRA_FIELD(modifiers)};
    }
};

} // namespace tovra
