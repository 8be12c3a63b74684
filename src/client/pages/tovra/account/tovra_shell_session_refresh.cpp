// What a signed-in session loads: the account with its nodes, the full
// refresh of the refresh buttons, the current page's data and the warm-up
// after a sign-in.
#include "pages/tovra/account/tovra_shell_session.h"

#include "pages/tovra/account/shell_account_actions.h"
#include "pages/tovra/account/shell_store_data.h"
#include "pages/tovra/account/tovra_shell_account.h"
#include "pages/tovra/account/tovra_shell_announcements.h"
#include "pages/tovra/account/tovra_shell_client_data.h"
#include "pages/tovra/account/tovra_shell_runtime_profile.h"

#include "pages/tovra/account/plan_helpers.h"
#include "pages/tovra/brand/gateway_error_texts.h"

#include "common/print.h"
#include "gateway/gateway_client.h"
#include "views/frame_services.h"

#include <qcoro/qcorotimer.h>

namespace tovra::pages::account {

namespace {

using namespace std::chrono_literals;

// The sign-in's warm-up: the lists a moment after the frame shows, the
// notices (and the announcement) a little later.
constexpr auto loginWarmUpDelay = 350ms;
// This wait starts only once the first one has ended, so the notices are asked for about 2.35 s
// after the sign-in (350 ms plus 2 s).
constexpr auto loginNoticeDelay = 2s;

const QString currentProfileKeptText = u"网络波动，已保留当前可用配置"_s;
const QString nodeUpdateFailedText = u"节点更新失败，请稍后重试。"_s;

// A modal message nobody waits on beyond its closing; without a window to
// show it in, it is logged.
QCoro::Task<void> showModal(PageFrame* frame, QString text, QString title)
{
    // Whatever the dialog throws ends here, so a flow that awaits showModal always goes on to its
    // own next step.
    try {
        MessageOptions options;
        options.title = std::move(title);
        auto shown = frame->showMessage(std::move(text), options);
        co_await shown;
    } catch (...) {
        commonPrint().log(u"showMessage: "_s + errorText(std::current_exception()), LogLevel::warning);
    }
}

} // namespace

void TovraShellSession::setRefreshing(bool refreshing)
{
    assignWhileShown(context_.mounted(), this, refreshing_, refreshing,
                     &TovraShellSession::clientDataRefreshingChanged);
}

// True comes back only when the account has an active plan and the sync reports the profile in
// place; no session, a failure or a sign-out on the way all give false. With silent set the result
// is the same, but no notifier or dialog is shown.
QCoro::Task<bool> TovraShellSession::refreshProfile(bool forceRuntimeRefresh, bool silent)
{
    context_.step(u"refreshProfile"_s);
    context_.requested(u"refreshProfile"_s, {forceRuntimeRefresh, silent});
    if (!current())
        co_return false;
    QPointer self{this};
    // A copy, because the current session can be replaced or cleared while the account is being
    // fetched. The sync further down reads current() again, so it works with the session of that
    // moment.
    const GatewaySession session = *current();
    // C++ allows no co_await inside a catch handler, so the exception is carried out of the try
    // block and the dialogs are awaited below it.
    std::exception_ptr failure;
    bool activePlan = false;
    RuntimeSyncOutcome synced;
    try {
        auto fetching = parts_.account.fetchAccount(session);
        const GatewayAccount account = co_await fetching;
        // An account that arrives after a sign-out is dropped here, before it can be shown or
        // synced.
        if (!self || !context_.mounted() || !current())
            co_return false;
        parts_.account.showAccount(account);
        parts_.accountActions.startLoadAccountRecords();
        // The clock gives milliseconds and the plan check takes seconds: 1700000000500 becomes
        // 1700000000.
        activePlan = hasActivePlan(account, context_.nowMs() / 1000);
        // The delay test is forced only for a refresh that is not silent; the silent callers, the
        // timer's tick and the full refresh, leave that flag off.
        auto syncing = parts_.runtimeProfile.syncRuntimeProfileForAccount(
            *current(), account, {.forceDelayTest = !silent, .forceRuntimeRefresh = forceRuntimeRefresh});
        synced = co_await syncing;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self || !context_.mounted())
        co_return false;
    if (!failure) {
        if (activePlan && synced.inPlace)
            co_return true;
        if (silent)
            co_return false;
        if (activePlan) {
            // Kept only where a profile is current and the core has its
            // configuration; without one nothing works. A refused
            // configuration had its reason said, and no network failed.
            if (!parts_.runtimeProfile.workingProfileInPlace())
                context_.frame().showNotifier(nodeUpdateFailedText, platform::MessageKind::failure);
            else if (!synced.refused)
                context_.frame().showNotifier(currentProfileKeptText);
            co_return false;
        }
        // Reached only without an active plan, as the branch above returns on each of its paths.
        auto showing = showModal(&context_.frame(), u"请先购买套餐，购买成功后再更新节点配置。"_s, u"暂无套餐"_s);
        co_await showing;
        co_return false;
    }
    if (silent)
        co_return false;
    if (!brand::isAuthExpired(failure)) {
        context_.showFailure(failure);
        co_return false;
    }
    // The session is cleared before the dialog opens. After that only the shell's own life is
    // checked, not current(), since a cleared session is what this message is about.
    if (brand::isRefreshTokenInvalid(failure)) {
        auto clearing = clearSession();
        co_await clearing;
        if (self && context_.mounted()) {
            auto showing = showModal(&context_.frame(), u"请重新登录后继续使用。"_s, u"登录已失效"_s);
            co_await showing;
        }
        co_return false;
    }
    // The sign-in has expired but the refresh token was not found invalid, so the session stays
    // and the user is only told.
    auto showing = showModal(&context_.frame(), brand::friendlyGatewayError(failure), u"登录状态异常"_s);
    co_await showing;
    co_return false;
}

void TovraShellSession::refreshClientData(bool silent)
{
    context_.requested(u"refreshClientData"_s, {silent});
    context_.startDetached(runClientDataRefresh(silent), u"refreshClientData"_s);
}

QCoro::Task<void> TovraShellSession::runClientDataRefresh(bool silent)
{
    // The flag is read and raised with no co_await in between, so a second call during a running
    // refresh ends here and cannot start the same loads twice.
    if (refreshing_)
        co_return;
    setRefreshing(true);
    QPointer self{this};
    std::exception_ptr failure;
    try {
        auto loading = parts_.clientData.loadClientConfig(true);
        co_await loading;
        if (!self)
            co_return;
        auto auth = parts_.clientData.refreshAuthConfigNow();
        co_await auth;
        if (!self)
            co_return;
        // Stays true for a signed-out user: the client and registration settings were still
        // reloaded, and that alone is reported.
        bool report = true;
        if (current()) {
            parts_.accountActions.startRefreshAccount();
            // Gone or signed out meanwhile: nothing more, and nothing said.
            report = context_.mounted() && current();
            if (report) {
                Q_EMIT plansWanted();
                parts_.accountActions.startLoadAccountRecords();
                // A QCoro task starts running when it is called, so the notices and the profile
                // load side by side; if they need 1 s and 3 s, the two awaits below take about 3
                // s, not 4.
                auto notices = parts_.announcements.loadNotices(false);
                auto profile = refreshProfile(true, true);
                co_await notices;
                if (!self)
                    co_return;
                co_await profile;
                if (!self)
                    co_return;
            }
        }
        if (report && !silent && context_.mounted())
            context_.frame().showNotifier(u"已刷新最新配置"_s);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (failure && !silent)
        context_.showFailure(failure);
    // Reached after success and failure alike; the early returns above are taken only when the
    // object is gone and there is no flag left to lower.
    setRefreshing(false);
}

void TovraShellSession::warmCurrentPageData(bool checkPopup)
{
    context_.step(checkPopup ? u"warmCurrentPageData(popup)"_s : u"warmCurrentPageData"_s);
    if (!current())
        return;
    if (parts_.storeData.planList().isEmpty())
        Q_EMIT plansWanted();
    context_.startDetached(parts_.announcements.loadNotices(checkPopup), u"loadNotices"_s);
    // The session does not know the pages. TovraShellState answers this signal with
    // warmCurrentPage and plansWanted with loadPlans.
    Q_EMIT currentPageWanted();
}

void TovraShellSession::warmSecondaryDataAfterLogin()
{
    context_.startDetached(warmSecondaryDataAfterLoginAsync(), u"warmSecondaryDataAfterLogin"_s);
}

QCoro::Task<void> TovraShellSession::warmSecondaryDataAfterLoginAsync()
{
    QPointer self{this};
    auto settling = QCoro::sleepFor(loginWarmUpDelay);
    co_await settling;
    if (!self || !context_.services())
        co_return;
    // A missing session skips these loads but does not end the coroutine: the state is checked
    // afresh after the second wait, and the notices depend on that check alone.
    if (context_.mounted() && current()) {
        context_.startDetached(context_.services()->gateway().warmUpGateways(false), u"warmUpGateways"_s);
        Q_EMIT plansWanted();
        parts_.accountActions.startLoadAccountRecords();
        context_.startDetached(context_.services()->gateway().warmUpGateways(true), u"warmUpGateways"_s);
    }
    auto later = QCoro::sleepFor(loginNoticeDelay);
    co_await later;
    if (!self || !context_.mounted() || !current())
        co_return;
    auto loading = parts_.announcements.loadNotices(true);
    co_await loading;
}

} // namespace tovra::pages::account
