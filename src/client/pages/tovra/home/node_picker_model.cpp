/*
 * Backs the picker's list and runs its refresh and its delay test. setHome() copies the page's
 * values into the inputs and passes them to setInputs(), which resets the rows and subscribes to
 * the delay cells and, if no name was given, to the group's selection. Rows are computed on demand
 * in data() from those copies, and changes in the cells come back as dataChanged. The two actions
 * are coroutines that share one pair of busy flags and look at the picker again after each wait
 * before they report.
 */
#include "pages/tovra/home/node_picker_model.h"

#include "actions/detached_task.h"
#include "pages/tovra/home/home_page_logic.h"
#include "pages/tovra/home/delay_pill.h"
#include "pages/tovra/home/home_page_model.h"
#include "pages/tovra/brand/gateway_error_texts.h"
#include "models/group_computations.h"
#include "pages/tovra/account/chain_status.h"
#include "pages/tovra/account/node_display.h"
#include "pages/tovra/account/shell_formatters.h"
#include "providers/app_state_cells.h"
#include "providers/derived_cells.h"
#include "pages/tovra/account/tovra_shell_services.h"
#include "views/frame_services.h"
#include "providers/state_container.h"

#include <QTimer>

using namespace Qt::StringLiterals;

namespace tovra::pages::home {

NodePickerModel::NodePickerModel(QObject* parent) : QAbstractListModel(parent)
{
    connect(this, &NodePickerModel::busyChanged, this, &NodePickerModel::subtitleChanged);
    connect(this, &NodePickerModel::inputsChanged, this, &NodePickerModel::subtitleChanged);
}

NodePickerModel::~NodePickerModel() = default;

HomePageModel* NodePickerModel::home() const { return home_.data(); }

void NodePickerModel::setHome(HomePageModel* home)
{
    // A null page is ignored, so the inputs taken earlier stay in place.
    if (home == home_.data() || !home)
        return;
    home_ = home;
    NodePickerInputs inputs;
    if (home->group())
        inputs.group = *home->group();
    inputs.proxies = home->proxies();
    // An empty selection leaves selectedName unset, which makes setInputs() follow the core's
    // selection for the group instead of a fixed name.
    if (!home->selection().isEmpty())
        inputs.selectedName = home->selection();
    inputs.clientConfig = home->clientConfig();
    inputs.chainEnabled = home->chainSettings().enabled;
    inputs.chainReady = home->chainSettings().ready();
    inputs.chainEntry = home->chainSettings().entry.value_or(QString());
    inputs.chainEffect = home->chainEffect();
    NodePickerHooks hooks;
    // The page may be gone by the time the hook is called, hence the QPointer. The hook then
    // yields false, which runRefresh() takes as nothing refreshed, so no delay test follows.
    hooks.refresh = [page = QPointer(home)]() -> QCoro::Task<bool> {
        if (!page)
            return []() -> QCoro::Task<bool> { co_return false; }();
        return page->refreshProfile();
    };
    setInputs(std::move(inputs), home->cells(), std::move(hooks));
    // The chain may come into effect, leave it or stay out of it for
    // another reason while the picker is open: the core takes a
    // configuration after the picker was given its inputs.
    connect(home, &HomePageModel::chainChanged, this, [this] {
        if (!home_)
            return;
        // Only the four chain fields are replaced here; the group, the nodes and the given
        // selection stay as taken. inputsChanged makes the note, and through the constructor's
        // connection the subtitle, be read again.
        inputs_.chainEnabled = home_->chainSettings().enabled;
        inputs_.chainReady = home_->chainSettings().ready();
        inputs_.chainEntry = home_->chainSettings().entry.value_or(QString());
        inputs_.chainEffect = home_->chainEffect();
        Q_EMIT inputsChanged();
    });
    Q_EMIT homeChanged();
}

void NodePickerModel::setInputs(NodePickerInputs inputs, StateContainer* cells, NodePickerHooks hooks)
{
    beginResetModel();
    inputs_ = std::move(inputs);
    cells_ = cells;
    hooks_ = std::move(hooks);
    if (!hooks_.testDelays)
        hooks_.testDelays = [this](GatewayClientConfig config, Group group, QList<Proxy> proxies) {
            return testThroughContext(std::move(config), std::move(group), std::move(proxies));
        };
    // Run inside the reset, so that views reading the rows again after endResetModel() already
    // find the delays of the new cells and group.
    watchDelays();
    endResetModel();
    delete selectionWatch_;
    selectionWatch_ = nullptr;
    // A given name is fixed and needs no subscription. This comes after the reset because
    // setSelected() signals single rows, which must be rows of the new list.
    if (inputs_.selectedName) {
        setSelected(inputs_.selectedName);
    } else if (cells_) {
        selectionWatch_ = new QObject(this);
        const auto cell = selectedProxyNameProvider()(inputs_.group.name);
        cells_->listen(cell, selectionWatch_, [this](const std::optional<QString>& name) { setSelected(name); });
        setSelected(cells_->read(cell));
    }
    Q_EMIT inputsChanged();
    Q_EMIT busyChanged();
}

void NodePickerModel::setShown(bool shown)
{
    if (shown_ == shown)
        return;
    shown_ = shown;
    Q_EMIT shownChanged();
}

// The checks run from off, through unconfigured, to in effect, and the first that holds decides. A
// chain that is enabled and ready but not applied reaches the last line, which gives the reason.
QString NodePickerModel::chainNote() const
{
    if (!inputs_.chainEnabled)
        return {};
    if (!inputs_.chainReady)
        return u"链式代理入口待配置"_s;
    if (inputs_.chainEffect == TovraChainState::applied)
        return u"链式代理入口已生效"_s;
    // Why it is not, as the chain panel says it under its pill.
    return account::chainNotInEffectMessage(inputs_.chainEffect, inputs_.chainEntry);
}

QString NodePickerModel::subtitle() const
{
    // A running action hides the count. Otherwise 12 nodes with the chain off give "12 个节点", and
    // with the chain on, ready and applied "12 个节点 · 当前选择为链式入口".
    if (refreshing_)
        return u"正在更新节点"_s;
    if (testing_)
        return u"正在检测延迟"_s;
    const QString count = QString::number(inputs_.proxies.size());
    if (!inputs_.chainEnabled)
        return count + u" 个节点"_s;
    if (!inputs_.chainReady)
        return count + u" 个节点 · 配置落地代理后生效"_s;
    return count
           + (inputs_.chainEffect == TovraChainState::applied ? u" 个节点 · 当前选择为链式入口"_s
                                                               : u" 个节点 · 链式代理未生效"_s);
}

StateContainer* NodePickerModel::cells() const { return cells_; }

QCoro::Task<bool> NodePickerModel::testThroughContext(GatewayClientConfig config, Group group, QList<Proxy> proxies)
{
    // The same test the shell runs after a node update, by the same side of
    // the run; without one nothing is tested.
    account::TovraShellServices* services = account::TovraShellServices::of(this);
    // Returning false here ends up in runTest() as the message that the core is not ready, shown
    // when the test was asked to notify.
    if (!services || !services->nodeGroups())
        co_return false;
    auto testing = services->nodeGroups()->testNodeDelays(std::move(config), std::move(group), std::move(proxies));
    const bool tested = co_await testing;
    co_return tested;
}

int NodePickerModel::rowCount(const QModelIndex& parent) const
{
    // The list is flat: a valid parent is a row, and rows have no children.
    return parent.isValid() ? 0 : int(inputs_.proxies.size());
}

QVariant NodePickerModel::data(const QModelIndex& index, int role) const
{
    // Also keeps row() within the bounds of the proxies, which the indexing below relies on.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const Proxy& proxy = inputs_.proxies[index.row()];
    switch (role) {
    case NameRole:
        return proxy.name;
    case LabelRole:
    case Qt::DisplayRole:
        // Only the label is shortened. NameRole keeps the full name, which is what the selection
        // is compared with and what choose() sends.
        return account::nodeName(proxy.name.left(maxShownNodeNameLength));
    case SelectedRole:
        return selected_ && proxy.name == *selected_;
    case DelayTextRole:
        return account::delayText(delayOf(proxy.name), delayMultiplier());
    case DelayToneRole:
        // The tone is taken from the same text that DelayTextRole returns, so the two roles cannot
        // disagree.
        return delayToneName(delayPillTone(account::delayText(delayOf(proxy.name), delayMultiplier())));
    default:
        return {};
    }
}

QHash<int, QByteArray> NodePickerModel::roleNames() const
{
    return {{NameRole, "name"},
            {LabelRole, "label"},
            {SelectedRole, "selected"},
            {DelayTextRole, "delayText"},
            {DelayToneRole, "delayTone"}};
}

void NodePickerModel::watchDelays()
{
    // All four subscriptions hang on this one object, so deleting it ends them together before new
    // ones are made.
    delete delayWatch_;
    delayWatch_ = nullptr;
    if (!cells_)
        return;
    delayWatch_ = new QObject(this);
    // The same cells a node's delay cell reads, followed once for the list.
    const auto url = realTestUrlProvider()(inputs_.group.testUrl);
    cells_->listen(url, delayWatch_, [this](const QString& value) {
        delayUrl_ = value;
        delaysChanged();
    });
    cells_->listen(groupsProvider(), delayWatch_, [this](const QList<Group>& value) {
        groups_ = value;
        delaysChanged();
    });
    cells_->listen(selectedMapProvider(), delayWatch_, [this](const OrderedMap<QString, QString>& value) {
        selectedMap_ = value;
        delaysChanged();
    });
    cells_->listen(delayDataSourceProvider(), delayWatch_, [this](const DelayMap& value) {
        delays_ = value;
        delaysChanged();
    });
    // The first values are stored directly, without delaysChanged(), since the caller's model
    // reset makes the rows be read anyway.
    delayUrl_ = cells_->read(url);
    groups_ = cells_->read(groupsProvider());
    selectedMap_ = cells_->read(selectedMapProvider());
    delays_ = cells_->read(delayDataSourceProvider());
}

void NodePickerModel::delaysChanged()
{
    // Thousands of results stored one by one reach the rows once.
    if (delaysQueued_)
        return;
    delaysQueued_ = true;
    QTimer::singleShot(0, this, [this] {
        // Cleared before the signal, so a change that arrives while the views react queues another
        // round instead of being lost.
        delaysQueued_ = false;
        // With no rows the last index would be -1, which is not a valid range to signal.
        if (!inputs_.proxies.isEmpty())
            Q_EMIT dataChanged(index(0), index(int(inputs_.proxies.size()) - 1), {DelayTextRole, DelayToneRole});
    });
}

std::optional<qint64> NodePickerModel::delayOf(const QString& name) const
{
    if (!cells_)
        return std::nullopt;
    // The name is first resolved through the groups and the selected map, and the delay is then
    // looked up under the resolved name and its test address. This is why a change in any of the
    // four watched cells has to refresh the rows.
    const SelectedProxyState state = computeRealSelectedProxyState(name, groups_, selectedMap_);
    return storedDelay(delays_, state.delayTestUrl(delayUrl_), state.proxyName);
}

void NodePickerModel::setSelected(std::optional<QString> name)
{
    if (name == selected_)
        return;
    // The new name is in place before any signal, so a view that reads SelectedRole in response
    // gets the new state. Going from "A" to "B" in a list A, B, C signals rows 0 and 1; the scan
    // does not stop at a match, so rows sharing a name are all updated.
    const std::optional<QString> before = std::exchange(selected_, std::move(name));
    // Only the rows of the old and the new name change.
    for (qsizetype row = 0; row < inputs_.proxies.size(); ++row) {
        const QString& n = inputs_.proxies[row].name;
        if ((before && n == *before) || (selected_ && n == *selected_))
            Q_EMIT dataChanged(index(int(row)), index(int(row)), {SelectedRole});
    }
    Q_EMIT selectedNameChanged();
}

void NodePickerModel::setBusy(bool refreshing, bool testing)
{
    if (refreshing == refreshing_ && testing == testing_)
        return;
    refreshing_ = refreshing;
    testing_ = testing;
    Q_EMIT busyChanged();
}

// Without cells the proxy counts as stopped, so no automatic test runs.
bool NodePickerModel::started() const { return cells_ && cells_->read(isStartProvider()); }

void NodePickerModel::start()
{
    if (startedOnce_)
        return;
    startedOnce_ = true;
    QTimer::singleShot(0, this, [this] {
        // Asked when the timer fires, not when it is set, as the picker may have been hidden in
        // between.
        if (live() && started())
            testDelay(false);
    });
    QTimer::singleShot(entrance, this, [this] {
        if (!live() || !entering_)
            return;
        entering_ = false;
        Q_EMIT enteringChanged();
    });
}

void NodePickerModel::testDelay(bool notify) { runDetached(runTest(notify), u"node delay test"_s); }

void NodePickerModel::refresh() { runDetached(runRefresh(), u"node refresh"_s); }

void NodePickerModel::choose(int row)
{
    if (row < 0 || row >= inputs_.proxies.size())
        return;
    Q_EMIT chosen(inputs_.proxies[row].name);
}

QCoro::Task<void> NodePickerModel::runTest(bool notify)
{
    // Nothing suspends between this check and setBusy(), so a second call cannot slip in and start
    // another action.
    if (busy())
        co_return;
    QPointer self{this};
    setBusy(false, true);
    if (notify)
        account::TovraShellServices::frameOf(this).showNotifier(node_picker_texts::testing);
    bool ready = false;
    std::exception_ptr failure;
    try {
        // The hook takes its arguments by value, so inputs replaced during the wait do not alter
        // the running test.
        auto testing = hooks_.testDelays(inputs_.clientConfig, inputs_.group, inputs_.proxies);
        ready = co_await testing;
    } catch (...) {
        failure = std::current_exception();
    }
    // The picker may have been destroyed or hidden during the wait. self must be tested first,
    // because live() reads a member.
    if (!self || !live())
        co_return;
    // A failure takes precedence over the ready flag, which is still false after an exception.
    // With notify false, a failure ends here without a message.
    if (notify)
        account::TovraShellServices::frameOf(this).showNotifier(failure ? brand::friendlyGatewayError(failure)
                                                                : ready ? node_picker_texts::tested
                                                                        : node_picker_texts::coreNotReady,
                                                                failure ? platform::MessageKind::failure
                                                                        : platform::MessageKind::byText);
    setBusy(false, false);
}

QCoro::Task<void> NodePickerModel::runRefresh()
{
    if (busy())
        co_return;
    QPointer self{this};
    setBusy(true, false);
    account::TovraShellServices::frameOf(this).showNotifier(node_picker_texts::refreshing);
    bool refreshed = false;
    try {
        if (hooks_.refresh) {
            auto refreshing = hooks_.refresh();
            refreshed = co_await refreshing;
        }
    } catch (...) {
        // The same check is needed inside the handler, since the exception may arrive after the
        // picker is gone and frameOf() is given this.
        if (self && live())
            account::TovraShellServices::frameOf(this).showNotifier(
                brand::friendlyGatewayError(std::current_exception()), platform::MessageKind::failure);
    }
    if (!self || !live())
        co_return;
    // The flags must be cleared before the follow-up test: runTest() returns at once while busy()
    // is true, so the test would be skipped.
    setBusy(false, false);
    if (refreshed && started()) {
        auto testing = runTest(false);
        co_await testing;
    }
}

} // namespace tovra::pages::home
