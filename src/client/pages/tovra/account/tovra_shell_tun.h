#pragma once
// The shell's TUN switch and chained exit proxy: the helper service checked
// before TUN goes on, the wanted state handed to the core and the state in
// effect awaited, with rollback and a message for every outcome; the chain
// settings kept, stored, selected and applied.
//
// It calls the account and the runtime profile (whose configuration TUN
// needs), which it is given when made; nothing calls it but the pages.
#include "pages/tovra/account/chain_settings_object.h"
#include "pages/tovra/account/shell_part_context.h"
#include "profile_config/tovra_chain.h"
#include "providers/tovra_chain_effect.h"

#include <QObject>
#include <QString>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <qcoro/qcorotask.h>

#include <optional>

namespace tovra::pages::account {

class TovraShellAccount;
class TovraShellRuntimeProfile;

class TovraShellTun : public QObject {
    Q_OBJECT
    QML_ANONYMOUS

    Q_PROPERTY(bool tunChanging READ tunChanging NOTIFY tunChangingChanged)
    Q_PROPERTY(bool tunTarget READ tunTarget NOTIFY tunTargetChanged)
    Q_PROPERTY(QVariantMap chainSettings READ chainSettings NOTIFY chainSettingsChanged)

public:
    TovraShellTun(ShellPartContext& context, const TovraShellAccount& account,
                  TovraShellRuntimeProfile& runtimeProfile);

    // Start-up: TUN off until the user switched it once; the chained exit
    // proxy's stored settings.
    void ensureTovraDefaults();
    void restoreChainSettings();

    // The home page's TUN switch: the helper service checked when switching
    // on, the wanted state handed to the core, and up to tunWaitLimit for the
    // state in effect; failures roll both back. One switch at a time: a tap
    // while one runs only says so.
    Q_INVOKABLE void toggleTun(bool wanted);
    QCoro::Task<void> switchTun(bool wanted);
    // True once the state in effect equals the target, false when the wait
    // ran out first.
    QCoro::Task<bool> waitTunRuntimeState(bool target);
    // The runtime profile's configuration is in memory, or was synced for an
    // active plan; false (with a message) when there is no way to get it.
    QCoro::Task<bool> ensureRuntimeConfigReadyForTun();
    // The home page's chain panel saved its settings; `group` (empty for
    // none) is the proxy group whose selection becomes the entry node.
    Q_INVOKABLE void updateChainSettings(tovra::pages::account::ChainSettingsObject* settings,
                                         const QString& group = {});
    QCoro::Task<void> updateChainSettings(TovraChainSettings settings, std::optional<QString> group);

    bool tunChanging() const { return tunChanging_; }
    bool tunTarget() const { return tunTarget_; }
    QVariantMap chainSettings() const;
    const TovraChainSettings& settings() const { return chainSettings_; }
    // Whether the saved chain carries traffic in the run the core is in: the
    // one judgement the home card, the node picker and the chain panel show.
    TovraChainState chainEffect() const { return tovraChainEffectFor(chainInRun_, chainSettings_); }
    // The same judgement of other settings (those a panel was opened with).
    TovraChainState chainEffectFor(const TovraChainSettings& settings) const
    {
        return tovraChainEffectFor(chainInRun_, settings);
    }

Q_SIGNALS:
    void tunChangingChanged();
    void tunTargetChanged();
    void chainSettingsChanged();
    // chainEffect() changed, by the settings or by the run.
    void chainEffectChanged();

private:
    // The switch's progress flag and, when given, its target.
    void setTunChanging(bool changing, std::optional<bool> target = std::nullopt);
    void setChainSettings(TovraChainSettings settings);
    // Takes in the run the core is in; a chain that falls out of effect for
    // a reason the user did not just see is told once.
    void takeChainInRun();

    ShellPartContext& context_;
    const TovraShellAccount& account_;
    TovraShellRuntimeProfile& runtimeProfile_;
    bool tunChanging_ = false;
    bool tunTarget_ = false;
    TovraChainSettings chainSettings_;
    TovraChainInRun chainInRun_;
    // Saves under way: each tells its own outcome.
    int chainSaves_ = 0;
    // Stops a second switch while one runs without a view to keep the flag.
    bool unmountedSwitching_ = false;
};

} // namespace tovra::pages::account
