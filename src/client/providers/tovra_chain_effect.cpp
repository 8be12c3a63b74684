/*
 * Checks run from configuration to proxy to mode, and the first obstacle found is the answer.
 */
#include "providers/tovra_chain_effect.h"

namespace tovra {

TovraChainState tovraChainEffectFor(const TovraChainInRun& run, const TovraChainSettings& saved)
{
    const TovraChainState inConfig = tovraChainStateFor(run.inCore, saved);
    // unsent is held back here so that a stopped proxy reports notConnected; a started one reports
    // unsent, whatever the mode.
    if (inConfig != TovraChainState::applied && inConfig != TovraChainState::unsent)
        return inConfig;
    if (!run.started)
        return TovraChainState::notConnected;
    if (inConfig != TovraChainState::applied)
        return TovraChainState::unsent;
    switch (run.mode) {
    case Mode::global:
        return TovraChainState::globalMode;
    case Mode::direct:
        return TovraChainState::directMode;
    case Mode::rule:
        break;
    }
    return TovraChainState::applied;
}

} // namespace tovra
