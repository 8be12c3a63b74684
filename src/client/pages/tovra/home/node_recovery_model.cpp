/*
 * Runs the page's refresh for missing nodes on behalf of a prompt and asks for the prompt to close
 * once nodes came. setHome() supplies the refresh, refresh() starts it detached, and runRefresh()
 * keeps the refreshing flag around it.
 */
#include "pages/tovra/home/node_recovery_model.h"

#include "actions/detached_task.h"
#include "pages/tovra/home/home_page_model.h"
#include "providers/state_container.h"

#include <exception>

using namespace Qt::StringLiterals;

namespace tovra::pages::home {

NodeRecoveryModel::NodeRecoveryModel(QObject* parent) : QObject(parent) {}

HomePageModel* NodeRecoveryModel::home() const { return home_.data(); }

void NodeRecoveryModel::setHome(HomePageModel* home)
{
    if (home == home_.data())
        return;
    home_ = home;
    // Set for a null page too: the call then yields false, so the prompt stays open.
    refresh_ = [page = QPointer(home)]() -> QCoro::Task<bool> {
        if (!page)
            return []() -> QCoro::Task<bool> { co_return false; }();
        return page->refreshMissingNodes();
    };
    Q_EMIT homeChanged();
}

void NodeRecoveryModel::setShown(bool shown)
{
    if (shown_ == shown)
        return;
    shown_ = shown;
    Q_EMIT shownChanged();
}

void NodeRecoveryModel::setRefreshing(bool refreshing)
{
    if (refreshing_ == refreshing)
        return;
    refreshing_ = refreshing;
    Q_EMIT refreshingChanged();
}

void NodeRecoveryModel::refresh() { runDetached(runRefresh(), u"node recovery"_s); }

QCoro::Task<void> NodeRecoveryModel::runRefresh()
{
    if (refreshing_ || !refresh_)
        co_return;
    QPointer self{this};
    setRefreshing(true);
    bool refreshed = false;
    std::exception_ptr failure;
    try {
        auto refreshing = refresh_();
        refreshed = co_await refreshing;
    } catch (...) {
        failure = std::current_exception();
    }
    // After the wait the model may be destroyed or hidden; the outcome, a failure included, is
    // then dropped.
    if (!self || !shown_)
        co_return;
    // Comes before the rethrow, or a failed refresh would leave the flag set and block every later
    // one.
    setRefreshing(false);
    if (failure)
        std::rethrow_exception(failure);
    if (refreshed)
        Q_EMIT closeRequested();
}

} // namespace tovra::pages::home
