#include "pages/tovra/home/home_page_model.h"

#include "actions/common_action.h"
#include "actions/detached_task.h"
#include "actions/update_prompt.h"
#include "common/num_ext.h"
#include "pages/tovra/account/plan_helpers.h"
#include "pages/tovra/account/shell_formatters.h"
#include "providers/app_state_cells.h"
#include "providers/derived_cells.h"
#include "views/frame_services.h"
#include "providers/settings_cells.h"

#include <QTimer>

#include <memory>

#include <qcoro/qcorotimer.h>

using namespace Qt::StringLiterals;

namespace tovra::pages {

namespace {

QString speedText(double bytesPerSecond) { return show(traffic(bytesPerSecond)) + u"/s"_s; }

} // namespace

HomePageModel::HomePageModel(QObject* parent) : QObject(parent), now_([] { return shell::nowInSeconds(); })
{
    ConnectControl::Hooks hooks;
    hooks.mounted = [this] { return shown_; };
    hooks.openStore = [this] {
        if (shell_)
            shell_->selectPage(shell::TovraPage::store);
    };
    hooks.refreshProfile = [this]() -> QCoro::Task<bool> {
        if (!shell_)
            return []() -> QCoro::Task<bool> { co_return false; }();
        return shell_->refreshProfileForHome();
    };
    control_ = new ConnectControl(frame::cells(), std::move(hooks), {}, this);
    recompute();
}

void HomePageModel::setShell(shell::TovraShellState* shell)
{
    if (shell_ == shell)
        return;
    QObject::disconnect(shellListener_);
    shell_ = shell;
    if (shell_)
        shellListener_ = connect(shell_, &shell::TovraShellState::stateChanged, this, &HomePageModel::recompute);
    recompute();
    Q_EMIT shellChanged();
}

void HomePageModel::setShown(bool shown)
{
    if (shown_ == shown)
        return;
    shown_ = shown;
    Q_EMIT shownChanged();
}

void HomePageModel::setNow(std::function<qint64()> now)
{
    now_ = std::move(now);
    recompute();
}

QString HomePageModel::nodeRowKind() const
{
    switch (nodeRow_.kind) {
    case HomeTextKind::tx:
        return u"tx"_s;
    case HomeTextKind::lx:
        return u"lx"_s;
    case HomeTextKind::none:
        break;
    }
    return {};
}

bool HomePageModel::chainReady() const { return chain_.ready(); }

QString HomePageModel::updateTag() const
{
    if (!update_ || !update_->is_object())
        return {};
    const auto it = update_->find("tag_name");
    if (it == update_->end() || it->is_null())
        return {};
    return it->is_string() ? QString::fromStdString(it->get<std::string>()) : QString::fromStdString(it->dump());
}

QString HomePageModel::appVersion() const { return shell::visibleAppVersion(); }

double HomePageModel::buttonDiameter(double height, double width, double screenHeight) const
{
    return connectButtonDiameter({height, width, screenHeight, noticeCount(), chain_.enabled});
}

bool HomePageModel::compact(double height, double screenHeight) const
{
    return isCompactHome(homeAvailableHeight(height, screenHeight));
}

void HomePageModel::scheduleRecompute()
{
    if (recomputeQueued_)
        return;
    recomputeQueued_ = true;
    QTimer::singleShot(0, this, [this] {
        recomputeQueued_ = false;
        recompute();
    });
}

void HomePageModel::recompute()
{
    HomeInputs in;
    if (shell_) {
        const auto& f = shell_->fields();
        in.account = f.account;
        in.accountLoading = f.session && !f.account;
        in.plans = f.plans;
        in.resetNoticeDismissed = f.resetNoticeDismissed;
        in.checkedInToday = f.checkedInToday;
        in.checkInStarted = f.checkInAttempted;
        chain_ = f.chainSettings;
    } else {
        chain_ = {};
    }
    const qint64 now = now_();
    facts_ = homeFacts(in, now);

    // The new subscriptions come before the old ones end, so that a cell
    // watched before and after is not dropped and built again in between.
    std::unique_ptr<QObject> previous(watches_);
    watches_ = new QObject(this);
    auto wake = [this](const auto&) { scheduleRecompute(); };
    StateContainer* cells = frame::cells();

    QList<Group> groups;
    std::optional<QString> watched;
    if (cells) {
        if (facts_.active) {
            cells->listen(currentGroupsStateProvider(), watches_, wake);
            groups = cells->read(currentGroupsStateProvider()).value;
        }
        group_ = displayGroup(groups);
        if (group_) {
            cells->listen(selectedProxyNameProvider()(group_->name), watches_, wake);
            watched = cells->read(selectedProxyNameProvider()(group_->name));
        }
        cells->listen(patchClashConfigProvider(), watches_, wake);
        const PatchClashConfig patch = cells->read(patchClashConfigProvider());
        mode_ = enumQText(patch.mode);
        tunEnabled_ = patch.tun.enable;
        cells->listen(isStartProvider(), watches_, wake);
        connected_ = cells->read(isStartProvider());
        cells->listen(trafficsProvider(), watches_, wake);
        const auto traffics = cells->read(trafficsProvider());
        const Traffic last = traffics.size() > 0 ? traffics[traffics.size() - 1] : Traffic{};
        uploadSpeed_ = speedText(last.up);
        downloadSpeed_ = speedText(last.down);
        cells->listen(availableUpdateProvider(), watches_, wake);
        update_ = cells->read(availableUpdateProvider());
    } else {
        group_.reset();
    }
    const QList<Proxy> proxies = displayProxies(group_);
    hasNodes_ = group_ && !proxies.isEmpty();
    selection_ = effectiveSelectedName(proxies, watched, chain_);
    const std::optional<Proxy> selected = selectedProxy(proxies, selection_);
    status_ = homeStatusText(facts_, in, selected, now);
    nodeRow_ = homeNodeRowValue(facts_.active, hasNodes_, in.accountLoading, selected);
    Q_EMIT changed();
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
    if (connectBusy_)
        co_return;
    QPointer self{this};
    setConnectBusy(true);
    control_->setCells(frame::cells());
    std::exception_ptr failure;
    try {
        auto pressing = control_->handleConnectPressed(facts_.active, hasNodes_);
        co_await pressing;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    QTimer tail;
    tail.setSingleShot(true);
    tail.setTimerType(Qt::PreciseTimer);
    tail.start(busyTail);
    co_await tail;
    if (!self)
        co_return;
    if (shown_)
        setConnectBusy(false);
    if (failure)
        std::rethrow_exception(failure);
}

void HomePageModel::openUpdate()
{
    StateContainer* cells = frame::cells();
    if (!cells || !update_)
        return;
    runDetached(cells->notifier(commonActionProvider()).checkUpdateResultHandle(update_, true), u"update prompt"_s);
}

} // namespace tovra::pages
