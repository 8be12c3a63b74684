#include "pages/tovra/shell/run_node_selection.h"

#include "actions/detached_task.h"
#include "actions/profiles_action.h"
#include "actions/proxies_action.h"
#include "common/print.h"
#include "common/traced_error.h"
#include "database/database.h"
#include "database/profiles_dao.h"
#include "providers/database_cells.h"
#include "providers/settings_cells.h"
#include "providers/with_rollback.h"

#include <QScopeGuard>

#include <qcoro/qcorotimer.h>

#include <algorithm>
#include <vector>

using namespace Qt::StringLiterals;

namespace tovra::pages::shell {

QCoro::Task<void> RunNodeSelection::keep(ProxySelectionUpdates selections)
{
    // Only these are used after a wait: this object may go first.
    const QPointer<StateContainer> cells = cells_;
    const std::shared_ptr<Ledger> ledger = ledger_;
    if (!cells)
        co_return;
    const quint64 keptAt = ++ledger->keeps;
    ProfilesAction& profiles = cells->notifier(profilesActionProvider());
    // Each write starts here, in order: the profile shows the choice before
    // anything is awaited.
    std::vector<QCoro::Task<void>> writes;
    for (const QString& group : selections.keys()) {
        ledger->keptAt.insert(group, keptAt);
        writes.push_back(profiles.updateCurrentSelectedMap(group, selections.value(group)));
    }
    std::exception_ptr refused;
    for (QCoro::Task<void>& write : writes) {
        try {
            co_await write;
        } catch (...) {
            if (!refused)
                refused = std::current_exception();
        }
    }
    if (!refused)
        co_return;
    runDetached(sendStored(cells, ledger, selections.keys(), keptAt), u"stored node choice"_s);
    std::rethrow_exception(refused);
}

QCoro::Task<void> RunNodeSelection::sendStored(QPointer<StateContainer> cells, std::shared_ptr<Ledger> ledger,
                                               QList<QString> groups, quint64 keptAt)
{
    const auto chosenSince = [&ledger, keptAt](const QString& group) { return ledger->keptAt.value(group) != keptAt; };
    // A refused node may still be on its way to the core: the stored one
    // goes after it.
    while (ledger->sendsUnderWay > 0) {
        auto waiting = ledger->sendsEnded.wait(std::chrono::milliseconds(-1));
        co_await std::move(waiting);
    }
    // The stored list, from the database itself: the profiles cell reloads
    // it too, but may still be reading it when the file is locked.
    QList<Profile> stored;
    for (std::chrono::milliseconds pause = firstReadRetry;;) {
        if (!cells || std::all_of(groups.cbegin(), groups.cend(), chosenSince))
            co_return;
        std::exception_ptr failure;
        try {
            auto reading = cells->read(databaseProvider())->profilesDao().query().get();
            stored = co_await reading;
            break;
        } catch (...) {
            failure = std::current_exception();
        }
        commonPrint().log(u"stored node choice: read failed: "_s + describeError(failure), LogLevel::warning);
        auto pausing = QCoro::sleepFor(pause);
        co_await std::move(pausing);
        pause = std::min(pause * 2, lastReadRetry);
    }
    if (!cells)
        co_return;
    const std::optional<qint64> current = cells->read(currentProfileIdProvider());
    const auto profile =
        std::find_if(stored.cbegin(), stored.cend(), [&](const Profile& p) { return current && p.id == *current; });
    if (profile == stored.cend())
        co_return;
    ProxySelectionUpdates restore;
    for (const QString& group : groups) {
        // A group without a stored node shows the one the core holds.
        if (const QString* node = profile->selectedMap.find(group); node && !chosenSince(group))
            restore.insert(group, *node);
    }
    if (restore.isEmpty())
        co_return;
    commonPrint().log(u"stored node choice sent again after a refused write"_s);
    ++ledger->sendsUnderWay;
    const auto ended = qScopeGuard([ledger] {
        --ledger->sendsUnderWay;
        ledger->sendsEnded.wakeAll();
    });
    for (const QString& group : restore.keys()) {
        if (!cells)
            co_return;
        auto sending = cells->notifier(proxiesActionProvider()).changeProxy(group, restore.value(group));
        co_await sending;
    }
    if (cells)
        cells->notifier(proxiesActionProvider()).updateGroupsDebounce();
}

QCoro::Task<void> RunNodeSelection::send(ProxySelectionUpdates selections, bool ignoreFailures)
{
    // Only the cells and the ledger are read after a wait: this object may
    // go first.
    QPointer<StateContainer> state = cells_;
    const std::shared_ptr<Ledger> ledger = ledger_;
    ++ledger->sendsUnderWay;
    const auto ended = qScopeGuard([ledger] {
        --ledger->sendsUnderWay;
        ledger->sendsEnded.wakeAll();
    });
    for (const QString& group : selections.keys()) {
        try {
            if (!state)
                throw TracedRuntimeError("the run's cells ended before the selection was sent");
            auto sending = state->notifier(proxiesActionProvider()).changeProxy(group, selections.value(group));
            co_await sending;
        } catch (...) {
            if (!ignoreFailures)
                throw;
        }
    }
}

void RunNodeSelection::sendSoon(const ProxySelectionUpdates& selections)
{
    if (cells_)
        cells_->notifier(proxiesActionProvider()).changeProxiesDebounce(selections);
}

} // namespace tovra::pages::shell
