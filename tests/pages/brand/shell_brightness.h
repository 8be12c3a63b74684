// Switches the application theme between light and dark for a test, and
// puts back the theme it found when it ends.
#pragma once

#include "display/display_kit.h"
#include "providers/global_state.h"

#include <QColor>

namespace tovra::test {

class ShellBrightness {
public:
    ShellBrightness() = default;
    ShellBrightness(const ShellBrightness&) = delete;
    ShellBrightness& operator=(const ShellBrightness&) = delete;
    ~ShellBrightness() { globalState().buildTheme(before_, globalState().theme().textScale()); }

    static void set(bool dark)
    {
        DisplayScheme scheme = globalState().theme().scheme();
        scheme.dark = dark;
        scheme.surface = dark ? QColor(0x12, 0x13, 0x18) : QColor(Qt::white);
        globalState().buildTheme(scheme, globalState().theme().textScale());
    }

private:
    DisplayScheme before_ = globalState().theme().scheme();
};

} // namespace tovra::test
