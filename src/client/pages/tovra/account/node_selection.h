#pragma once
// The one road of a node choice: the nodes a user chose made the selections
// of their groups, whoever chose them (a node picked on the home page, the
// nodes a mode change keeps in use, the chain's entry). A choice is kept in
// the current profile, so that every configuration the core gets from now on
// carries it, and sent to the core, which selects it in the running groups.
// The run's works on the profiles and proxies actions
// (shell/shell_run_services.h); a test hands its own; without one no choice
// is kept or sent.
#include "models/proxy_display.h"

#include <qcoro/qcorotask.h>

namespace tovra::pages::account {

class NodeSelection {
public:
    virtual ~NodeSelection() = default;

    // Each node of `selections` kept as the selection of its group in the
    // current profile, in order (nothing without one): the profile shows
    // them at once, and the task ends once they are stored. When the
    // database refuses them, the profile shows the stored nodes again, and
    // the core, which may have been sent the refused ones, is sent the
    // stored ones once the sends under way have ended (unless the group was
    // chosen again meanwhile): what the screen shows is what the core uses.
    // The refusal is then passed on, for the caller to tell. Nobody needs to
    // wait for the task.
    virtual QCoro::Task<void> keep(ProxySelectionUpdates selections) = 0;
    // Each node of `selections` selected in the core's group now, in order,
    // each followed by the core's connections closed or reset (by the
    // setting). A send that fails (no core) ends those that remain and is
    // passed on; with `ignoreFailures` it is dropped and the next follows.
    virtual QCoro::Task<void> send(ProxySelectionUpdates selections, bool ignoreFailures) = 0;
    // The same 600 ms after the last call, then the groups read again; one
    // timer serves every group, so a later call's selections replace those
    // still pending as a whole. A failure is logged.
    virtual void sendSoon(const ProxySelectionUpdates& selections) = 0;
};

} // namespace tovra::pages::account
