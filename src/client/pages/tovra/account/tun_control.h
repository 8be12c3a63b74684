#pragma once
// What the shell's TUN switch and chained exit proxy ask of the run: the
// helper service checked, the wanted TUN state and the state in effect, the
// VPN setting, the changed configuration sent to the core, the chain
// settings stored and loaded (the chain's entry takes the road of every node
// choice, node_selection.h). The run's works on its cells and the
// helper-service control; a test hands its own; without one TUN is never
// switched.
#include "enum/enum.h"
#include "profile_config/tovra_chain.h"
#include "providers/tovra_chain_effect.h"

#include <QObject>
#include <QString>

#include <functional>
#include <optional>

#include <qcoro/qcorotask.h>

namespace tovra::pages::account {

class TunControl {
public:
    virtual ~TunControl() = default;

    // The helper service checked (and an installed, stopped one started).
    virtual QCoro::Task<WindowsHelperServiceStatus> ensureHelperServiceReady() = 0;
    // The wanted TUN state in the core overrides.
    virtual void setTunWanted(bool enable) = 0;
    // The TUN state in effect.
    virtual bool realTunEnabled() const = 0;
    virtual void setRealTunEnabled(bool enable) = 0;
    // The VPN setting turned off.
    virtual void disableVpn() = 0;
    // The changed configuration sent to the core a short while later.
    virtual void updateConfigDebounce() = 0;
    // False when the settings could not be stored.
    virtual bool saveChainSettings(const TovraChainSettings& settings) = 0;
    virtual TovraChainSettings loadChainSettings() const = 0;
    // The chain in the configuration the core last took (none before one),
    // whether the proxy is started and the mode in force.
    virtual TovraChainInRun chainInRun() const = 0;
    // `changed` runs whenever one of those may have changed, until `owner`
    // goes. Without it the chain's state is taken in only at each save.
    virtual void watchChainInRun(QObject* owner, std::function<void()> changed)
    {
        Q_UNUSED(owner);
        Q_UNUSED(changed);
    }
};

} // namespace tovra::pages::account
