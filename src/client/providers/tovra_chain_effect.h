#pragma once
// Whether the user's chained exit proxy carries traffic in the run the core
// is in: the one judgement the home card, the node picker, the chain panel
// and a save's message tell. The configuration the core holds must hold the
// chain (what it makes of the saved settings), and the run must read it: the
// proxy started and the rules read (rule mode).
#include "enum/enum.h"
#include "profile_config/tovra_chain.h"

#include <optional>

namespace tovra {

// The running core as the chain is judged on: the chain in the last
// configuration it took, whether the proxy is started and the mode in force
// (a mode change may reach the core without a new configuration).
struct TovraChainInRun {
    std::optional<TovraChainInCore> inCore;
    bool started = false;
    Mode mode = Mode::rule;

    bool operator==(const TovraChainInRun&) const = default;
};

// `applied` only when the configuration the core holds was merged from
// `saved` and holds the chain, the proxy is started and the rules are read.
// A configuration that leaves the chain out says why first; then a stopped
// proxy (also when the core took a configuration while stopped); then a mode
// that reads no rule.
TovraChainState tovraChainEffectFor(const TovraChainInRun& run, const TovraChainSettings& saved);

} // namespace tovra
