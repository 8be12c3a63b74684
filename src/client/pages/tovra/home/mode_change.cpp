/*
 * Changes the proxy mode in one run, and changeMode admits a single run at a time. The steps first
 * pick and keep a node when the target is global mode, then set the mode and bring the
 * configuration to the core within a time limit, sending node selections before or after that as
 * the plan says. A running core has its groups refreshed at the end. Absent cells or services are
 * raised as exceptions, and applyModeChange turns these, other failures and a timeout into a
 * notice.
 */
#include "pages/tovra/home/mode_change.h"

#include "actions/detached_task.h"
#include "common/future_ext.h"
#include "pages/tovra/home/home_page_logic.h"
#include "pages/tovra/home/proxy_selection.h"
#include "pages/tovra/brand/gateway_error_texts.h"
#include "pages/tovra/brand/refused_write_texts.h"
#include "providers/app_state_cells.h"
#include "providers/derived_cells.h"
#include "pages/tovra/account/tovra_shell_services.h"
#include "views/frame_services.h"
#include "providers/service_cells.h"
#include "providers/state_container.h"

#include <qcoro/qcorotimer.h>

#include <exception>
#include <stdexcept>

using namespace Qt::StringLiterals;

namespace tovra::pages::home {

namespace {

class CellsGone : public std::runtime_error {
public:
    CellsGone() : std::runtime_error("the run's cells ended during a mode change") {}
};

class ControlsAbsent : public std::runtime_error {
public:
    ControlsAbsent() : std::runtime_error("nothing of the run to change the mode through") {}
};

// A bounded step as a result a time limit can race: true once it ended.
QCoro::Task<bool> ended(QCoro::Task<void> step)
{
    co_await step;
    co_return true;
}

QCoro::Task<void> pause(std::chrono::milliseconds duration)
{
    auto sleeping = QCoro::sleepFor(duration);
    co_await sleeping;
}

// A side of the run the change acts through, or the change fails.
template <class Side>
Side& present(Side* side)
{
    if (!side)
        throw ControlsAbsent();
    return *side;
}

} // namespace

ModeChange::ModeChange(StateContainer* cells, account::TovraShellServices& context, ModeChangeLimits limits,
                       QObject* parent)
    : QObject(parent), cells_(cells), context_(&context), limits_(limits)
{}

ModeChange* ModeChange::of(account::TovraShellServices& context)
{
    static const QString name = u"tovraModeChange"_s;
    StateContainer* cells = context.frame().cells();
    if (!cells)
        return nullptr;
    // Kept as a named direct child of the cells, so callers with the same cells share one object
    // and its running flag, and it ends with them. The context counts only when the object is
    // made; later calls get the one with the first context.
    if (auto* existing = cells->findChild<ModeChange*>(name, Qt::FindDirectChildrenOnly))
        return existing;
    auto* made = new ModeChange(cells, context, {}, cells);
    made->setObjectName(name);
    return made;
}

StateContainer& ModeChange::cells() const
{
    // Throws instead of handing out null, so the steps need no test of their own; the exception
    // ends the run.
    if (!cells_)
        throw CellsGone();
    return *cells_;
}

account::NodeSelection& ModeChange::selection() const
{
    return present(context_ ? context_->nodeSelection() : nullptr);
}

account::ProfileControl& ModeChange::profiles() const { return present(context_ ? context_->profiles() : nullptr); }

account::NodeGroupControl& ModeChange::groups() const { return present(context_ ? context_->nodeGroups() : nullptr); }

// Falls back to an absent frame instead of throwing, because failures are reported through it and
// a throw here would replace the one being told.
PageFrame& ModeChange::frame() const { return context_ ? context_->frame() : frame::absentFrame(); }

void ModeChange::setRunning(bool running)
{
    if (running_ == running)
        return;
    running_ = running;
    Q_EMIT runningChanged();
}

bool ModeChange::changeMode(Request request)
{
    if (running_ || !cells_)
        return false;
    // Busy from the tap on, not from the coroutine's first step.
    setRunning(true);
    runDetached(applyModeChange(std::move(request)), u"mode change"_s);
    return true;
}

QCoro::Task<void> ModeChange::applyModeChange(Request request)
{
    QPointer self{this};
    // Changes nothing after changeMode, which has set it already; it matters when this is called
    // directly.
    setRunning(true);
    bool inTime = true;
    std::exception_ptr failure;
    try {
        auto steps = runSteps(std::move(request));
        inTime = co_await steps;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    setRunning(false);
    // An exception leaves inTime true, so both are tested. Only a timeout without an exception
    // gets the timeout text.
    if (inTime && !failure)
        co_return;
    frame().showNotifier(failure ? brand::friendlyGatewayError(failure) : mode_change_texts::timedOut,
                         platform::MessageKind::failure);
}

// False means only that the configuration step outran its limit. Failures are thrown, and true
// also stands for a run that stopped because this object was gone.
QCoro::Task<bool> ModeChange::runSteps(Request request)
{
    QPointer self{this};
    ProxySelectionUpdates updates;
    if (request.mode == Mode::global && request.displayGroup) {
        // The groups in the cells may be newer than those of the tap; the request's own list steps
        // in only when they are empty.
        QList<Group> groups = cells().read(groupsProvider());
        if (groups.isEmpty())
            groups = request.groups;
        const QList<Proxy> candidates =
            request.displayProxies.isEmpty() ? displayProxies(getGroup(groups, u"GLOBAL"_s)) : request.displayProxies;
        const std::optional<QString> name =
            preferredGlobalProxyName(groups, candidates, request.selection, cells().read(selectedMapProvider()));
        if (name) {
            ProxySelectionUpdates chosen = proxySelectionUpdates(groups, request.displayGroup, candidates, *name);
            account::NodeSelection& road = selection();
            std::exception_ptr refused;
            try {
                auto keeping = road.keep(chosen);
                co_await keeping;
            } catch (...) {
                refused = std::current_exception();
            }
            // True ends the run quietly: the caller finds its own pointer null and shows nothing.
            if (!self)
                co_return true;
            if (refused) {
                // The stored node stays the choice and the road sends it
                // again; sending this one too would leave the core on a node
                // the screen does not show. The mode changes all the same.
                frame().showNotifier(brand::refusedWriteText(context_ ? context_->frameHooks().textContext()
                                                                      : brand::TextContext{},
                                                             brand::RefusedChange::nodeChoice, refused),
                                     platform::MessageKind::failure);
            } else {
                updates = std::move(chosen);
            }
        }
    }
    // Read after the wait for the write, during which it may have changed. This one value then
    // decides the rest of the run.
    const bool started = cells().read(isStartProvider());
    const ProxySelectionPlan plan = buildModeChangeProxySelectionPlan(started, request.mode, updates);
    const ProxySelectionUpdates before = selectionUpdatesForPhase(plan, ProxySelectionApplyPhase::beforeConfigUpdate);
    const ProxySelectionUpdates after = selectionUpdatesForPhase(plan, ProxySelectionApplyPhase::afterConfigUpdate);

    if (!before.isEmpty()) {
        // A stopped core may not hear them; the profile carries them anyway.
        auto sending = started ? applyProxySelectionsReliably(before) : selection().send(before, true);
        co_await sending;
        if (!self)
            co_return true;
    }
    // Set first, so that the update or apply below works with the new mode.
    profiles().changeMode(request.mode);
    if (started) {
        auto bounded =
            withTimeout<bool>(ended(profiles().updateConfigNow()), limits_.configUpdate, [] { return false; });
        // A timeout ends the run here, leaving out the later selections and the group refresh.
        if (!co_await bounded)
            co_return false;
        if (!self)
            co_return true;
        if (!after.isEmpty()) {
            auto sending = applyProxySelectionsReliably(after);
            co_await sending;
            if (!self)
                co_return true;
        }
        // Needed even when there was nothing to send afterwards, as then nothing has refreshed the
        // groups since the update.
        auto refreshing = groups().updateGroups();
        co_await refreshing;
        co_return true;
    }
    auto bounded = withTimeout<bool>(ended(profiles().applyProfile()), limits_.configUpdate, [] { return false; });
    if (!co_await bounded)
        co_return false;
    if (!self)
        co_return true;
    // Sends the whole list, including what went out before the apply, since a stopped core may
    // have missed it.
    if (!updates.isEmpty()) {
        auto sending = applyProxySelectionsReliably(updates);
        co_await sending;
    }
    co_return true;
}

QCoro::Task<void> ModeChange::applyProxySelectionsReliably(ProxySelectionUpdates updates)
{
    QPointer self{this};
    if (updates.isEmpty())
        co_return;
    std::exception_ptr last;
    for (int attempt = 0; attempt < limits_.attempts; ++attempt) {
        // The wait stands at the head of the next round because a catch block cannot await. It
        // grows: none before the first attempt, one retryStep before the second, two before the
        // third.
        if (attempt > 0) {
            auto waiting = pause(attempt * limits_.retryStep);
            co_await waiting;
            if (!self)
                co_return;
        }
        // Sending, settling and refreshing count as one attempt, so a failed refresh sends the
        // selections again.
        try {
            auto sending = selection().send(updates, false);
            co_await sending;
            if (!self)
                co_return;
            auto settling = pause(limits_.settle);
            co_await settling;
            if (!self)
                co_return;
            auto refreshing = groups().updateGroups();
            co_await refreshing;
            co_return;
        } catch (...) {
            last = std::current_exception();
        }
    }
    // Only the last attempt's error is raised. With a limit of zero attempts nothing is sent and
    // nothing is thrown.
    if (last)
        std::rethrow_exception(last);
}

} // namespace tovra::pages::home
