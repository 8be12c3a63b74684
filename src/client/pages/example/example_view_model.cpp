/*
 * Fills the three bindable properties from one TrayState in a single callback given to mirror(),
 * so record, mode and mode text stem from the same value.
 */
#include "pages/example/example_view_model.h"

#include "views/record_variant.h"

namespace tovra::pages::example {

ExampleViewModel::ExampleViewModel(StateContainer& state, const StateCellDef<TrayState>& trayCell, QObject* parent)
    : ViewModel(state, parent)
{
    mirror(trayCell, [this](const TrayState& tray) {
        tray_ = toVariantMap(tray);
        mode_ = toQml(tray.mode);
        modeText_ = enumQText(tray.mode);
    });
}

} // namespace tovra::pages::example
