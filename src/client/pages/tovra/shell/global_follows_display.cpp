#include "pages/tovra/shell/global_follows_display.h"

#include "actions/detached_task.h"
#include "common/print.h"
#include "pages/tovra/account/node_display.h"
#include "providers/app_state_cells.h"
#include "providers/derived_cells.h"
#include "providers/settings_cells.h"
#include "providers/with_rollback.h"

#include <QTimer>

#include <algorithm>
#include <exception>

using namespace Qt::StringLiterals;

namespace tovra::pages::shell {

namespace {

const QString globalGroupName = u"GLOBAL"_s;

} // namespace

GlobalFollowsDisplay::GlobalFollowsDisplay(StateContainer& cells, account::NodeSelection& road)
    : cells_(&cells), road_(road)
{
    auto wake = [this](const auto&) { schedule(); };
    cells.listen(groupsProvider(), this, wake);
    cells.listen(currentGroupsStateProvider(), this, wake);
    cells.listen(patchClashConfigProvider(), this, wake);
    cells.listen(selectedMapProvider(), this, wake);
    schedule();
}

void GlobalFollowsDisplay::schedule()
{
    if (queued_)
        return;
    queued_ = true;
    QTimer::singleShot(0, this, [this] {
        queued_ = false;
        check();
    });
}

void GlobalFollowsDisplay::check()
{
    if (!cells_)
        return;
    if (cells_->read(patchClashConfigProvider()).mode != Mode::rule) {
        // Global mode shows GLOBAL itself; direct mode reads no rule.
        keepTriedOver_.reset();
        sendTriedOver_.reset();
        return;
    }
    const std::optional<Group> global = getGroup(cells_->read(groupsProvider()), globalGroupName);
    const std::optional<Group> shown = account::tovraDisplayGroup(cells_->read(currentGroupsStateProvider()).value);
    if (!global || !shown || shown->name == globalGroupName)
        return;
    const QString target = shown->name;
    if (std::none_of(global->all.cbegin(), global->all.cend(), [&](const Proxy& p) { return p.name == target; }))
        return;
    // The node the display group selects will do as well: the selections
    // a mode change to global keeps are written while the rules are still
    // read, the group's and GLOBAL's on the same node.
    const std::optional<QString> node = cells_->read(selectedProxyNameProvider()(target));
    const auto follows = [&](const QString& selected) { return selected == target || (node && selected == *node); };
    const QString stored = cells_->read(selectedMapProvider()).value(globalGroupName);
    const QString inCore = global->now.value_or(QString());
    const bool coreOff = !follows(inCore);
    // The core takes the stored selections with every configuration: one
    // stored elsewhere is kept anew (and sent). None stored leaves the core
    // on its own choice, kept only when that leads elsewhere.
    const bool keepNeeded = stored.isEmpty() ? coreOff : !follows(stored);
    if (!keepNeeded)
        keepTriedOver_.reset();
    if (!coreOff)
        sendTriedOver_.reset();
    const bool keep = keepNeeded && keepTriedOver_ != stored;
    const bool send = keep || (coreOff && sendTriedOver_ != inCore);
    if (!send)
        return;
    if (keep)
        keepTriedOver_ = stored;
    sendTriedOver_ = inCore;
    runDetached(follow(target, keep, send), u"GLOBAL follows the display group"_s);
}

QCoro::Task<void> GlobalFollowsDisplay::follow(QString target, bool keep, bool send)
{
    QPointer self{this};
    const ProxySelectionUpdates selection{{globalGroupName, target}};
    try {
        if (keep) {
            auto keeping = road_.keep(selection);
            co_await keeping;
            if (!self)
                co_return;
        }
        // A selection the database refused is not sent: the road puts the
        // stored one back in the core.
        if (send) {
            auto sending = road_.send(selection, false);
            co_await sending;
        }
    } catch (...) {
        // Nobody asked for this one: the next pick or mode change tries again.
        commonPrint().log(u"GLOBAL did not follow "_s + target + u": "_s + describeError(std::current_exception()),
                          LogLevel::warning);
    }
}

} // namespace tovra::pages::shell
