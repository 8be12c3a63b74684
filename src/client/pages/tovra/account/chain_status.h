#pragma once
// How the pages tell whether the chained exit proxy is in effect: from what
// the configuration the core took made of the saved settings, never from the
// saved settings alone. An entry that names a group has no single proxy the
// exit could be dialled through, so such a chain is saved but not in effect.
#include "profile_config/tovra_chain.h"

#include <QString>

namespace tovra::pages::account {

// The message after a change of ready settings whose chain the core's
// configuration does not hold, with the reason ("链式代理未生效：...").
QString chainNotInEffectMessage(TovraChainState state, const QString& entry);

} // namespace tovra::pages::account
