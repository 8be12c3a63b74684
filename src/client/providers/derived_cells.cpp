/*
 * Computes read-only values from the settings, the application state and the profile list. Small
 * cells at the top pick a few fields out of a large source, and the later cells watch those, so
 * that an unrelated change of the source stops there. The later cells also build on each other:
 * the current profile gives the selected map, the map and the groups give the selected proxy, and
 * that proxy with a test URL gives the delay. Definitions are function-local statics, created on
 * first use, so they can refer to one another in any order.
 */
#include "providers/derived_cells.h"

#include "models/group_computations.h"
#include "providers/app_state_cells.h"
#include "providers/database_cells.h"
#include "providers/global_state.h"
#include "providers/settings_cells.h"

using namespace Qt::StringLiterals;

namespace tovra {

namespace {

constexpr auto autoDispose = CellLifetime::autoDispose;

// A cell of one part of another cell's value: it is computed again on every
// change of its source, but publishes (and so wakes its readers) only when
// the part changes.
template <class T, class N, class Pick>
ComputedCellDef<T> part(const char* name, const CellDef<N>& source, Pick pick)
{
    return ComputedCellDef<T>(QString::fromLatin1(name), autoDispose,
                              [source, pick](CellRef& ref) { return pick(ref.watch(source)); });
}

// Watched by currentGroupsStateProvider, so that a change of the port or the log level does not
// filter the groups again.
const ComputedCellDef<Mode>& modePart()
{
    static const auto def =
        part<Mode>("modePart", patchClashConfigProvider(), [](const PatchClashConfig& p) { return p.mode; });
    return def;
}

// Gives proxyStateProvider the port without waking it for the other core overrides.
const ComputedCellDef<qint64>& mixedPortPart()
{
    static const auto def = part<qint64>("mixedPortPart", patchClashConfigProvider(),
                                         [](const PatchClashConfig& p) { return p.mixedPort; });
    return def;
}

// mode, mixed port, TUN enabled: what the tray shows of the core overrides.
const ComputedCellDef<VM3<Mode, qint64, bool>>& trayPatchPart()
{
    static const auto def =
        part<VM3<Mode, qint64, bool>>("trayPatchPart", patchClashConfigProvider(), [](const PatchClashConfig& p) {
            return VM3<Mode, qint64, bool>{p.mode, p.mixedPort, p.tun.enable};
        });
    return def;
}

// Keeps updateParamsProvider from running again when the system proxy switch or the bypass list
// changes, which live in the same network settings.
const ComputedCellDef<RouteMode>& routeModePart()
{
    static const auto def =
        part<RouteMode>("routeModePart", networkSettingProvider(), [](const NetworkProps& n) { return n.routeMode; });
    return def;
}

// The switch first, the bypass list second. The proxy state uses both, the tray just the switch,
// so a new bypass list runs the tray's computation again with the same result.
const ComputedCellDef<VM2<bool, QList<QString>>>& systemProxyPart()
{
    static const auto def =
        part<VM2<bool, QList<QString>>>("systemProxyPart", networkSettingProvider(), [](const NetworkProps& n) {
            return VM2<bool, QList<QString>>{n.systemProxy, n.bypassDomain};
        });
    return def;
}

// autoLaunch, locale, showTrayTitle.
const ComputedCellDef<VM3<bool, std::optional<QString>, bool>>& trayAppPart()
{
    static const auto def = part<VM3<bool, std::optional<QString>, bool>>(
        "trayAppPart", appSettingProvider(), [](const AppSettingProps& a) {
            return VM3<bool, std::optional<QString>, bool>{a.autoLaunch, a.locale, a.showTrayTitle};
        });
    return def;
}

const ComputedCellDef<QList<DashboardWidget>>& dashboardWidgetsPart()
{
    static const auto def = part<QList<DashboardWidget>>("dashboardWidgetsPart", appSettingProvider(),
                                                         [](const AppSettingProps& a) { return a.dashboardWidgets; });
    return def;
}

const ComputedCellDef<QString>& testUrlPart()
{
    static const auto def =
        part<QString>("testUrlPart", appSettingProvider(), [](const AppSettingProps& a) { return a.testUrl; });
    return def;
}

// The dashboard state also holds the content width, so resizing the window runs this test again;
// checkIpProvider is woken only when the answer changes, that is when the widget is added or
// removed.
const ComputedCellDef<bool>& networkDetectionPart()
{
    static const auto def = part<bool>("networkDetectionPart", dashboardStateProvider(), [](const DashboardState& d) {
        return d.dashboardWidgets.contains(DashboardWidget::networkDetection);
    });
    return def;
}

// Going from one other page to another leaves this false and wakes nobody; entering or leaving the
// proxies page does.
const ComputedCellDef<bool>& onProxiesPagePart()
{
    static const auto def = part<bool>("onProxiesPagePart", currentPageLabelProvider(),
                                       [](PageLabel p) { return p == PageLabel::proxies; });
    return def;
}

const ComputedCellDef<ProxiesSortType>& sortTypePart()
{
    static const auto def = part<ProxiesSortType>("sortTypePart", proxiesStyleSettingProvider(),
                                                  [](const ProxiesStyleProps& p) { return p.sortType; });
    return def;
}

// A missing primary colour is passed on as missing, because genColorSchemeProvider chooses the
// replacement.
const ComputedCellDef<VM2<std::optional<qint64>, DynamicSchemeVariant>>& schemePart()
{
    static const auto def = part<VM2<std::optional<qint64>, DynamicSchemeVariant>>(
        "schemePart", themeSettingProvider(), [](const ThemeProps& t) {
            return VM2<std::optional<qint64>, DynamicSchemeVariant>{t.primaryColor, t.schemeVariant};
        });
    return def;
}

// One group of groupsProvider, by name.
const CellFamily<ComputedCell<std::optional<Group>>, QString>& groupPart()
{
    // A new group list runs the lookup for each name being watched, but readers are woken only if
    // their own group differs.
    static const CellFamily<ComputedCell<std::optional<Group>>, QString> family{
        "groupPart", autoDispose,
        [](CellRef& ref, const QString& name) { return getGroup(ref.watch(groupsProvider()), name); }};
    return family;
}

// One entry of the delay results: (test URL, proxy name).
const CellFamily<ComputedCell<std::optional<qint64>>, VM2<QString, QString>>& delayEntryPart()
{
    // A new delay result runs the lookup in the entries being watched, while a reader wakes only
    // for its own pair. This keeps one finished test from redrawing a whole list of proxies.
    static const CellFamily<ComputedCell<std::optional<qint64>>, VM2<QString, QString>> family{
        "delayEntryPart", autoDispose, [](CellRef& ref, const VM2<QString, QString>& key) -> std::optional<qint64> {
            return storedDelay(ref.watch(delayDataSourceProvider()), key.a, key.b);
        }};
    return family;
}

// Works on its own copy, so the list held by groupsProvider is untouched. With `now` emptied in
// the group and its members, two lists that differ only in the current member become the same, and
// a switch of proxy does not look like a change of the groups.
Group withoutCurrentMember(Group g)
{
    g.now = QString();
    for (Proxy& p : g.all)
        p.now = QString();
    return g;
}

} // namespace

// A missing URL is written as the word null: the proxy "A" without a URL gives "A, null".
QString toString(const DelayArgs& args) { return args.proxyName + u", "_s + args.testUrl.value_or(u"null"_s); }

// Keeps the order of the groups. Take GLOBAL, A with hidden set to false, and B with hidden unset:
// direct mode gives an empty list, rule mode gives A alone, and a mode that is neither gives all
// three. An unset hidden therefore counts as hidden in rule mode.
QList<Group> groupsForMode(const QList<Group>& groups, Mode mode)
{
    QList<Group> shown;
    if (mode == Mode::direct)
        return shown;
    for (const Group& g : groups) {
        // Rule mode leaves out GLOBAL and every group not marked as shown.
        if (mode == Mode::rule && (g.hidden != std::optional<bool>(false) || g.name == u"GLOBAL"))
            continue;
        shown.append(withoutCurrentMember(g));
    }
    return shown;
}

// ---- layout and lifecycle ------------------------------------------------------

const ComputedCellDef<double>& contentWidthProvider()
{
    static const ComputedCellDef<double> def{"contentWidthProvider", autoDispose, [](CellRef& ref) {
                                                 return ref.watch(viewWidthProvider()) - ref.watch(sideWidthProvider());
                                             }};
    return def;
}

const ComputedCellDef<double>& overlayTopOffsetProvider()
{
    // The same on every desktop layout, whatever the view holds.
    static const ComputedCellDef<double> def{"overlayTopOffsetProvider", autoDispose, [](CellRef&) { return 96.0; }};
    return def;
}

const ComputedCellDef<bool>& isStartProvider()
{
    // Only the presence of a run time counts: a run time of zero still means started, and moving
    // from one run time to the next keeps this true, so readers wake at start and stop.
    static const ComputedCellDef<bool> def{"isStartProvider", autoDispose,
                                           [](CellRef& ref) { return ref.watch(runTimeProvider()).has_value(); }};
    return def;
}

const ComputedCellDef<bool>& suspendProvider()
{
    static const ComputedCellDef<bool> def{"suspendProvider", autoDispose, [](CellRef& ref) {
                                               // Both cells are watched before the test, so a
                                               // change of the list is noticed even while there is
                                               // no SSID. Without an SSID the result is false,
                                               // whatever the list holds.
                                               const auto ssid = ref.watch(currentSSIDProvider());
                                               const auto excluded = ref.watch(excludeSSIDsProvider());
                                               return ssid.has_value() && excluded.contains(*ssid);
                                           }};
    return def;
}

// ---- groups, core parameters, system proxy and tray ------------------------------

const ComputedCellDef<GroupsState>& currentGroupsStateProvider()
{
    static const ComputedCellDef<GroupsState> def{"currentGroupsStateProvider", autoDispose, [](CellRef& ref) {
                                                      const Mode mode = ref.watch(modePart());
                                                      // The groups are watched in direct mode too,
                                                      // although the result is then empty whatever they
                                                      // are.
                                                      return GroupsState{
                                                          groupsForMode(ref.watch(groupsProvider()), mode)};
                                                  }};
    return def;
}

const ComputedCellDef<UpdateParams>& updateParamsProvider()
{
    static const ComputedCellDef<UpdateParams> def{"updateParamsProvider", autoDispose, [](CellRef& ref) {
                                                       const RouteMode routeMode = ref.watch(routeModePart());
                                                       // The whole value is watched here, not a part, since
                                                       // nearly all the parameters are copied from it.
                                                       const PatchClashConfig p = ref.watch(patchClashConfigProvider());
                                                       UpdateParams u;
                                                       // The one parameter that is not a plain copy: it
                                                       // depends on the TUN settings and the route mode
                                                       // together, so a change of either can give new
                                                       // parameters.
                                                       u.tun = getRealTun(p.tun, routeMode);
                                                       u.mixedPort = p.mixedPort;
                                                       u.allowLan = p.allowLan;
                                                       u.findProcessMode = p.findProcessMode;
                                                       u.mode = p.mode;
                                                       u.logLevel = p.logLevel;
                                                       u.ipv6 = p.ipv6;
                                                       u.tcpConcurrent = p.tcpConcurrent;
                                                       u.externalController = p.externalController;
                                                       u.unifiedDelay = p.unifiedDelay;
                                                       return u;
                                                   }};
    return def;
}

const ComputedCellDef<ProxyState>& proxyStateProvider()
{
    static const ComputedCellDef<ProxyState> def{
        "proxyStateProvider", autoDispose, [](CellRef& ref) {
            const bool started = ref.watch(isStartProvider());
            const bool suspended = ref.watch(suspendProvider());
            const auto network = ref.watch(systemProxyPart());
            // The first field is the running state with suspension taken into account, apart from
            // the user's own switch in network.a. Started on an excluded SSID gives false here
            // while network.a stays as set, and leaving that network turns the field true again
            // without a change of settings.
            return ProxyState{started && !suspended, network.a, network.b, ref.watch(mixedPortPart())};
        }};
    return def;
}

const ComputedCellDef<TrayState>& trayStateProvider()
{
    static const ComputedCellDef<TrayState> def{"trayStateProvider", autoDispose, [](CellRef& ref) {
                                                    // The members a, b and c follow the order in which
                                                    // trayPatchPart and trayAppPart fill them. In the
                                                    // second, a and c are both bool, so a swapped order
                                                    // would still compile; change both places together.
                                                    const auto patch = ref.watch(trayPatchPart());
                                                    const auto app = ref.watch(trayAppPart());
                                                    TrayState t;
                                                    t.mode = patch.a;
                                                    t.port = patch.b;
                                                    t.tunEnable = patch.c;
                                                    t.autoLaunch = app.a;
                                                    t.locale = app.b;
                                                    t.showTrayTitle = app.c;
                                                    t.systemProxy = ref.watch(systemProxyPart()).a;
                                                    t.isStart = ref.watch(isStartProvider());
                                                    t.brightness = ref.watch(systemBrightnessProvider());
                                                    // These groups are already filtered by mode and
                                                    // carry no current member; the selection reaches the
                                                    // tray through selectedMap below.
                                                    t.groups = ref.watch(currentGroupsStateProvider()).value;
                                                    t.selectedMap = ref.watch(selectedMapProvider());
                                                    return t;
                                                }};
    return def;
}

// ---- dashboard and triggers ----------------------------------------------------------

const ComputedCellDef<DashboardState>& dashboardStateProvider()
{
    static const ComputedCellDef<DashboardState> def{
        "dashboardStateProvider", autoDispose, [](CellRef& ref) {
            // The content width is part of the value, so a change of the view or side width
            // publishes a new state. Readers that need just the widgets should go through a part,
            // as networkDetectionPart does.
            return DashboardState{ref.watch(dashboardWidgetsPart()), ref.watch(contentWidthProvider())};
        }};
    return def;
}

const ComputedCellDef<VM3<bool, qint64, bool>>& checkIpProvider()
{
    static const ComputedCellDef<VM3<bool, qint64, bool>> def{
        "checkIpProvider", autoDispose, [](CellRef& ref) {
            // Serves as a trigger: readers wake when one of the three differs. A new number from
            // checkIpNumProvider is enough, even while both flags stay the same.
            return VM3<bool, qint64, bool>{ref.watch(initProvider()), ref.watch(checkIpNumProvider()),
                                           ref.watch(networkDetectionPart())};
        }};
    return def;
}

const ComputedCellDef<VM3<bool, qint64, ProxiesSortType>>& needUpdateGroupsProvider()
{
    static const ComputedCellDef<VM3<bool, qint64, ProxiesSortType>> def{
        "needUpdateGroupsProvider", autoDispose, [](CellRef& ref) {
            // Works as a trigger in the same way: entering or leaving the proxies page, a new sort
            // number or another sort type makes the triple differ and wakes the readers.
            return VM3<bool, qint64, ProxiesSortType>{ref.watch(onProxiesPagePart()), ref.watch(sortNumProvider()),
                                                      ref.watch(sortTypePart())};
        }};
    return def;
}

// ---- profiles and selections -------------------------------------------------------

const CellFamily<ComputedCell<std::optional<Profile>>, std::optional<qint64>>& profileProvider()
{
    static const CellFamily<ComputedCell<std::optional<Profile>>, std::optional<qint64>> family{
        "profileProvider", autoDispose, [](CellRef& ref, const std::optional<qint64>& id) -> std::optional<Profile> {
            // Without an id the profile list is not watched, so changes of the list do not run
            // this cell again.
            if (!id)
                return std::nullopt;
            // A linear search over the list on each change of it. An id that is not in the list,
            // such as that of a deleted profile, gives the same empty result as no id.
            for (const Profile& p : ref.watch(profilesProvider()))
                if (p.id == *id)
                    return p;
            return std::nullopt;
        }};
    return family;
}

const ComputedCellDef<std::optional<Profile>>& currentProfileProvider()
{
    static const ComputedCellDef<std::optional<Profile>> def{
        "currentProfileProvider", autoDispose,
        [](CellRef& ref) { return ref.watch(profileProvider()(ref.watch(currentProfileIdProvider()))); }};
    return def;
}

const ComputedCellDef<OrderedMap<QString, QString>>& selectedMapProvider()
{
    static const ComputedCellDef<OrderedMap<QString, QString>> def{
        "selectedMapProvider", autoDispose, [](CellRef& ref) {
            const auto profile = ref.watch(currentProfileProvider());
            // Without a current profile the map is empty, so readers need no case of their own for
            // it. A change of another field of the profile, such as its update date, ends here
            // because the map stays equal.
            return profile ? profile->selectedMap : OrderedMap<QString, QString>{};
        }};
    return def;
}

const CellFamily<ComputedCell<std::optional<QString>>, QString>& proxyNameProvider()
{
    static const CellFamily<ComputedCell<std::optional<QString>>, QString> family{
        "proxyNameProvider", autoDispose,
        [](CellRef& ref, const QString& groupName) { return ref.watch(selectedMapProvider()).get(groupName); }};
    return family;
}

const CellFamily<ComputedCell<SelectedProxyState>, QString>& realSelectedProxyStateProvider()
{
    static const CellFamily<ComputedCell<SelectedProxyState>, QString> family{
        "realSelectedProxyStateProvider", autoDispose, [](CellRef& ref, const QString& name) {
            // The computation gets the complete list and map, so a change in either runs it again
            // for each name being watched; readers wake if the resulting state differs.
            return computeRealSelectedProxyState(name, ref.watch(groupsProvider()), ref.watch(selectedMapProvider()));
        }};
    return family;
}

const CellFamily<ComputedCell<std::optional<QString>>, QString>& selectedProxyNameProvider()
{
    static const CellFamily<ComputedCell<std::optional<QString>>, QString> family{
        "selectedProxyNameProvider", autoDispose, [](CellRef& ref, const QString& groupName) -> std::optional<QString> {
            // Both cells are watched before the test for the group, so either can bring this cell
            // up to date. A choice stored for a group that is not in the list gives no name.
            const auto proposed = ref.watch(proxyNameProvider()(groupName));
            const auto group = ref.watch(groupPart()(groupName));
            if (!group)
                return std::nullopt;
            // The group has the last word: the stored choice is handed over as a proposal, with an
            // empty string when nothing is stored.
            return group->getCurrentSelectedName(proposed.value_or(QString()));
        }};
    return family;
}

// ---- test URL and delay -----------------------------------------------------------

const CellFamily<ComputedCell<QString>, std::optional<QString>>& realTestUrlProvider()
{
    static const CellFamily<ComputedCell<QString>, std::optional<QString>> family{
        "realTestUrlProvider", autoDispose, [](CellRef& ref, const std::optional<QString>& url) {
            // A blank URL counts as none: both a missing one and one made of spaces fall back to
            // the setting. A URL of its own is returned before the setting is watched, so a later
            // change of the setting does not touch that cell.
            if (url && !url->trimmed().isEmpty())
                return url->trimmed();
            return ref.watch(testUrlPart()).trimmed();
        }};
    return family;
}

const CellFamily<ComputedCell<std::optional<qint64>>, DelayArgs>& delayProvider()
{
    static const CellFamily<ComputedCell<std::optional<qint64>>, DelayArgs> family{
        "delayProvider", autoDispose, [](CellRef& ref, const DelayArgs& args) {
            // The lookup key is worked out in steps: the URL with its fallback, the state the name
            // resolves to, then that state's own say over the URL. The result is looked up under
            // the resolved name: if "G" resolves to "P", the key holds "P", and a change of
            // selection in "G" moves this cell to another entry.
            const QString url = ref.watch(realTestUrlProvider()(args.testUrl));
            const SelectedProxyState state = ref.watch(realSelectedProxyStateProvider()(args.proxyName));
            return ref.watch(delayEntryPart()(VM2<QString, QString>{state.delayTestUrl(url), state.proxyName}));
        }};
    return family;
}

// ---- colour scheme -------------------------------------------------------------------

const ComputedCellDef<ColorSchemeGenerator>& colorSchemeGeneratorProvider()
{
    // Kept, unlike the other cells here, so the generator stays when no scheme is being computed.
    // A container can override it, and the scheme cells then call the replacement.
    static const ComputedCellDef<ColorSchemeGenerator> def{
        "colorSchemeGeneratorProvider", CellLifetime::kept, [](CellRef&) -> ColorSchemeGenerator {
            return [](qint64 seed, Brightness brightness, DynamicSchemeVariant variant) {
                return ColorScheme{seed, brightness, variant};
            };
        }};
    return def;
}

const CellFamily<ComputedCell<ColorScheme>, Brightness>& genColorSchemeProvider()
{
    // One cell for each brightness, so the light and dark schemes of the same theme can be held
    // side by side.
    static const CellFamily<ComputedCell<ColorScheme>, Brightness> family{
        "genColorSchemeProvider", autoDispose, [](CellRef& ref, const Brightness& brightness) {
            const auto theme = ref.watch(schemePart());
            qint64 seed = 0;
            // The seed comes from the first source that has one: the theme setting, the core
            // palette for this brightness, then the accent colour. Presence is tested, not the
            // value, so a stored colour of 0 still wins over the others.
            if (theme.a) {
                seed = *theme.a;
            } else {
                // The global state is a plain object, not a cell: a new palette or accent colour
                // alone does not compute the scheme again. The palette function may be unset, or
                // may return nothing, and both lead to the accent colour.
                const GlobalState& state = globalState();
                std::optional<quint32> palette;
                if (state.corePalette)
                    palette = state.corePalette(brightness);
                seed = palette ? *palette : state.accentColor;
            }
            // Read, not watched: replacing the generator does not by itself run this again; the
            // next change of the theme's colour or variant uses the new one.
            return ref.read(colorSchemeGeneratorProvider())(seed, brightness, theme.b);
        }};
    return family;
}

} // namespace tovra
