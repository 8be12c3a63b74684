#pragma once
// What the home card's chain tile and a node choice do to the chain
// settings. Pure functions of their arguments.
#include "models/proxy.h"
#include "profile_config/tovra_chain.h"

#include <QList>
#include <QString>

#include <optional>

namespace tovra::pages::home {

struct ChainSwitch {
    // The settings handed to the shell.
    TovraChainSettings settings;
    // The entry suggested to the chain settings dialog.
    std::optional<QString> candidate;
    // Switched on but not ready: the chain settings dialog opens.
    bool openSettings = false;
};

// The chain switched on or off: the saved entry, else the selection, else
// the first node becomes the entry when switching on; switching off keeps
// the saved entry.
ChainSwitch chainSwitch(const TovraChainSettings& chain, bool enabled, const std::optional<QString>& selection,
                        const QList<Proxy>& displayProxies);

// A node chosen while the chain is on becomes its entry; none while it is
// off (the settings stay as they are).
std::optional<TovraChainSettings> chainAfterChoice(const TovraChainSettings& chain, const QString& name);

} // namespace tovra::pages::home
