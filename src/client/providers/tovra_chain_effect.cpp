#include "providers/tovra_chain_effect.h"

namespace tovra {

namespace {

TovraChainEffect fromConfig(TovraChainState state)
{
    switch (state) {
    case TovraChainState::off:
        return TovraChainEffect::off;
    case TovraChainState::incomplete:
        return TovraChainEffect::incomplete;
    case TovraChainState::unsent:
        return TovraChainEffect::unsent;
    case TovraChainState::applied:
        return TovraChainEffect::applied;
    case TovraChainState::entryIsGroup:
        return TovraChainEffect::entryIsGroup;
    case TovraChainState::entryMissing:
        return TovraChainEffect::entryMissing;
    case TovraChainState::noGroups:
        return TovraChainEffect::noGroups;
    case TovraChainState::ownGroups:
        return TovraChainEffect::ownGroups;
    case TovraChainState::ownRules:
        return TovraChainEffect::ownRules;
    case TovraChainState::finalRuleAhead:
        break;
    }
    return TovraChainEffect::finalRuleAhead;
}

} // namespace

TovraChainEffect tovraChainEffectFor(const TovraChainInRun& run, const TovraChainSettings& saved)
{
    const TovraChainState inConfig = tovraChainStateFor(run.inCore, saved);
    if (inConfig != TovraChainState::applied && inConfig != TovraChainState::unsent)
        return fromConfig(inConfig);
    if (!run.started)
        return TovraChainEffect::notConnected;
    if (inConfig != TovraChainState::applied)
        return TovraChainEffect::unsent;
    switch (run.mode) {
    case Mode::global:
        return TovraChainEffect::globalMode;
    case Mode::direct:
        return TovraChainEffect::directMode;
    case Mode::rule:
        break;
    }
    return TovraChainEffect::applied;
}

} // namespace tovra
