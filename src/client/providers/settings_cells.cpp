/*
 * Splits Config into separately writable section cells and joins them again in a computed cell. A
 * write to a section marks the joined Config stale; it is rebuilt at once if something listens to
 * it, otherwise on its next read. The section definitions, the joining build and the start-up
 * overrides each list the sections by hand, so a new section has to be added in all three places.
 */
#include "providers/settings_cells.h"

namespace tovra {

namespace {

// A section cell whose own start value is the default settings' section.
template <class T>
CellDef<ValueCell<T>> section(const char* name, CellLifetime lifetime, T Config::*field)
{
    // The member pointer picks the section when the build runs. The build watches no cell, so a
    // value written later is not recomputed away by changes elsewhere.
    return CellDef<ValueCell<T>>(QString::fromLatin1(name), lifetime,
                                 [field](CellRef&) { return defaultConfig().*field; });
}

} // namespace

// The cell is named after its function through #fn, and T is deduced from the member pointer:
// davProps, an optional DAVProps, gives ValueCell<std::optional<DAVProps>>, which is what
// DavSetting stands for. An alias that does not match its Config field therefore fails to compile.
#define TOVRA_SECTION_CELL(fn, Type, field, lifetime)                                                                  \
    const CellDef<Type>& fn()                                                                                          \
    {                                                                                                                  \
        static const CellDef<Type> def = section(#fn, CellLifetime::lifetime, &Config::field);                         \
        return def;                                                                                                    \
    }

TOVRA_SECTION_CELL(appSettingProvider, AppSetting, appSettingProps, autoDispose)
TOVRA_SECTION_CELL(windowSettingProvider, WindowSetting, windowProps, kept)
TOVRA_SECTION_CELL(vpnSettingProvider, VpnSetting, vpnProps, autoDispose)
TOVRA_SECTION_CELL(networkSettingProvider, NetworkSetting, networkProps, autoDispose)
TOVRA_SECTION_CELL(themeSettingProvider, ThemeSetting, themeProps, autoDispose)
TOVRA_SECTION_CELL(currentProfileIdProvider, CurrentProfileId, currentProfileId, autoDispose)
TOVRA_SECTION_CELL(davSettingProvider, DavSetting, davProps, autoDispose)
TOVRA_SECTION_CELL(overrideDnsProvider, OverrideDns, overrideDns, autoDispose)
TOVRA_SECTION_CELL(hotKeyActionsProvider, HotKeyActions, hotKeyActions, autoDispose)
TOVRA_SECTION_CELL(proxiesStyleSettingProvider, ProxiesStyleSetting, proxiesStyleProps, autoDispose)
TOVRA_SECTION_CELL(patchClashConfigProvider, detail::PatchClashConfigCell, patchClashConfig, autoDispose)
TOVRA_SECTION_CELL(excludeSSIDsProvider, ExcludeSSIDs, excludeSSIDs, autoDispose)

#undef TOVRA_SECTION_CELL

const ComputedCellDef<Config>& configProvider()
{
    // Watching, rather than just reading, ties the sections to this cell: while it exists they
    // have a dependent and are not swept. After two separate writes with nobody listening, the
    // next read builds once; with a listener, each write outside a running flush triggers its own
    // build.
    static const ComputedCellDef<Config> def{"configProvider", CellLifetime::autoDispose, [](CellRef& ref) {
                                                 // Starts from Config's own member defaults. A field
                                                 // without a watch line below would keep that default
                                                 // and be saved so, whatever its cell holds.
                                                 Config c;
                                                 c.appSettingProps = ref.watch(appSettingProvider());
                                                 c.windowProps = ref.watch(windowSettingProvider());
                                                 c.vpnProps = ref.watch(vpnSettingProvider());
                                                 c.networkProps = ref.watch(networkSettingProvider());
                                                 c.themeProps = ref.watch(themeSettingProvider());
                                                 c.currentProfileId = ref.watch(currentProfileIdProvider());
                                                 c.davProps = ref.watch(davSettingProvider());
                                                 c.overrideDns = ref.watch(overrideDnsProvider());
                                                 c.hotKeyActions = ref.watch(hotKeyActionsProvider());
                                                 c.proxiesStyleProps = ref.watch(proxiesStyleSettingProvider());
                                                 c.patchClashConfig = ref.watch(patchClashConfigProvider());
                                                 c.excludeSSIDs = ref.watch(excludeSSIDsProvider());
                                                 return c;
                                             }};
    return def;
}

QList<CellOverride> buildConfigOverrides(const Config& config)
{
    // Each entry pairs a section's definition with the loaded value. A section left out here would
    // still compile, but its cell would start from defaultConfig() instead of the loaded settings.
    return {
        CellOverride::value(appSettingProvider(), config.appSettingProps),
        CellOverride::value(windowSettingProvider(), config.windowProps),
        CellOverride::value(vpnSettingProvider(), config.vpnProps),
        CellOverride::value(networkSettingProvider(), config.networkProps),
        CellOverride::value(themeSettingProvider(), config.themeProps),
        CellOverride::value(currentProfileIdProvider(), config.currentProfileId),
        CellOverride::value(davSettingProvider(), config.davProps),
        CellOverride::value(overrideDnsProvider(), config.overrideDns),
        // QList is shared, not copied: the loaded lists are what the cells hold.
        CellOverride::value(hotKeyActionsProvider(), config.hotKeyActions),
        CellOverride::value(proxiesStyleSettingProvider(), config.proxiesStyleProps),
        CellOverride::value(patchClashConfigProvider(), config.patchClashConfig),
        CellOverride::value(excludeSSIDsProvider(), config.excludeSSIDs),
    };
}

} // namespace tovra
