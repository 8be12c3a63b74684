/*
 * Follows the overrides cell for the mode's name and sends the user's choice out through the
 * set-up action. changeMode() leaves mode_ alone; after construction only the mirror handler
 * updates it.
 */
#include "views/dashboard/outbound_mode_model.h"

#include "actions/setup_action.h"
#include "views/dashboard/enum_choice.h"
#include "providers/settings_cells.h"

using namespace Qt::StringLiterals;

namespace tovra {

OutboundModeModel::OutboundModeModel(QObject* parent) : CardModel(parent), mode_(enumQText(PatchClashConfig{}.mode))
{
    mirror(patchClashConfigProvider(), [this](const PatchClashConfig& config) {
        const QString mode = enumQText(config.mode);
        // The handler receives the whole config, so a change elsewhere in it ends here without a
        // signal.
        if (mode == mode_)
            return;
        mode_ = mode;
        Q_EMIT modeChanged();
    });
}

QStringList OutboundModeModel::modes() { return enumChoices<Mode>(); }

void OutboundModeModel::changeMode(const QVariant& mode)
{
    const std::optional<Mode> chosen = enumFromChoice<Mode>(mode);
    if (!chosen)
        return;
    act(u"changeMode"_s, [m = *chosen](StateContainer& cells) { cells.notifier(setupActionProvider()).changeMode(m); });
}

} // namespace tovra
