#include "actions/common_action.h"

#include "providers/settings_cells.h"

namespace tovra {

namespace {
Mode nextMode(Mode mode)
{
    switch (mode) {
    case Mode::rule:
        return Mode::global;
    case Mode::global:
        return Mode::direct;
    case Mode::direct:
        break;
    }
    return Mode::rule;
}
} // namespace

void CommonAction::updateMode()
{
    container().update(patchClashConfigProvider(), [](PatchClashConfig config) {
        config.mode = nextMode(config.mode);
        return config;
    });
}

const CellDef<CommonAction>& commonActionProvider()
{
    static const CellDef<CommonAction> def = actionCell<CommonAction>("commonActionProvider");
    return def;
}

} // namespace tovra
