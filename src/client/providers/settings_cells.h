#pragma once
// The persisted settings (Config), one cell per section, so that whoever
// depends on one section is not disturbed by changes to another; configProvider
// assembles them back into one Config, the value that is saved.
//
// Every section cell but windowSettingProvider is dropped when nothing
// watches it; start-up overrides all twelve (buildConfigOverrides), so a
// dropped cell starts again from the loaded Config's section, not from its
// last value.

#include "models/config.h"
#include "providers/state_container.h"

#include <QList>

namespace tovra {

using AppSetting = ValueCell<AppSettingProps>;
using WindowSetting = ValueCell<WindowProps>;
using VpnSetting = ValueCell<VpnProps>;
using NetworkSetting = ValueCell<NetworkProps>;
using ThemeSetting = ValueCell<ThemeProps>;
using CurrentProfileId = ValueCell<std::optional<qint64>>;
using DavSetting = ValueCell<std::optional<DAVProps>>;
using OverrideDns = ValueCell<bool>;
using HotKeyActions = ValueCell<QList<HotKeyAction>>;
using ProxiesStyleSetting = ValueCell<ProxiesStyleProps>;
using ExcludeSSIDs = ValueCell<QList<QString>>;
namespace detail {
using PatchClashConfigCell = ValueCell<PatchClashConfig>;
}

const CellDef<AppSetting>& appSettingProvider();
const CellDef<WindowSetting>& windowSettingProvider();
const CellDef<VpnSetting>& vpnSettingProvider();
const CellDef<NetworkSetting>& networkSettingProvider();
const CellDef<ThemeSetting>& themeSettingProvider();
const CellDef<CurrentProfileId>& currentProfileIdProvider();
const CellDef<DavSetting>& davSettingProvider();
const CellDef<OverrideDns>& overrideDnsProvider();
const CellDef<HotKeyActions>& hotKeyActionsProvider();
const CellDef<ProxiesStyleSetting>& proxiesStyleSettingProvider();
const CellDef<detail::PatchClashConfigCell>& patchClashConfigProvider();
const CellDef<ExcludeSSIDs>& excludeSSIDsProvider();

// The twelve sections assembled; dropped when unwatched.
const ComputedCellDef<Config>& configProvider();

// One override per section cell, in the order of the cells above, each
// starting the cell from that section of `config`.
QList<CellOverride> buildConfigOverrides(const Config& config);

} // namespace tovra
