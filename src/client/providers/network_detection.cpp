#include "providers/network_detection.h"

#include "common/debouncer.h"
#include "common/print.h"
#include "network/cancel_token.h"
#include "network/request.h"
#include "providers/app_state_cells.h"
#include "providers/derived_cells.h"
#include "providers/service_cells.h"

#include <QPointer>
#include <QTimer>

using namespace Qt::StringLiterals;

namespace tovra {

NetworkDetection::~NetworkDetection()
{
    // The check in flight ends; its answer finds the cell gone.
    resetCheckSession(nullptr);
}

void NetworkDetection::startCheck()
{
    debouncer().call(
        FunctionTag::checkIp,
        [this, alive = QPointer<QObject>(context())] {
            if (alive)
                checkIp();
        },
        debounceDelay);
}

void NetworkDetection::checkIp()
{
    if (!container().read(initProvider()))
        return;
    const bool isStart = container().read(isStartProvider());
    // Stopped as before, with an IP shown: the exit has not changed.
    if (!isStart && previousIsStart_ == false && state().ipInfo)
        return;
    auto token = std::make_shared<CancelToken>();
    resetCheckSession(token);
    const qint64 number = checkNumber_;
    commonPrint().log(u"checkIp start"_s, LogLevel::info);
    set(NetworkDetectionState{true, std::nullopt});
    previousIsStart_ = isStart;
    runCheck(this, QPointer<QObject>(context()), number, std::move(token));
}

QCoro::Task<void> NetworkDetection::runCheck(NetworkDetection* self, QPointer<QObject> alive, qint64 number,
                                             std::shared_ptr<CancelToken> token)
{
    Request* request = self->container().read(requestClientProvider());
    Result<IpInfo> result;
    try {
        auto checking = request->checkIp(token);
        result = co_await std::move(checking);
    } catch (const std::exception& e) {
        // The check itself never throws; nobody awaits this flow.
        result = Result<IpInfo>::error(QString::fromUtf8(e.what()));
    }
    commonPrint().log(u"checkIp res: "_s + toString(result), LogLevel::info);
    // Only the newest check of a cell that is still there may show its answer.
    if (!alive || self->checkNumber_ != number || self->token_ != token)
        co_return;
    if (!result.data) {
        self->delayTimeoutDisplay(number);
        co_return;
    }
    self->set(NetworkDetectionState{false, result.data});
}

void NetworkDetection::resetCheckSession(std::shared_ptr<CancelToken> token)
{
    if (timeoutTimer_)
        timeoutTimer_->stop();
    checkNumber_ += 1;
    // Replaced before the old token is cancelled: cancelling may end the old
    // check at once, and it must find itself outdated.
    std::shared_ptr<CancelToken> previous = std::exchange(token_, std::move(token));
    if (previous)
        previous->cancel();
}

void NetworkDetection::delayTimeoutDisplay(qint64 number)
{
    if (!timeoutTimer_) {
        timeoutTimer_ = new QTimer(context());
        timeoutTimer_->setSingleShot(true);
        timeoutTimer_->setTimerType(Qt::PreciseTimer);
    }
    timeoutTimer_->stop();
    timeoutTimer_->disconnect();
    QObject::connect(timeoutTimer_, &QTimer::timeout, timeoutTimer_, [this, number] {
        if (checkNumber_ == number && !state().ipInfo)
            set(NetworkDetectionState{false, std::nullopt});
    });
    timeoutTimer_->start(timeoutDisplayDelay);
}

const CellDef<NetworkDetection>& networkDetectionProvider()
{
    static const CellDef<NetworkDetection> def{"networkDetectionProvider", CellLifetime::kept, [](CellRef&) {
                                                   return NetworkDetectionState{true, std::nullopt};
                                               }};
    return def;
}

} // namespace tovra
