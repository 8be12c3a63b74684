/*
 * Builds the two asynchronous families: a configuration parsed from the core's answer, and the
 * set-up inputs gathered from settings and the database. A build first watches its inputs, so that
 * a change of one builds the cell again, then hands a coroutine to computeLater. That returns the
 * loading state at once and starts the coroutine from the event loop; deliver writes the outcome
 * into the cell. Builds that need no request return data directly.
 */
#include "providers/config_read_cells.h"

#include "core/core_controller.h"
#include "database/database.h"
#include "database/proxy_groups_dao.h"
#include "database/rules_dao.h"
#include "database/scripts_dao.h"
#include "providers/database_cells.h"
#include "providers/derived_cells.h"
#include "providers/service_cells.h"
#include "providers/settings_cells.h"
#include "profile_config/tovra_runtime_config.h"

#include <QPointer>

namespace tovra {

namespace {

// Awaits the computation and turns its outcome into the cell's state. The cell is held by a raw
// pointer, so the scope must be tested after the await and before the cell is touched.
template <class T, class Compute>
QCoro::Task<void> deliver(AsyncNotifierMixin<T>* cell, QPointer<QObject> scope, Compute compute)
{
    // The exception is stored instead of being handled in the catch block, so that success and
    // failure both pass the scope test below. A failure of an outdated build is dropped like its
    // result.
    std::exception_ptr failure;
    std::optional<T> result;
    try {
        auto computing = compute();
        result.emplace(co_await computing);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!scope)
        co_return; // built again or dropped meanwhile
    if (failure)
        cell->setError(failure);
    else
        cell->setValue(std::move(*result));
}

// Runs the computation after the build has finished (a cell must not be
// written while cells are being built), and delivers its result only while
// this build is the cell's newest one.
template <class T, class Compute>
AsyncValue<T> computeLater(CellRef& ref, Compute compute)
{
    auto* cell = static_cast<AsyncNotifierMixin<T>*>(&ref.self());
    QPointer<QObject> scope(ref.scope());
    // The scope is also the receiver of the queued call: Qt discards the call if the receiver is
    // destroyed first, so a build replaced before the event loop runs does not start its
    // computation.
    QMetaObject::invokeMethod(
        scope.data(), [cell, scope, compute]() mutable { deliver<T>(cell, scope, std::move(compute)); },
        Qt::QueuedConnection);
    return AsyncValue<T>::loading(cell->lastData());
}

// The YAML is taken by value because it has to live in the coroutine frame across the await.
QCoro::Task<ClashConfig> readClashConfig(CoreController* core, qint64 id, std::optional<QByteArray> yaml)
{
    // Two statements: g++ 12 miscompiles co_await in both arms of a conditional.
    Json read;
    if (yaml) {
        auto pendingGetConfigFromData = core->getConfigFromData(*yaml);
        read = co_await pendingGetConfigFromData;
    } else {
        auto pendingGetConfig = core->getConfig(QString::number(id));
        read = co_await pendingGetConfig;
    }
    ClashConfig config = fromJson<ClashConfig>(read);
    // Derived from the parsed proxies and groups, so it has to follow fromJson.
    config.proxyTypeMap = buildProxyTypeMap(config);
    co_return config;
}

// Needs a profileId in the state; the build returns earlier without one. The state is the
// coroutine's own copy, and lists that the overwrite type does not use stay as they came in.
QCoro::Task<SetupState> readSetupState(Database* db, SetupState state, std::optional<qint64> scriptId)
{
    const qint64 id = *state.profileId;
    switch (state.overwriteType) {
    case OverwriteType::standard: {
        auto readingAdded = db->rulesDao().queryAddedRules(id).get();
        state.addedRules = co_await readingAdded;
        break;
    }
    // The group query starts after the rules have arrived; if the rules fail, the exception leaves
    // before the groups are read.
    case OverwriteType::custom: {
        auto readingCustom = db->rulesDao().queryProfileCustomRules(id).get();
        state.rules = co_await readingCustom;
        auto readingGroups = db->proxyGroupsDao().query(id).get();
        state.proxyGroups = co_await readingGroups;
        break;
    }
    case OverwriteType::script:
        // A script profile with no script chosen runs no query and leaves state.script as it was.
        if (scriptId) {
            auto readingScript = db->scriptsDao().get(*scriptId).get();
            state.script = co_await readingScript;
        }
        break;
    }
    co_return state;
}

// Lets setupStateProvider follow the DNS settings alone: a change of the mode or port does not
// start another database read.
const ComputedCellDef<Dns>& setupDnsPart()
{
    static const ComputedCellDef<Dns> def{"setupDnsPart", CellLifetime::autoDispose,
                                          [](CellRef& ref) { return ref.watch(patchClashConfigProvider()).dns; }};
    return def;
}

} // namespace

OrderedMap<QString, QString> buildProxyTypeMap(const ClashConfig& config)
{
    OrderedMap<QString, QString> types;
    for (const Proxy& p : config.proxies)
        types.insert(p.name, p.type);
    for (const ProxyGroup& g : config.proxyGroups)
        types.insert(g.name, enumQText(g.type));
    return types;
}

const CellFamily<ClashConfigCell, qint64>& clashConfigProvider()
{
    static const CellFamily<ClashConfigCell, qint64> family{
        "clashConfigProvider", CellLifetime::autoDispose, [](CellRef& ref, const qint64& id) {
            const auto profile = ref.watch(profileProvider()(id));
            // A plain call, not a watch: new YAML alone does not build this cell again. YAML that
            // is held is used whatever kind of profile the id belongs to.
            const auto yaml = tovraRuntimeConfig().getTovraRuntimeConfig(id);
            if (isTovraRuntimeProfile(profile) && !yaml)
                return AsyncValue<ClashConfig>::data(ClashConfig{});
            CoreController* core = ref.watch(coreControllerProvider());
            return computeLater<ClashConfig>(ref, [core, id, yaml] { return readClashConfig(core, id, yaml); });
        }};
    return family;
}

const CellFamily<SetupStateCell, std::optional<qint64>>& setupStateProvider()
{
    static const CellFamily<SetupStateCell, std::optional<qint64>> family{
        "setupStateProvider", CellLifetime::autoDispose, [](CellRef& ref, const std::optional<qint64>& id) {
            const auto profile = ref.watch(profileProvider()(id));
            SetupState state;
            state.profileId = id;
            if (profile && profile->lastUpdateDate)
                state.profileLastUpdateDate = profile->lastUpdateDate->toMSecsSinceEpoch();
            // An id with no stored profile is treated as standard and still reads its added rules
            // from the database.
            state.overwriteType = profile ? profile->overwriteType : OverwriteType::standard;
            state.dns = ref.watch(setupDnsPart());
            state.overrideDns = ref.watch(overrideDnsProvider());
            // Past this test the id has a value, which readSetupState relies on when it
            // dereferences profileId.
            if (!id)
                return AsyncValue<SetupState>::data(state);
            const std::optional<qint64> scriptId = profile ? profile->scriptId : std::nullopt;
            Database* db = ref.watch(databaseProvider());
            return computeLater<SetupState>(ref, [db, state, scriptId] { return readSetupState(db, state, scriptId); });
        }};
    return family;
}

} // namespace tovra
