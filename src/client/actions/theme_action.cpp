/*
 * Defers two state writes, the system brightness and the view size, to a callback after the next
 * frame. Each callback first checks that the context object still exists, because the wait can
 * outlast it.
 */
#include "actions/theme_action.h"

#include "platform/desktop/colour_source.h"
#include "platform/desktop/frame_hook.h"
#include "providers/app_state_cells.h"
#include "providers/service_cells.h"

#include <QPointer>

namespace tovra {

void ThemeAction::updateBrightness()
{
    QPointer<QObject> alive(context());
    container().read(frameHookProvider())->afterNextFrame([this, alive] {
        if (!alive)
            return;
        // Read inside the callback, so the value stored is the one current after the frame and not
        // at the call.
        const bool dark = container().read(colourSourceProvider())->isDark();
        container().set(systemBrightnessProvider(), dark ? Brightness::dark : Brightness::light);
    });
}

void ThemeAction::updateViewSize(QSizeF size)
{
    QPointer<QObject> alive(context());
    container().read(frameHookProvider())->afterNextFrame([this, alive, size] {
        if (alive)
            container().set(viewSizeProvider(), size);
    });
}

const CellDef<ThemeAction>& themeActionProvider()
{
    static const CellDef<ThemeAction> def = actionCell<ThemeAction>("themeActionProvider");
    return def;
}

} // namespace tovra
