#pragma once
// The state of one run that is not a saved setting: bounded lists of log
// lines, connections and traffic samples, what the core reports, delay
// results, the core's status, loading flags and the view size. Start-up
// creates the container with buildAppStateOverrides, so each cell starts from
// the initial AppState's field (and starts from it again when rebuilt); the
// definitions' own builds are the defaults without that override.
//
// Every cell publishes a new value only when it differs from the old one by
// its type's equality (bounded lists by identity), whether it is replaced
// directly, through update, or through an operation below.

#include "common/fixed_list.h"
#include "common/ordered.h"
#include "enum/enum.h"
#include "models/app_state.h"
#include "models/brightness.h"
#include "models/delay.h"
#include "models/delay_map.h"
#include "models/external_provider.h"
#include "models/group.h"
#include "models/log.h"
#include "models/package.h"
#include "models/tracker_info.h"
#include "models/traffic.h"
#include "profile_config/tovra_chain.h"
#include "providers/state_container.h"

#include <QCoro/QCoroTask>
#include <QElapsedTimer>
#include <QSizeF>
#include <QString>

#include <cstdint>
#include <optional>

class QTimer;

namespace tovra {

// The client's own log lines. Start-up gives it a list of at most 1,000
// lines; without that override the list is unbounded.
class Logs : public ValueCell<FixedList<Log>> {
public:
    // Copies the list (same bound), appends the line, dropping the oldest ones
    // beyond the bound, and publishes the copy.
    void add(const Log& log);
};
const CellDef<Logs>& logsProvider();

// The core's connections, as its request events report them.
class Requests : public ValueCell<FixedList<TrackerInfo>> {
public:
    void addTracker(const TrackerInfo& tracker);
};
const CellDef<Requests>& requestsProvider();

// The traffic history, one sample a second while started.
class Traffics : public ValueCell<FixedList<Traffic>> {
public:
    void addTraffic(const Traffic& traffic);
    // An empty list of the same bound.
    void clear();
};
const CellDef<Traffics>& trafficsProvider();

// The proxy and rule providers of the running configuration.
class Providers : public ValueCell<QList<ExternalProvider>> {
public:
    // The list the core reports; what the request throws reaches the caller
    // and leaves the list as it was. Nothing is written once the cell is gone.
    QCoro::Task<void> syncProviders();
    // Replaces the first entry of the same name; a provider that is not in
    // the list (or none) changes nothing.
    void setProvider(const std::optional<ExternalProvider>& provider);
};
const CellDef<Providers>& providersProvider();

// A counter whose every change asks for work (a new group sort, an IP check).
class Counter : public ValueCell<qint64> {
public:
    void add();
};
using SortNum = Counter;
using CheckIpNum = Counter;
const CellDef<SortNum>& sortNumProvider();
const CellDef<CheckIpNum>& checkIpNumProvider();

// Delay results: test URL -> proxy name -> milliseconds.
class DelayDataSource : public ValueCell<DelayMap> {
public:
    // Stores the delay's value, or 9999 when it has none or a negative one;
    // the same value again changes nothing.
    void setDelay(const Delay& delay);
    // Stores many at once, in order, as one change: each change copies the
    // table for its listeners, so thousands of results stored one by one
    // cost time quadratic in their number.
    void setDelays(const QList<Delay>& delays);
};
const CellDef<DelayDataSource>& delayDataSourceProvider();

// A loading flag that stays on for at least a second once started, so a quick
// operation does not flicker. Times are measured on a monotonic clock and a
// start is recognised by its number, so a change of the system clock cannot
// hold the flag on or drop it early.
class Loading : public ValueCell<bool> {
public:
    static constexpr qint64 minimumMs = 1000;
    void start();
    void stop();

private:
    std::uint64_t starts_ = 0; // number of the latest start; 0: never started
    QElapsedTimer sinceStart_;
    QTimer* pendingStop_ = nullptr;
};
const CellFamily<Loading, LoadingTag>& loadingProvider();

using Packages = ValueCell<QList<Package>>;
using SystemBrightness = ValueCell<Brightness>;
using TotalTraffic = ValueCell<Traffic>;
using LocalIp = ValueCell<std::optional<QString>>;
using RunTime = ValueCell<std::optional<qint64>>;
using ViewSize = ValueCell<QSizeF>;
using SideWidth = ValueCell<double>;
using Init = ValueCell<bool>;
using CurrentPageLabel = ValueCell<PageLabel>;
using BackBlock = ValueCell<bool>;
using Version = ValueCell<qint64>;
using Groups = ValueCell<QList<Group>>;
using SystemUiOverlayStyleState = ValueCell<SystemUiOverlayStyle>;
using RealTunEnable = ValueCell<bool>;
using TovraChainInCoreCell = ValueCell<std::optional<TovraChainInCore>>;
using Items = ValueCell<OrderedSet<QString>>;
using IsUpdating = ValueCell<bool>;
using CurrentSSID = ValueCell<std::optional<QString>>;
using BatteryOptimizationDisable = ValueCell<bool>;
namespace detail {
using CoreStatusCell = ValueCell<CoreStatus>;
}

const CellDef<Packages>& packagesProvider();
const CellDef<SystemBrightness>& systemBrightnessProvider();
const CellDef<TotalTraffic>& totalTrafficProvider();
const CellDef<LocalIp>& localIpProvider();
const CellDef<RunTime>& runTimeProvider();
const CellDef<ViewSize>& viewSizeProvider();
const CellDef<SideWidth>& sideWidthProvider();
const CellDef<Init>& initProvider();
const CellDef<CurrentPageLabel>& currentPageLabelProvider();
const CellDef<BackBlock>& backBlockProvider();
const CellDef<Version>& versionProvider();
const CellDef<Groups>& groupsProvider();
const CellDef<SystemUiOverlayStyleState>& systemUiOverlayStyleStateProvider();
const CellDef<detail::CoreStatusCell>& coreStatusProvider();
// Dropped while nothing watches it, and so false again.
const CellDef<RealTunEnable>& realTunEnableProvider();
// The chained exit proxy in the configuration the core last took, set by the
// set-up once the core took it; none before, and after a configuration made
// without a profile. What the pages call in effect follows this, not the
// saved settings alone.
const CellDef<TovraChainInCoreCell>& tovraChainInCoreProvider();
const CellFamily<Items, QString>& itemsProvider();
// One update-in-progress flag per text key (a profile's is "profile_<id>");
// dropped, and so false again, while nothing watches it.
const CellFamily<IsUpdating, QString>& isUpdatingProvider();
const CellDef<CurrentSSID>& currentSSIDProvider();
const CellDef<BatteryOptimizationDisable>& batteryOptimizationDisableProvider();

// The view cells: the width of the view and its layout class
// (viewModeForWidth: a width that is not a number is desktop).
const ComputedCellDef<double>& viewWidthProvider();
const ComputedCellDef<ViewMode>& viewModeProvider();
const ComputedCellDef<bool>& isMobileViewProvider();

// The 22 overrides that start the cells from the initial AppState.
QList<CellOverride> buildAppStateOverrides(const AppState& state);

} // namespace tovra
