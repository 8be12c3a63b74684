/*
 * Reads brightness and accent from the application's current palette at each call, so a changed
 * palette shows without any refresh here.
 */
#include "platform/desktop/colour_source.h"

#include <QColor>
#include <QGuiApplication>
#include <QPalette>

namespace tovra::platform {

namespace {

class QtColourSource final : public ColourSource {
public:
    bool isDark() const override
    {
        // The palette belongs to QGuiApplication; without one, as in a console program, a fixed
        // answer is given.
        if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
            return false;
        // Lightness runs from 0 to 255: a window colour of #202020 gives 32, so dark.
        return QGuiApplication::palette().color(QPalette::Window).lightness() < 128;
    }
    std::optional<quint32> accentColour() const override
    {
        if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
            return std::nullopt;
        return QGuiApplication::palette().color(QPalette::Highlight).rgba();
    }
    std::optional<quint32> palettePrimary(bool) const override { return std::nullopt; }
};

} // namespace

ColourSource& qtColourSource()
{
    static QtColourSource source;
    return source;
}

} // namespace tovra::platform
