#pragma once
// The platform's colours: its brightness, its accent colour and, where it has
// one, the primary colour its palette gives for a brightness.

#include <QtGlobal>

#include <optional>

namespace tovra::platform {

class ColourSource {
public:
    virtual ~ColourSource() = default;
    virtual bool isDark() const = 0;
    // ARGB; none when the platform has no accent colour.
    virtual std::optional<quint32> accentColour() const = 0;
    // ARGB; none when the platform has no palette of its own.
    virtual std::optional<quint32> palettePrimary(bool dark) const = 0;
};

// Qt has no colour-scheme hint here: the palette's window colour decides the
// brightness (lightness below 128 is dark); the highlight colour stands in for
// the accent colour; there is no system palette.
ColourSource& qtColourSource();

} // namespace tovra::platform
