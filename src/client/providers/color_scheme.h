#pragma once
// The colour scheme of the window: generated from a seed colour for a
// brightness and a scheme variant. The generation itself belongs to the theme;
// the cells hand its three inputs to one function.

#include "common/record.h"
#include "display/display_kit.h"
#include "models/brightness.h"
#include "models/setting_props.h"
#include "providers/state_container.h"

#include <functional>

namespace tovra {

struct ColorScheme {
    using Self = ColorScheme;
    static constexpr std::string_view recordName = "ColorScheme";

    qint64 seed = 0; // ARGB
    Brightness brightness = Brightness::light;
    DynamicSchemeVariant variant = DynamicSchemeVariant::content;

    bool operator==(const ColorScheme&) const = default;
    static constexpr auto fields()
    {
        return std::tuple{TOVRA_FIELD(seed), TOVRA_FIELD(brightness), TOVRA_FIELD(variant)};
    }
};

using ColorSchemeGenerator = std::function<ColorScheme(qint64 seed, Brightness, DynamicSchemeVariant)>;

// The generator in use: until the theme brings its own, the scheme is its
// inputs. Tests hand in a recording one.
const ComputedCellDef<ColorSchemeGenerator>& colorSchemeGeneratorProvider();

// The brightness the window is drawn in: the theme mode's own, or the
// platform's under "system".
Brightness themeBrightness(ThemeMode mode, Brightness platform);
// The colours the display helpers derive from, for a generated scheme: its
// seed as the primary colour on the light or dark surfaces, the dark ones
// black with `pureBlack` (a light scheme has no black form).
DisplayScheme displaySchemeOf(const ColorScheme& scheme, bool pureBlack);

} // namespace tovra
