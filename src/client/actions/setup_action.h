#pragma once
// Connecting, disconnecting and applying the current profile to the core.

#include "actions/action_cell.h"
#include "models/patch_clash_config.h"
#include "models/setup_params.h"
#include "models/setup_state.h"

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>
#include <utility>

namespace tovra {

class CoreController;

class SetupAction : public ActionNotifier {
public:
    using Preload = std::function<QCoro::Task<void>()>;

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

    // Decides the TUN state that can really be used and stores it in the real
    // TUN cell; an error tells the caller to give up its set-up.
    struct AdminResult {
        bool ok = true;
        bool tun = false;
    };
    QCoro::Task<AdminResult> requestAdmin(bool wanted);

    // The configuration text for the core and its MD5 ("" twice without a
    // profile).
    QCoro::Task<std::pair<QString, QString>> getProfile(PatchClashConfig overrides, SetupState state);

    SetupParams setupParams();

private:
    CoreController& core();
    QCoro::Task<void> afterApply();
    QCoro::Task<void> sendUpdateConfig();
    // A silent applyProfile that nobody awaits; its failure is logged.
    void startApplyProfile(bool force);
    QCoro::Task<void> setupConfig(bool force, std::function<QCoro::Task<void>()> afterApply, Preload preloadInvoke,
                                  bool silence);
    QCoro::Task<void> sendConfig(QString config, QString md5, Preload preloadInvoke,
                                 std::function<QCoro::Task<void>()> afterApply);

public:
    // Asks for a public-IP check (raises CheckIpNum) when no IP is known and
    // no check is running.
    void tryCheckIp();
};

const CellDef<SetupAction>& setupActionProvider();

} // namespace tovra
