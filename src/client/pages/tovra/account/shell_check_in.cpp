/*
 * Runs one check-in as a coroutine: run() raises the busy flag, submit() sends the request, and an
 * expired session is renewed once before a second submit(). A failure is kept as an exception_ptr
 * and judged after the handler, because C++ allows no co_await inside a catch block. The object
 * can be destroyed during an await, so a QPointer to it is tested after each one before members
 * are used again.
 */
#include "pages/tovra/account/shell_check_in.h"

#include "pages/tovra/account/shell_account_actions.h"

#include "pages/tovra/brand/gateway_error_texts.h"
#include "pages/tovra/account/shell_check_in_data.h"
#include "pages/tovra/account/tovra_shell_account.h"

#include "gateway/gateway_client.h"
#include "gateway/tovra_checkin_errors.h"
#include "views/frame_services.h"

#include <QPointer>
#include <QTimer>

using namespace Qt::StringLiterals;

namespace tovra::pages::account {

ShellCheckIn::ShellCheckIn(ShellPartContext& context, ShellAccountActions& accountActions, TovraShellAccount& account,
                           ShellCheckInData& data)
    : QObject(&context), context_(context), accountActions_(accountActions), account_(account), data_(data)
{}

void ShellCheckIn::checkIn()
{
    context_.requested(u"checkIn"_s);
    context_.startDetached(run(), u"checkIn"_s);
}

void ShellCheckIn::setStatus(std::optional<QString> status)
{
    // shown() may give null, and the status is then dropped.
    if (ShellCheckInData* data = context_.shown(data_))
        data->setCheckInStatus(std::move(status));
}

QCoro::Task<void> ShellCheckIn::run()
{
    const std::optional<GatewaySession> session = context_.session();
    ShellCheckInData* data = context_.shown(data_);
    // A refused start leaves before the busy flag is raised and emits no finished(). No await lies
    // between this test and setCheckInBusy(true), so a second press on the same thread cannot get
    // in between.
    if (!session || !data || data->checkInBusy() || !context_.services())
        co_return;
    data->setCheckInBusy(true);
    data->setCheckInAttempted(true);
    data->setCheckInStatus(u"正在签到，请稍候..."_s);
    // A slow answer says so -- but not to a user who signed in anew meanwhile.
    const int run = ++runs_;
    // The timer is not stopped when the check-in ends, so it tests on firing whether it still
    // applies. With the 3 s delay, if check-in 1 ends after 1 s and check-in 2 starts at 2 s, the
    // first timer fires at 3 s, finds runs_ at 2 and stays silent. Having this object as its
    // context, it does not fire once the object is gone.
    QTimer::singleShot(slowAfter_, this, [this, run, token = session->accessToken] {
        const std::optional<GatewaySession>& current = context_.session();
        const ShellCheckInData* data = context_.shown(data_);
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
        if (context_.mounted())
            setStatus(u"正在刷新登录状态..."_s);
        try {
            auto refreshing = context_.refreshSession(*session);
            const std::optional<GatewaySession> renewed = co_await refreshing;
            if (!self)
                co_return;
            // Without a renewed session the first failure stays set and is reported below. An
            // error from the refresh or from the second submit() replaces it, and there is no
            // third attempt.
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
    if (failure && context_.mounted()) {
        if (isTovraAlreadyCheckedInError(failure)) {
            setStatus(u"今天已经签到过了"_s);
            context_.frame().showNotifier(u"今天已经签到过了"_s);
            // The refresh above may have replaced the session, so the current one is preferred;
            // the one from the start serves if there is none now.
            account_.markCheckInDoneToday(context_.session().value_or(*session), context_.email());
        } else {
            context_.frame().showNotifier(brand::friendlyCheckInError(failure), platform::MessageKind::failure);
        }
    }
    if (ShellCheckInData* shown = context_.shown(data_)) {
        shown->setCheckInBusy(false);
        shown->setCheckInStatus(std::nullopt);
    }
    Q_EMIT finished();
}

QCoro::Task<void> ShellCheckIn::submit(GatewaySession session)
{
    QPointer self{this};
    auto sending = context_.services()->gateway().checkIn(session);
    // A failed request throws out of this await, so nothing below runs and run() sorts out the
    // error.
    QString message = (co_await sending).trimmed();
    if (!self || !context_.mounted())
        co_return;
    if (message.isEmpty())
        message = u"签到成功"_s;
    setStatus(u"签到成功，正在刷新流量"_s);
    context_.frame().showNotifier(message, platform::MessageKind::success);
    account_.markCheckInDoneToday(session, context_.email());
    // The reward is traffic: show it.
    accountActions_.startRefreshAccount();
}

} // namespace tovra::pages::account
