/*
 * Defines the cells that hold the state of one run, and the operations that change them. Each
 * accessor builds its definition once, in a function-local static, and hands out the same
 * reference from then on. An operation reads the current value, changes a copy and passes it to
 * set, so whoever still holds the old value sees it unaltered. The view cells form a chain in
 * which size gives width, width gives the layout mode and the mode gives the mobile flag. The
 * override list at the end replaces the starting values given here with fields of an AppState.
 */
#include "providers/app_state_cells.h"

#include "core/core_controller.h"
#include "providers/service_cells.h"

#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <optional>

namespace tovra {

namespace {

// The start value is captured by the build function, so every build of the cell returns a fresh
// copy of it. Its type is not deduced from the argument but follows from N, which is what lets the
// table below pass {} or std::nullopt.
template <class N>
CellDef<N> kept(const char* name, typename N::ValueType start)
{
    return CellDef<N>(QString::fromLatin1(name), CellLifetime::kept, [start](CellRef&) { return start; });
}

} // namespace

// The cell's name is the accessor's own name, through #fn. A start value must hold no comma
// outside parentheses, as braces do not stop the preprocessor from splitting it into more
// arguments.
#define TOVRA_CELL(fn, Type, start)                                                                                    \
    const CellDef<Type>& fn()                                                                                          \
    {                                                                                                                  \
        static const CellDef<Type> def = kept<Type>(#fn, start);                                                       \
        return def;                                                                                                    \
    }

TOVRA_CELL(logsProvider, Logs, FixedList<Log>(0))
TOVRA_CELL(requestsProvider, Requests, FixedList<TrackerInfo>(0))
TOVRA_CELL(trafficsProvider, Traffics, FixedList<Traffic>(0))
TOVRA_CELL(providersProvider, Providers, {})
TOVRA_CELL(sortNumProvider, SortNum, 0)
TOVRA_CELL(checkIpNumProvider, CheckIpNum, 0)
TOVRA_CELL(delayDataSourceProvider, DelayDataSource, {})
TOVRA_CELL(packagesProvider, Packages, {})
TOVRA_CELL(systemBrightnessProvider, SystemBrightness, Brightness::dark)
TOVRA_CELL(totalTrafficProvider, TotalTraffic, {})
TOVRA_CELL(localIpProvider, LocalIp, std::nullopt)
TOVRA_CELL(runTimeProvider, RunTime, std::nullopt)
TOVRA_CELL(viewSizeProvider, ViewSize, QSizeF(0, 0))
TOVRA_CELL(sideWidthProvider, SideWidth, 0.0)
TOVRA_CELL(initProvider, Init, false)
TOVRA_CELL(currentPageLabelProvider, CurrentPageLabel, PageLabel::dashboard)
TOVRA_CELL(backBlockProvider, BackBlock, false)
TOVRA_CELL(versionProvider, Version, 0)
TOVRA_CELL(groupsProvider, Groups, {})
TOVRA_CELL(systemUiOverlayStyleStateProvider, SystemUiOverlayStyleState, {})
TOVRA_CELL(coreStatusProvider, detail::CoreStatusCell, CoreStatus::disconnected)
TOVRA_CELL(currentSSIDProvider, CurrentSSID, std::nullopt)
TOVRA_CELL(batteryOptimizationDisableProvider, BatteryOptimizationDisable, false)
TOVRA_CELL(tovraChainInCoreProvider, TovraChainInCoreCell, std::nullopt)

#undef TOVRA_CELL

const CellDef<RealTunEnable>& realTunEnableProvider()
{
    static const CellDef<RealTunEnable> def{"realTunEnableProvider", CellLifetime::autoDispose,
                                            [](CellRef&) { return false; }};
    return def;
}

const CellFamily<Loading, LoadingTag>& loadingProvider()
{
    // Kept, unlike the two families below, so a running flag does not fall back to false just
    // because nothing watches it for a moment.
    static const CellFamily<Loading, LoadingTag> family{"loadingProvider", CellLifetime::kept,
                                                        [](CellRef&, const LoadingTag&) { return false; }};
    return family;
}

const CellFamily<Items, QString>& itemsProvider()
{
    static const CellFamily<Items, QString> family{"itemsProvider", CellLifetime::autoDispose,
                                                   [](CellRef&, const QString&) { return OrderedSet<QString>{}; }};
    return family;
}

const CellFamily<IsUpdating, QString>& isUpdatingProvider()
{
    static const CellFamily<IsUpdating, QString> family{"isUpdatingProvider", CellLifetime::autoDispose,
                                                        [](CellRef&, const QString&) { return false; }};
    return family;
}

// ---- operations --------------------------------------------------------------

void Logs::add(const Log& log)
{
    // Copies share the entries; add gives the copy a new identity.
    FixedList<Log> next = state();
    next.add(log);
    set(std::move(next));
}

void Requests::addTracker(const TrackerInfo& tracker)
{
    FixedList<TrackerInfo> next = state();
    // Bounded lists compare by identity, so the new identity that add gives the copy is what makes
    // set publish it, even when the entry equals the previous one.
    next.add(tracker);
    set(std::move(next));
}

void Traffics::addTraffic(const Traffic& traffic)
{
    FixedList<Traffic> next = state();
    next.add(traffic);
    set(std::move(next));
}

void Traffics::clear()
{
    FixedList<Traffic> next = state();
    // Emptying a copy keeps the bound, which a newly built list would have to be told.
    next.clear();
    set(std::move(next));
}

QCoro::Task<void> Providers::syncProviders()
{
    // Taken before the wait, because the cell may be gone when the coroutine resumes. After
    // co_await only locals may be touched until this pointer is found to be still set.
    QPointer<QObject> alive(context());
    CoreController* core = container().read(coreControllerProvider());
    auto pendingGetExternalProviders = core->getExternalProviders();
    QList<ExternalProvider> reported = co_await pendingGetExternalProviders;
    if (alive)
        set(std::move(reported));
}

void Providers::setProvider(const std::optional<ExternalProvider>& provider)
{
    if (!provider)
        return;
    const QList<ExternalProvider>& current = state();
    for (qsizetype i = 0; i < current.size(); ++i) {
        if (current[i].name == provider->name) {
            QList<ExternalProvider> next = current;
            next[i] = *provider;
            set(std::move(next));
            // Stops at the first match. It also keeps the loop from reading current after set,
            // which may have replaced the list it refers to.
            return;
        }
    }
}

void Counter::add()
{
    update([](qint64 v) { return v + 1; });
}

namespace {

// A value of 0 counts as a real result and is kept; -1 or no value becomes 9999. Both the
// comparison in holds and the store in setDelays go through here, so a repeated failure is
// recognised as unchanged.
qint64 storedDelay(const Delay& delay) { return delay.value && *delay.value >= 0 ? *delay.value : 9999; }

bool holds(const DelayMap& map, const Delay& delay)
{
    const auto* inner = map.find(delay.url);
    if (!inner)
        return false;
    const auto* held = inner->find(delay.name);
    // An entry that exists but is empty never equals a number, so it counts as a change.
    return held && *held == storedDelay(delay);
}

} // namespace

void DelayDataSource::setDelay(const Delay& delay) { setDelays({delay}); }

void DelayDataSource::setDelays(const QList<Delay>& delays)
{
    const DelayMap& current = state();
    const auto changing =
        std::find_if(delays.begin(), delays.end(), [&](const Delay& d) { return !holds(current, d); });
    // Leaves before the table is copied when every result is already held.
    if (changing == delays.end())
        return;
    // One copy of a test URL's row per run of results for that URL (the
    // listeners keep the row as it was).
    DelayMap next = current;
    std::optional<QString> url;
    OrderedMap<QString, std::optional<qint64>> row;
    // Results before the first change are already in the table and can be skipped, but later ones
    // are all written, since an earlier one may have altered the same name. With 100 held, the
    // batch 100, 200, 100 starts at 200 and ends at 100 again.
    for (auto it = changing; it != delays.end(); ++it) {
        if (url != it->url) {
            if (url)
                next.insert(*url, std::move(row));
            url = it->url;
            // Read from next, not current: for URLs in the order A, B, A the second run of A must
            // build on the row the first one stored.
            row = next.value(*url);
        }
        row.insert(it->name, storedDelay(*it));
    }
    // The last run has no following URL to trigger its store. url is set here because the loop ran
    // at least once.
    next.insert(*url, std::move(row));
    set(std::move(next));
}

void Loading::start()
{
    if (pendingStop_)
        pendingStop_->stop();
    // This numbers the starts and does not count open ones, so a single stop ends the loading
    // however many starts came before. Each start also begins the minimum time anew: starts at 0
    // and 600 ms with a stop at 700 clear the flag at 1600.
    starts_ += 1;
    sinceStart_.start();
    set(true);
}

void Loading::stop()
{
    // Without a start the elapsed timer has no valid reading, so this case must come before
    // elapsed().
    if (starts_ == 0) {
        set(false);
        return;
    }
    const qint64 elapsed = sinceStart_.elapsed();
    if (elapsed >= minimumMs) {
        set(false);
        return;
    }
    if (!pendingStop_) {
        pendingStop_ = new QTimer(context());
        pendingStop_->setSingleShot(true);
        // Qt's default coarse timer may fire about 5% early, which would cut the minimum short.
        pendingStop_->setTimerType(Qt::PreciseTimer);
    }
    // Only the start this stop belongs to may clear the flag.
    const std::uint64_t start = starts_;
    // The timer is reused, so the handler of an earlier stop has to go first or handlers would
    // pile up.
    pendingStop_->disconnect();
    QObject::connect(pendingStop_, &QTimer::timeout, pendingStop_, [this, start] {
        if (starts_ == start)
            set(false);
    });
    // The remainder lies between 1 and 1000 and fits an int. A stop at 300 ms waits 700, and a
    // second one at 500 restarts the timer with 500, so both end at 1000.
    pendingStop_->start(static_cast<int>(minimumMs - elapsed));
}

// ---- view cells --------------------------------------------------------------

const ComputedCellDef<double>& viewWidthProvider()
{
    // Narrows the size to its width, so a change of height alone yields the same value for the
    // cells further down the chain.
    static const ComputedCellDef<double> def{"viewWidthProvider", CellLifetime::kept,
                                             [](CellRef& ref) { return ref.watch(viewSizeProvider()).width(); }};
    return def;
}

const ComputedCellDef<ViewMode>& viewModeProvider()
{
    static const ComputedCellDef<ViewMode> def{"viewModeProvider", CellLifetime::kept, [](CellRef& ref) {
                                                   return viewModeForWidth(ref.watch(viewWidthProvider()));
                                               }};
    return def;
}

const ComputedCellDef<bool>& isMobileViewProvider()
{
    static const ComputedCellDef<bool> def{"isMobileViewProvider", CellLifetime::kept, [](CellRef& ref) {
                                               return ref.watch(viewModeProvider()) == ViewMode::mobile;
                                           }};
    return def;
}

// The SSID, battery optimization and chain cells and the three families are not listed, so they
// start from their own definitions.
QList<CellOverride> buildAppStateOverrides(const AppState& s)
{
    return {
        CellOverride::value(initProvider(), s.isInit),
        CellOverride::value(backBlockProvider(), s.backBlock),
        CellOverride::value(currentPageLabelProvider(), s.pageLabel),
        CellOverride::value(packagesProvider(), s.packages),
        CellOverride::value(sortNumProvider(), s.sortNum),
        CellOverride::value(viewSizeProvider(), s.viewSize),
        CellOverride::value(sideWidthProvider(), s.sideWidth),
        CellOverride::value(delayDataSourceProvider(), s.delayMap),
        CellOverride::value(groupsProvider(), s.groups),
        CellOverride::value(checkIpNumProvider(), s.checkIpNum),
        CellOverride::value(systemBrightnessProvider(), s.brightness),
        CellOverride::value(runTimeProvider(), s.runTime),
        CellOverride::value(providersProvider(), s.providers),
        CellOverride::value(localIpProvider(), s.localIp),
        CellOverride::value(requestsProvider(), s.requests),
        CellOverride::value(versionProvider(), s.version),
        CellOverride::value(logsProvider(), s.logs),
        CellOverride::value(trafficsProvider(), s.traffics),
        CellOverride::value(totalTrafficProvider(), s.totalTraffic),
        CellOverride::value(realTunEnableProvider(), s.realTunEnable),
        CellOverride::value(systemUiOverlayStyleStateProvider(), s.systemUiOverlayStyle),
        CellOverride::value(coreStatusProvider(), s.coreStatus),
    };
}

} // namespace tovra
