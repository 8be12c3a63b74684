#pragma once
// How the pages tell whether the chained exit proxy is in effect: from what
// the configuration the core took made of the saved settings, never from the
// saved settings alone. An entry that names a group has no single proxy the
// exit could be dialled through, so such a chain is saved but not in effect.
#include "providers/tovra_chain_effect.h"

#include <QString>

namespace tovra::pages::account {

// Why ready settings carry no traffic: "链式代理未生效：" and the reason. Told
// when the chain falls out of effect, under the panel's pill and under the
// entry in the node picker. A core that took no configuration of these
// settings yet is between configurations: that is said, not a failure.
QString chainNotInEffectMessage(TovraChainState state, const QString& entry);
// After saving ready settings that carry no traffic yet: the save itself
// succeeded, so it says so before the reason, and is not read as a failure.
// Its application has ended, so a core without the chain did not take it.
QString chainSavedNotInEffectMessage(TovraChainState state, const QString& entry);

} // namespace tovra::pages::account
