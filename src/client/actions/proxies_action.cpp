/*
 * Reads the core's groups into the groups cell and sends proxy choices to the core. A choice
 * passes through a debounce timer to changeProxyJob, which calls changeProxy for each group and
 * then asks for a debounced updateGroups, so the cell shows what the core ended up with.
 * updateGroups retries fetchGroups and numbers its reads, so overlapping calls cannot put older
 * groups over newer ones. Delay results go straight to the delay table.
 */
#include "actions/proxies_action.h"

#include "common/debouncer.h"
#include "common/print.h"
#include "common/retry.h"
#include "core/core_controller.h"
#include "providers/app_state_cells.h"
#include "providers/database_cells.h"
#include "providers/derived_cells.h"
#include "providers/global_state.h"
#include "providers/service_cells.h"
#include "providers/settings_cells.h"

#include <QPointer>

#include <stdexcept>

namespace tovra {

namespace {

// Thrown by fetchGroups when its context has gone during the wait. updateGroups catches it like
// other failures, and its own check of the context then ends the call before anything is written.
class ProxiesGone : public std::runtime_error {
public:
    ProxiesGone() : std::runtime_error("the state of the run ended while the groups were read") {}
};

} // namespace

QCoro::Task<QList<Group>> ProxiesAction::fetchGroups()
{
    QPointer<QObject> alive(context());
    // Read afresh for every attempt: a delay or a choice may have come in.
    const ProxiesSortType sortType = container().read(proxiesStyleSettingProvider()).sortType;
    // Copied out of the cells before the wait, as the core takes these values over by move and the
    // cells may change while it answers.
    DelayMap delays = container().read(delayDataSourceProvider());
    QString testUrl = container().read(appSettingProvider()).testUrl;
    // Without a current profile the core is asked with no recorded choices.
    const std::optional<Profile> profile = container().read(currentProfileProvider());
    OrderedMap<QString, QString> selected = profile ? profile->selectedMap : OrderedMap<QString, QString>{};
    CoreController& core = *container().read(coreControllerProvider());
    auto groups = core.getProxiesGroups(std::move(testUrl), std::move(delays), std::move(selected), sortType);
    QList<Group> result = co_await std::move(groups);
    if (!alive)
        throw ProxiesGone();
    co_return result;
}

QCoro::Task<void> ProxiesAction::updateGroups()
{
    QPointer<QObject> alive(context());
    commonPrint().log(u"updateGroups"_s);
    QList<Group> groups;
    // The number of this call's latest read, taken as it is sent.
    quint64 read = 0;
    try {
        // An empty list counts as a failed attempt, since the core may not have its groups ready
        // yet. If the last attempt is empty too, the empty list is written like any other result.
        auto fetching = retry([](const QList<Group>& g) { return g.isEmpty(); },
                              [this, &read] {
                                  // The number is taken per attempt, not per call. Say call A
                                  // sends read 1, then call B sends read 2 and writes it: A's
                                  // answer has 1 < 2 and is dropped. Had A's first answer been
                                  // empty, its retry would be read 3 and would count as the newer
                                  // one.
                                  read = ++groupReadsSent_;
                                  return fetchGroups();
                              });
        groups = co_await std::move(fetching);
    } catch (...) {
        commonPrint().log(u"updateGroups error: "_s + errorText(std::current_exception()));
        groups.clear();
    }
    if (!alive)
        co_return;
    if (read < groupReadWritten_) {
        commonPrint().log(u"updateGroups: an older read ended after a newer one and is dropped"_s);
        co_return;
    }
    groupReadWritten_ = read;
    container().set(groupsProvider(), std::move(groups));
}

void ProxiesAction::updateGroupsDebounce()
{
    QPointer<QObject> alive(context());
    // The lambda may run after this object has gone, so it tests the context before it touches
    // this.
    debouncer().call(FunctionTag::updateGroups, [this, alive] {
        if (alive)
            (void)updateGroups();
    });
}

void ProxiesAction::setDelay(const Delay& delay) { container().notifier(delayDataSourceProvider()).setDelay(delay); }

void ProxiesAction::setDelays(const QList<Delay>& delays)
{
    container().notifier(delayDataSourceProvider()).setDelays(delays);
}

QCoro::Task<void> ProxiesAction::changeProxy(QString groupName, QString proxyName)
{
    QPointer<QObject> alive(context());
    CoreController* controller = container().read(coreControllerProvider());
    // A run without a core (a view shown on its own) has nobody to tell.
    if (!controller)
        throw TracedRuntimeError("no core to send the selection to");
    CoreController& core = *controller;
    auto changing = core.changeProxy(ChangeProxyParams{std::move(groupName), std::move(proxyName)});
    co_await std::move(changing);
    if (!alive)
        co_return;
    // Connections opened before the change may still use the old proxy, so they are dealt with
    // only once the core has accepted the new one.
    if (container().read(appSettingProvider()).closeConnections) {
        auto closing = core.closeConnections();
        co_await std::move(closing);
    } else {
        auto resetting = core.resetConnections();
        co_await std::move(resetting);
    }
    if (alive)
        container().notifier(checkIpNumProvider()).add();
}

void ProxiesAction::changeProxyDebounce(QString groupName, QString proxyName)
{
    // A single choice travels as a list of one, so both debounce methods share the timer and the
    // job.
    ProxySelectionUpdates selection;
    selection.insert(std::move(groupName), std::move(proxyName));
    changeProxiesDebounce(std::move(selection));
}

void ProxiesAction::changeProxiesDebounce(ProxySelectionUpdates selections)
{
    QPointer<QObject> alive(context());
    debouncer().call(FunctionTag::changeProxy, [this, alive, selections = std::move(selections)] {
        if (alive)
            (void)changeProxyJob(selections);
    });
}

QCoro::Task<void> ProxiesAction::changeProxyJob(ProxySelectionUpdates selections)
{
    QPointer<QObject> alive(context());
    try {
        // The choices are sent one at a time, each after the core has answered the one before. The
        // job owns its copy of them, so they stay valid across the waits.
        for (const QString& group : selections.keys()) {
            auto changing = changeProxy(group, selections.value(group));
            co_await std::move(changing);
            if (!alive)
                co_return;
        }
    } catch (...) {
        commonPrint().log(u"changeProxy ===> "_s + errorText(std::current_exception()), LogLevel::warning);
    }
    // Reached after a failure as well, since the choices sent before it may already have changed
    // the core's groups.
    if (alive)
        updateGroupsDebounce();
}

void ProxiesAction::updateCurrentGroupName(const QString& groupName)
{
    const std::optional<Profile> profile = container().read(currentProfileProvider());
    // Skips the write when the name is already stored, so showing the same group again does not
    // touch the database.
    if (!profile || profile->currentGroupName == groupName)
        return;
    Profile next = *profile;
    next.currentGroupName = groupName;
    (void)container().notifier(profilesProvider()).put(next);
}

const CellDef<ProxiesAction>& proxiesActionProvider()
{
    static const CellDef<ProxiesAction> def = actionCell<ProxiesAction>("proxiesActionProvider");
    return def;
}

} // namespace tovra
