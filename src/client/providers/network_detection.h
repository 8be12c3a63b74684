#pragma once
// The public IP of the current exit, as the last check found it. A check is
// asked for with startCheck (debounced, so bursts of triggers make one
// lookup); only the newest check's answer is shown.

#include "models/state_snapshots.h"
#include "providers/state_container.h"

#include <QCoro/QCoroTask>
#include <QPointer>

#include <chrono>
#include <memory>
#include <optional>

class QTimer;

namespace tovra {

class CancelToken;

class NetworkDetection : public ValueCell<NetworkDetectionState> {
public:
    static constexpr std::chrono::milliseconds debounceDelay{300};
    // How long a check that found nothing still shows as loading.
    static constexpr std::chrono::milliseconds timeoutDisplayDelay{2000};

    ~NetworkDetection() override;

    // Checks after 300 ms without another call: nothing before start-up has
    // finished, nor while the proxy is stopped when the last check also ran
    // stopped and an IP is shown.
    void startCheck();

private:
    void checkIp();
    static QCoro::Task<void> runCheck(NetworkDetection* self, QPointer<QObject> alive, qint64 number,
                                      std::shared_ptr<CancelToken> token);
    // Ends the check in flight and its pending display; a token starts a new
    // check, none only ends (when the cell goes).
    void resetCheckSession(std::shared_ptr<CancelToken> token);
    void delayTimeoutDisplay(qint64 number);

    // Whether the proxy was started when the previous check ran; none before
    // the first check.
    std::optional<bool> previousIsStart_;
    std::shared_ptr<CancelToken> token_;
    // A child of the cell's context, which goes before the cell itself.
    QPointer<QTimer> timeoutTimer_;
    qint64 checkNumber_ = 0;
};

// Kept for the run once read; starts loading with no IP.
const CellDef<NetworkDetection>& networkDetectionProvider();

} // namespace tovra
