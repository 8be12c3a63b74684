/*
 * Turns the shell's data and the core's cells into the values the home page shows, and sends the
 * page's actions on. A new shell, a signal of its parts, a new clock and a woken cell all lead to
 * takeIn, which reads everything afresh, renews the cell subscriptions, stores the derived group,
 * nodes and selection, and only then signals what differs. The actions work on those stored
 * values: a connect tap runs through the connect control, a mode goes to the mode change of the
 * frame's cells, a node to the node selection service, and chain settings leave as signals.
 */
#include "pages/tovra/home/home_page_model.h"

#include "actions/detached_task.h"
#include "actions/update_prompt.h"
#include "pages/tovra/account/plan_helpers.h"
#include "pages/tovra/account/shell_formatters.h"
#include "pages/tovra/brand/refused_write_texts.h"
#include "pages/tovra/home/chain_switch.h"
#include "pages/tovra/home/proxy_selection.h"
#include "providers/app_state_cells.h"
#include "providers/derived_cells.h"
#include "pages/tovra/account/tovra_shell_services.h"
#include "views/frame_services.h"
#include "providers/settings_cells.h"

#include <QQmlEngine>
#include <QTimer>

#include <memory>
#include <utility>

#include <qcoro/qcorotimer.h>

using namespace Qt::StringLiterals;

namespace tovra::pages::home {

// The clock and the four parts are set before the body runs, because takeIn at its end calls the
// clock and pushes values into the parts without a null check.
HomePageModel::HomePageModel(QObject* parent)
    : QObject(parent), now_([] { return account::nowInSeconds(); }), header_(new HomeHeader(this)),
      notices_(new HomeNotices(this)), speed_(new HomeSpeed(this)), card_(new HomeCard(this))
{
    ConnectControl::Hooks hooks;
    hooks.mounted = [this] { return shown_; };
    hooks.openStore = [this] {
        if (shell_)
            shell_->selectPage(account::TovraPage::store);
    };
    hooks.refreshProfile = [this]() -> QCoro::Task<bool> {
        // The hook is no coroutine itself: it passes the session's task through. The inner lambda
        // is one, but captures nothing, so its frame does not depend on a closure that is already
        // gone.
        if (!shell_)
            return []() -> QCoro::Task<bool> { co_return false; }();
        return shell_->session()->refreshProfileForHome();
    };
    hooks.changeStatus = [this](bool target) -> QCoro::Task<void> {
        account::TovraShellServices* services = account::TovraShellServices::of(this);
        // Without the services or their profile control the change ends at once, with neither an
        // effect nor an error.
        if (!services || !services->profiles())
            return []() -> QCoro::Task<void> { co_return; }();
        return target ? services->profiles()->startProxy() : services->profiles()->stopProxy();
    };
    // The frame is found when it is needed, never here: QML hands the model
    // its context only after making it. A tap takes the cells of the frame
    // then; until the shell is given, the page shows the values of none.
    control_ = new ConnectControl(nullptr, std::move(hooks), {}, this);
    takeIn(nullptr);
}

void HomePageModel::setShell(account::TovraShellState* shell)
{
    if (shell_ == shell)
        return;
    // Every connection to the old shell's parts has this object as its context, so deleting it
    // cuts them all together. Otherwise the old shell would go on waking the model.
    delete shellWatch_;
    shellWatch_ = nullptr;
    shell_ = shell;
    if (shell_) {
        shellWatch_ = new QObject(this);
        // Unlike a cell, a shell part in the model's thread recomputes at once, inside its own
        // emit, without the queue of scheduleRecompute.
        auto watch = [this](auto* part, auto signal) { connect(part, signal, shellWatch_, [this] { recompute(); }); };
        watch(shell_->accountState(), &account::TovraShellAccount::accountChanged);
        watch(shell_->accountState(), &account::TovraShellAccount::homeAccountLoadingChanged);
        watch(shell_.data(), &account::TovraShellState::resetNoticeDismissedChanged);
        watch(shell_->tun(), &account::TovraShellTun::chainSettingsChanged);
        watch(shell_->tun(), &account::TovraShellTun::chainEffectChanged);
        watch(shell_->clientData(), &account::TovraShellClientData::clientConfigChanged);
        watch(shell_->storeData(), &account::ShellStoreData::plansChanged);
        watch(shell_->checkInData(), &account::ShellCheckInData::checkedInTodayChanged);
        watch(shell_->checkInData(), &account::ShellCheckInData::checkInAttemptedChanged);
    }
    // Runs for a null shell too, which puts the default inputs in place. shellChanged comes last,
    // so its listeners already find the new shell's values.
    recompute();
    Q_EMIT shellChanged();
}

// The connect control asks for this flag through its mounted hook, and handleTap reads it before
// lifting the busy state.
void HomePageModel::setShown(bool shown)
{
    if (shown_ == shown)
        return;
    shown_ = shown;
    Q_EMIT shownChanged();
}

void HomePageModel::setNow(std::function<qint64()> now)
{
    // The function must not be empty: the recompute that follows calls it at once, and an empty
    // std::function throws.
    now_ = std::move(now);
    recompute();
}

double HomePageModel::buttonDiameter(double height, double width, double screenHeight, double othersHeight) const
{
    // The notice count and the chain switch come from the model, so the result can change while
    // all four arguments stay the same.
    return connectButtonDiameter({height, width, screenHeight, notices_->noticeCount(), chain_.enabled, othersHeight});
}

bool HomePageModel::compact(double height, double screenHeight) const
{
    return isCompactHome(homeAvailableHeight(height, screenHeight));
}

bool HomePageModel::veryCompact(double height, double screenHeight) const
{
    return isVeryCompactHome(homeAvailableHeight(height, screenHeight));
}

void HomePageModel::scheduleRecompute()
{
    // A recompute inside a cell's callback would end the subscription that is calling, since
    // takeIn replaces the watches; the zero timer waits until the callback has returned. If three
    // cells change in one turn, the first starts the timer and the other two stop here.
    if (recomputeQueued_)
        return;
    recomputeQueued_ = true;
    QTimer::singleShot(0, this, [this] {
        // Cleared before the recompute, so that a cell changing during it can queue another one
        // instead of being lost.
        recomputeQueued_ = false;
        recompute();
    });
}

// A direct call does not cancel a queued recompute, which then still runs.
void HomePageModel::recompute() { takeIn(account::TovraShellServices::frameOf(this).cells()); }

// Null cells are allowed: nothing is subscribed and the groups are empty, while connected_, the
// speed, the card's mode and tun state and the header's update keep their last values.
void HomePageModel::takeIn(StateContainer* cells)
{
    HomeInputs in;
    if (shell_) {
        in.account = shell_->accountState()->current();
        in.accountLoading = shell_->accountState()->homeAccountLoading();
        in.plans = shell_->planList();
        in.resetNoticeDismissed = shell_->resetNoticeDismissed();
        in.checkedInToday = shell_->checkInData()->checkedInToday();
        in.checkInStarted = shell_->checkInData()->checkInAttempted();
    }
    // Kept for the comparison at the end, as both members are overwritten next.
    const TovraChainSettings chainBefore = chain_;
    const TovraChainState effectBefore = chainEffect();
    chain_ = shell_ ? shell_->tun()->settings() : TovraChainSettings{};
    chainEffect_ = shell_ ? shell_->tun()->chainEffect() : tovraChainEffectFor(TovraChainInRun{}, chain_);
    // Read once, so that the facts, the header's text and the notices are judged for the same
    // moment.
    const qint64 now = now_();
    const HomeFacts facts = homeFacts(in, now);

    // The new subscriptions come before the old ones end, so that a cell
    // watched before and after is not dropped and built again in between.
    std::unique_ptr<QObject> previous(watches_);
    watches_ = new QObject(this);
    auto wake = [this](const auto&) { scheduleRecompute(); };

    const bool hadGroup = group_.has_value();
    const QString groupName = displayGroupName();
    QList<Group> groups;
    std::optional<QString> watched;
    // An inactive account leaves the list empty whatever the core's cell holds, and the display
    // group is then looked for in that empty list.
    if (cells && facts.active) {
        cells->listen(currentGroupsStateProvider(), watches_, wake);
        groups = cells->read(currentGroupsStateProvider()).value;
    }
    // The display group and its nodes (thousands, each name checked) are
    // found again only for a new groups value, not for every change of the
    // mode, the selection or the account.
    const bool sameGroups = groups.isSharedWith(groups_) || (groups.isEmpty() && groups_.isEmpty());
    groups_ = std::move(groups);
    // In the first run both lists may be empty and so count as the same; the flag makes the group
    // and nodes be derived that once all the same.
    if (!nodesTaken_ || !sameGroups) {
        group_ = displayGroup(groups_);
        proxies_ = displayProxies(group_);
        nodesTaken_ = true;
    }
    if (cells) {
        if (group_) {
            cells->listen(selectedProxyNameProvider()(group_->name), watches_, wake);
            watched = cells->read(selectedProxyNameProvider()(group_->name));
        }
        cells->listen(patchClashConfigProvider(), watches_, wake);
        cells->listen(isStartProvider(), watches_, wake);
        // A traffic sample comes every second: it redraws the speed alone.
        cells->listen(trafficsProvider(), watches_, [this](const auto& traffics) { takeSpeed(traffics); });
        takeSpeed(cells->read(trafficsProvider()));
        cells->listen(availableUpdateProvider(), watches_, wake);
    }
    account::TovraShellServices* context = cells ? account::TovraShellServices::of(this) : nullptr;
    // Looked up in each run because the mode change is a child of the frame's cells: other cells
    // bring another one.
    card_->watchModeChange(context ? ModeChange::of(*context) : nullptr);
    const bool hasNodes = group_ && !proxies_.isEmpty();
    const std::optional<QString> shownBefore = selection_;
    const bool chainInEffect = chainEffect_ == TovraChainState::applied;
    selection_ = effectiveSelectedName(proxies_, watched, chain_, chainInEffect);
    // This second name, found with the last argument false, is not published; it only goes into
    // the request that chooseMode makes.
    selectionNoFallback_ = effectiveSelectedName(proxies_, watched, chain_, chainInEffect, false);
    const std::optional<Proxy> selected = selectedProxy(proxies_, selection_);

    // The model's own values are all in place before the first signal, so
    // that whoever a signal wakes (the node picker, the delay watch, a
    // connect tap) reads this recompute's groups, nodes and flags.
    const bool wasActive = std::exchange(active_, facts.active);
    const bool hadNodes = std::exchange(hasNodes_, hasNodes);
    const bool wasConnected = connected_;
    if (cells)
        connected_ = cells->read(isStartProvider());
    if (wasActive != active_)
        Q_EMIT activeChanged();
    if (hadNodes != hasNodes_)
        Q_EMIT hasNodesChanged();
    // Compares presence and name only: a group that gets other nodes under the same name sends no
    // signal here.
    if (hadGroup != group_.has_value() || groupName != displayGroupName())
        Q_EMIT displayGroupChanged();
    if (shownBefore != selection_)
        Q_EMIT selectionChanged();
    if (wasConnected != connected_)
        Q_EMIT connectedChanged();
    if (cells) {
        const PatchClashConfig patch = cells->read(patchClashConfigProvider());
        card_->setMode(enumQText(patch.mode));
        card_->setTunEnabled(patch.tun.enable);
        header_->setUpdate(cells->read(availableUpdateProvider()));
    }
    header_->setStatus(homeStatusText(facts, in, selected, now));
    notices_->take(facts, in.account, now);
    card_->setNodeRow(homeNodeRowValue(facts.active, hasNodes, in.accountLoading, selected));
    // An active plan with nodes gives "picker", an active plan without them "recovery", and no
    // active plan an empty text.
    card_->setNodeAction(facts.active ? hasNodes ? u"picker"_s : u"recovery"_s : QString());
    // Reading *selection_ relies on selectedProxy finding no node when there is no selection.
    card_->setDelayNodeName(facts.active && hasNodes && selected ? *selection_ : QString());
    card_->setChain(chain_.enabled, chain_.ready(), chainEffect() == TovraChainState::applied);
    if (chainBefore != chain_ || effectBefore != chainEffect())
        Q_EMIT chainChanged();
}

template <class List>
void HomePageModel::takeSpeed(const List& traffics)
{
    // The newest sample is the last in the list. An empty list counts as a zero sample, so the
    // meter falls to zero instead of keeping an old speed.
    speed_->take(traffics.size() > 0 ? traffics[traffics.size() - 1] : Traffic{});
}

void HomePageModel::setConnectBusy(bool busy)
{
    if (connectBusy_ == busy)
        return;
    connectBusy_ = busy;
    Q_EMIT connectBusyChanged();
}

void HomePageModel::tapConnect() { runDetached(handleTap(), u"connect"_s); }

QCoro::Task<void> HomePageModel::handleTap()
{
    // Nothing is awaited between this test and setConnectBusy, so a second tap cannot slip in
    // between.
    if (connectBusy_)
        co_return;
    // The model can be destroyed during either wait below. The pointer is tested after each one,
    // before a member is used, and a failure is then dropped with the model.
    QPointer self{this};
    setConnectBusy(true);
    control_->setCells(account::TovraShellServices::frameOf(this).cells());
    // A co_await cannot stand in a catch block, and the busy tail has to follow a failed press
    // too. The exception is therefore kept and thrown again after the tail.
    std::exception_ptr failure;
    try {
        auto pressing = control_->handleConnectPressed(active_, hasNodes_);
        co_await pressing;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    QTimer tail;
    tail.setSingleShot(true);
    // A coarse timer may be off by about 5 percent, some 22 ms of these 450.
    tail.setTimerType(Qt::PreciseTimer);
    tail.start(busyTail);
    // The timeout can only arrive through the event loop, so starting the timer before awaiting it
    // cannot miss it.
    co_await tail;
    if (!self)
        co_return;
    if (shown_)
        setConnectBusy(false);
    if (failure)
        std::rethrow_exception(failure);
}

StateContainer* HomePageModel::cells() const { return account::TovraShellServices::frameOf(this).cells(); }

GatewayClientConfig HomePageModel::clientConfig() const
{
    return shell_ ? shell_->clientData()->config() : GatewayClientConfig();
}

QCoro::Task<bool> HomePageModel::refreshProfile()
{
    if (!shell_)
        co_return false;
    auto refreshing = shell_->session()->refreshProfileForHome();
    const bool refreshed = co_await refreshing;
    co_return refreshed;
}

QCoro::Task<bool> HomePageModel::refreshMissingNodes()
{
    auto refreshing = control_->refreshMissingNodes();
    const bool refreshed = co_await refreshing;
    co_return refreshed;
}

account::ChainSettingsObject* HomePageModel::chainObject(TovraChainSettings settings) const
{
    // Judged for the settings passed in, which may be a proposal and not those in force. It is
    // worked out before the settings are moved into the object.
    const TovraChainState effect =
        shell_ ? shell_->tun()->chainEffectFor(settings) : tovraChainEffectFor(TovraChainInRun{}, settings);
    auto* object = new account::ChainSettingsObject(std::move(settings), nullptr, effect);
    // The object has no parent and the JavaScript engine collects it. No pointer to it is kept
    // here, and each signal needs an object of its own.
    QQmlEngine::setObjectOwnership(object, QQmlEngine::JavaScriptOwnership);
    return object;
}

void HomePageModel::chooseMode(const QString& mode)
{
    // Reported before any test, so a mode that is ignored afterwards is reported too.
    Q_EMIT operationRequested(u"chooseMode"_s, {mode});
    Mode chosen;
    if (mode == u"rule"_s)
        chosen = Mode::rule;
    else if (mode == u"global"_s)
        chosen = Mode::global;
    else
        return;
    account::TovraShellServices* context = account::TovraShellServices::of(this);
    ModeChange* change = context ? ModeChange::of(*context) : nullptr;
    if (!change)
        return;
    // Copies the page's state as of the tap, so a recompute during the change does not alter what
    // it works on. If a change already runs, changeMode returns false and the tap has no effect.
    ModeChange::Request request{groups_, group_, proxies_, selectionNoFallback_, chosen};
    change->changeMode(std::move(request));
}

void HomePageModel::chooseNode(const QString& name)
{
    Q_EMIT operationRequested(u"chooseNode"_s, {name});
    // Kept in the profile at once and sent now, not waited for: a failed
    // send ends the sends that remain, and the choice stays kept.
    account::TovraShellServices* services = account::TovraShellServices::of(this);
    if (account::NodeSelection* road = services ? services->nodeSelection() : nullptr) {
        const ProxySelectionUpdates updates = proxySelectionUpdates(groups_, group_, proxies_, name);
        // The write starts before the send, but its task is awaited in takeKeptChoice, so the send
        // does not wait for the outcome.
        auto keeping = road->keep(updates);
        runDetached(road->send(updates, false), u"node choice"_s);
        runDetached(takeKeptChoice(std::move(keeping), name), u"node choice kept"_s);
        return;
    }
    // With no node selection service there is nothing to keep or send, so the chain's entry
    // follows at once.
    makeChainEntry(name);
}

void HomePageModel::makeChainEntry(const QString& name)
{
    // chain_ stays as it is here: the new settings leave by signal and are taken in when the shell
    // reports changed chain settings. No result means no signal.
    if (std::optional<TovraChainSettings> next = chainAfterChoice(chain_, name))
        Q_EMIT chainSettingsChosen(chainObject(std::move(*next)), displayGroupName());
}

// The task and the name are taken by value, because this goes on after chooseNode has returned.
QCoro::Task<void> HomePageModel::takeKeptChoice(QCoro::Task<void> keeping, QString name)
{
    QPointer self{this};
    std::exception_ptr refused;
    try {
        co_await keeping;
    } catch (...) {
        refused = std::current_exception();
    }
    // With the model gone, neither an entry is made nor a refusal shown.
    if (!self)
        co_return;
    if (!refused) {
        // Only a kept choice becomes the chain's entry, with the chain as it
        // is now (switched off meanwhile, it takes none).
        makeChainEntry(name);
        co_return;
    }
    // The stored node stays the choice, and the entry with it: the road puts
    // the stored node back in the core. The database's own text is in the
    // log already.
    account::TovraShellServices* services = account::TovraShellServices::of(self);
    if (!services)
        co_return;
    services->frame().showNotifier(
        brand::refusedWriteText(services->frameHooks().textContext(), brand::RefusedChange::nodeChoice, refused),
        platform::MessageKind::failure);
}

void HomePageModel::switchChain(bool enabled)
{
    ChainSwitch change = chainSwitch(chain_, enabled, selection_, proxies_);
    // Copied, since the settings may be needed again for the second signal. The choice goes out
    // before the dialog is asked for.
    Q_EMIT chainSettingsChosen(chainObject(change.settings), displayGroupName());
    if (change.openSettings)
        Q_EMIT chainSettingsAsked(chainObject(std::move(change.settings)),
                                  change.candidate ? QVariant(*change.candidate) : QVariant(), displayGroupName());
}

void HomePageModel::openChainSettings()
{
    Q_EMIT chainSettingsAsked(chainObject(chain_), selection_ ? QVariant(*selection_) : QVariant(), displayGroupName());
}

} // namespace tovra::pages::home
