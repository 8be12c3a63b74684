#pragma once
// How a modal message is shown: its title, the texts of its two buttons and
// whether a tap beside it or a cancel closes it.
#include <QString>

#include <optional>

namespace tovra {

struct MessageOptions {
    std::optional<QString> title;
    std::optional<QString> confirmText;
    std::optional<QString> cancelText;
    bool cancelable = true;
    bool dismissible = true;
    bool useRootNavigator = false;
};

} // namespace tovra
