#pragma once
// Proxy groups, proxy choices and delay results: keeps the client's view of
// the core's groups up to date and changes the selected proxy of a group.

#include "actions/action_cell.h"
#include "models/delay.h"
#include "models/group.h"
#include "models/proxy_display.h"

#include <QString>

#include <qcoro/qcorotask.h>

namespace tovra {

class ProxiesAction : public ActionNotifier {
public:
    // Asks the core for its groups (again, up to three times 200 ms apart,
    // while it gives none) and writes them to the groups cell; any failure
    // leaves the groups empty and is only logged. Reads overlap (a mode
    // change, a node choice and the debounced refresh each start one): a
    // read asked before the one whose groups are written already is older
    // than what is shown and is dropped, so a late answer never puts back
    // what the core held before.
    QCoro::Task<void> updateGroups();
    // updateGroups once, 600 ms after the last call.
    void updateGroupsDebounce();
    void setDelay(const Delay& delay);
    // Many results as one change of the delay table.
    void setDelays(const QList<Delay>& delays);
    // Selects the proxy in the core's group, then closes or resets the core's
    // connections (by the setting) and asks for a new IP check.
    QCoro::Task<void> changeProxy(QString groupName, QString proxyName);
    // changeProxy and then updateGroupsDebounce, 600 ms after the last call
    // for any group: only the last call's change is made.
    void changeProxyDebounce(QString groupName, QString proxyName);
    // The same for the selections of one choice, sent in their order (a
    // failed one ends those that remain), on the same one timer: a later
    // call of either replaces the pending selections as a whole.
    void changeProxiesDebounce(ProxySelectionUpdates selections);
    // Remembers the group shown as current in the current profile.
    void updateCurrentGroupName(const QString& groupName);

private:
    QCoro::Task<QList<Group>> fetchGroups();
    // changeProxy for each selection then updateGroupsDebounce; nobody
    // awaits it, so a failure is logged here.
    QCoro::Task<void> changeProxyJob(ProxySelectionUpdates selections);

    // The reads of the groups sent so far, and the number of the one whose
    // groups the cell holds.
    quint64 groupReadsSent_ = 0;
    quint64 groupReadWritten_ = 0;
};

const CellDef<ProxiesAction>& proxiesActionProvider();

} // namespace tovra
