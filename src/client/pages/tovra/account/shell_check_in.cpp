#include "pages/tovra/account/shell_check_in.h"

#include "pages/tovra/account/shell_account_actions.h"

#include "pages/tovra/brand/gateway_error_texts.h"
#include "pages/tovra/account/tovra_shell_state.h"

#include "gateway/gateway_client.h"
#include "gateway/tovra_checkin_errors.h"
#include "views/frame_services.h"

#include <QPointer>
#include <QTimer>

using namespace Qt::StringLiterals;

namespace tovra::pages::account {

ShellCheckIn::ShellCheckIn(TovraShellState& state) : QObject(&state), state_(state) {}

void ShellCheckIn::checkIn()
{
    state_.requested(u"checkIn"_s);
    state_.startDetached(run(), u"checkIn"_s);
}

void ShellCheckIn::setStatus(std::optional<QString> status)
{
    if (ShellCheckInData* data = state_.shownCheckInData())
        data->setCheckInStatus(std::move(status));
}

QCoro::Task<void> ShellCheckIn::run()
{
    const std::optional<GatewaySession> session = state_.session()->current();
    ShellCheckInData* data = state_.shownCheckInData();
    if (!session || !data || data->checkInBusy() || !state_.services())
        co_return;
    data->setCheckInBusy(true);
    data->setCheckInAttempted(true);
    data->setCheckInStatus(u"正在签到，请稍候..."_s);
    // A slow answer says so -- but not to a user who signed in anew meanwhile.
    const int run = ++runs_;
    QTimer::singleShot(slowAfter_, this, [this, run, token = session->accessToken] {
        const std::optional<GatewaySession>& current = state_.session()->current();
        const ShellCheckInData* data = state_.shownCheckInData();
        if (run == runs_ && data && data->checkInBusy() && current && current->accessToken == token)
            setStatus(u"签到处理中，请稍候..."_s);
    });

    QPointer self{this};
    std::exception_ptr failure;
    try {
        auto submitting = submit(*session);
        co_await submitting;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (failure && brand::isAuthExpired(failure)) {
        if (state_.mounted())
            setStatus(u"正在刷新登录状态..."_s);
        try {
            auto refreshing = state_.session()->refreshGatewaySession(*session);
            const std::optional<GatewaySession> renewed = co_await refreshing;
            if (!self)
                co_return;
            if (renewed) {
                auto again = submit(*renewed);
                co_await again;
                failure = nullptr;
            }
        } catch (...) {
            failure = std::current_exception();
        }
        if (!self)
            co_return;
    }
    if (failure && state_.mounted()) {
        if (isTovraAlreadyCheckedInError(failure)) {
            setStatus(u"今天已经签到过了"_s);
            state_.frame().showNotifier(u"今天已经签到过了"_s);
            state_.accountState()->markCheckInDoneToday(state_.session()->current().value_or(*session),
                                                        state_.session()->shownEmail());
        } else {
            state_.frame().showNotifier(brand::friendlyCheckInError(failure), platform::MessageKind::failure);
        }
    }
    if (ShellCheckInData* shown = state_.shownCheckInData()) {
        shown->setCheckInBusy(false);
        shown->setCheckInStatus(std::nullopt);
    }
    Q_EMIT finished();
}

QCoro::Task<void> ShellCheckIn::submit(GatewaySession session)
{
    QPointer self{this};
    auto sending = state_.services()->gateway().checkIn(session);
    QString message = (co_await sending).trimmed();
    if (!self || !state_.mounted())
        co_return;
    if (message.isEmpty())
        message = u"签到成功"_s;
    setStatus(u"签到成功，正在刷新流量"_s);
    state_.frame().showNotifier(message, platform::MessageKind::success);
    state_.accountState()->markCheckInDoneToday(session, state_.session()->shownEmail());
    // The reward is traffic: show it.
    state_.accountActions()->startRefreshAccount();
}

} // namespace tovra::pages::account
