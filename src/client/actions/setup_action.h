#pragma once
// Connecting, disconnecting and applying the current profile to the core.

#include "actions/action_cell.h"
#include "enum/enum.h"
#include "models/patch_clash_config.h"
#include "models/setup_params.h"
#include "models/setup_state.h"
#include "profile_config/tovra_chain.h"

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

class QTimer;

namespace tovra {

class CoreController;
class SerialTurns;

class SetupAction : public ActionNotifier {
public:
    using Preload = std::function<QCoro::Task<void>()>;

    SetupAction();
    ~SetupAction() override;

    // Connects (true) or disconnects (false) the proxy. With isInit the core
    // is known to be fresh: the proxy counts as started at once and the
    // profile is applied with the listener's start as its preload; without
    // it the core is started first when its pipe is not connected. Calls
    // queue behind a running one, in call order, so a disconnect asked during
    // a slow connect runs after it.
    QCoro::Task<void> updateStatus(bool isStart, bool isInit = false);
    // updateStatus without the queue: only for the road's own calls from a
    // core restart, which may run inside a queued call.
    QCoro::Task<void> updateStatusNow(bool isStart, bool isInit = false);
    // Stops the run-time timer and the core's listener.
    QCoro::Task<void> handleStop();
    // Start-up's decision, once: start the proxy (when it was started or
    // autoRun is on) or only apply the profile.
    QCoro::Task<void> initStatus();
    // A start time is set and lies in the past.
    bool isStart() const;
    // The proxy's start in milliseconds since the epoch, none while stopped.
    std::optional<qint64> startTimeMs() const { return startTime_; }
    // Whether the window is shown, where the traffic the run-time timer asks
    // the core for every second is seen. While it is not (hidden to the
    // tray, minimised), the timer rests: nothing shows the figures, and each
    // tick would wake the client and the core. Shown again, it ticks at once
    // and then every second. Shown until told otherwise.
    void setShown(bool shown);

    // Sends the current profile's configuration with "setupConfig" when it
    // differs from the last one sent (always when forced), then refreshes the
    // providers. Failures before the send reach the caller; failures of the
    // send itself are shown as a transient message. `preloadInvoke` runs right
    // after the request went out, before its reply is awaited.
    QCoro::Task<void> applyProfile(bool force, bool silence = false, Preload preloadInvoke = {});
    // applyProfile (silently) after 600 ms without another call.
    void applyProfileDebounce(bool force = false);

    // Sends the update parameters with "updateConfig"; a failure is shown as a
    // transient message and never reaches the caller.
    QCoro::Task<void> updateConfigNow();
    // updateConfigNow after 600 ms without another call.
    void updateConfigDebounce();
    // After a switch of the current profile, once start-up has finished: a
    // forced, silent set-up (not awaited) with the delays, logs and
    // connections of the old profile emptied.
    void fullSetup();
    // Asks for a public-IP check (raises CheckIpNum) when no IP is known and
    // no check is running.
    void tryCheckIp();
    // Stores the mode; global also becomes the current group. The core
    // hears of it through the update parameters.
    void changeMode(Mode mode);

    // Decides the TUN state that can really be used and stores it in the real
    // TUN cell; an error tells the caller to give up its set-up.
    struct AdminResult {
        bool ok = true;
        bool tun = false;
    };
    QCoro::Task<AdminResult> requestAdmin(bool wanted);

    // The configuration text for the core, its MD5 and the chain merged into
    // it ("" twice and no chain without a profile).
    struct BuiltProfile {
        QString config;
        QString md5;
        std::optional<TovraChainInCore> chain;
    };
    QCoro::Task<BuiltProfile> getProfile(PatchClashConfig overrides, SetupState state);

    SetupParams setupParams();

private:
    CoreController& core();
    // Starts the core's listener, the start time and the run-time timer;
    // fails with the user text when the core refuses the listener.
    QCoro::Task<void> handleStart();
    // handleStart as the set-up's preload action, noting a refusal.
    QCoro::Task<void> handleStartNoting(std::shared_ptr<bool> refused);
    void armRunTimer();
    // One tick of the run-time timer: the run time, then the traffic.
    void tick();
    QCoro::Task<void> afterApply();
    QCoro::Task<void> sendUpdateConfig();
    // A silent applyProfile that nobody awaits; its failure is logged.
    void startApplyProfile(bool force);
    QCoro::Task<void> setupConfig(bool force, std::function<QCoro::Task<void>()> afterApply, Preload preloadInvoke,
                                  bool silence);
    QCoro::Task<void> sendConfig(BuiltProfile built, Preload preloadInvoke,
                                 std::function<QCoro::Task<void>()> afterApply);

    std::optional<qint64> startTime_;
    QTimer* runTimer_ = nullptr;
    bool shown_ = true;
    // Outside calls of updateStatus take turns; shared so that a waiting call
    // keeps the queue alive.
    std::shared_ptr<SerialTurns> statusTurns_;
};

const CellDef<SetupAction>& setupActionProvider();

} // namespace tovra
