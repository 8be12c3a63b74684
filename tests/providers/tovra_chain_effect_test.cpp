// Whether the chain carries traffic in the run: the configuration the core
// holds must hold it, the proxy must be started and the rules read.
#include "providers/tovra_chain_effect.h"

#include <gtest/gtest.h>

using namespace tovra;
using namespace Qt::Literals::StringLiterals;

namespace {

// Complete settings, switched on; the cases differ from these only in the switch, the state in the
// core and the run.
TovraChainSettings ready()
{
    TovraChainSettings s;
    s.enabled = true;
    s.entry = u"hk-1"_s;
    s.server = u"exit.example.org"_s;
    s.port = 1080;
    return s;
}

} // namespace

// Several things can keep traffic off the chain at once, and the cases fix which is reported.
// Being switched off or having a group as entry comes before a stopped proxy, and a stopped proxy
// comes before a missing configuration or the wrong mode.
TEST(TovraChainInRunTest, TrafficTakesTheChainOnlyWithTheProxyStartedInRuleMode)
{
    const TovraChainSettings saved = ready();
    TovraChainSettings switchedOff = saved;
    // The run in that case is still built from the enabled settings, so the core holds the chain
    // while the saved switch is off: the saved switch decides.
    switchedOff.enabled = false;
    // Without a merged state inCore stays empty, which stands for a core that has taken no
    // configuration yet.
    const auto run = [&](std::optional<TovraChainState> merged, bool started, Mode mode) {
        TovraChainInRun r;
        if (merged)
            r.inCore = TovraChainInCore{saved.stored(), *merged};
        r.started = started;
        r.mode = mode;
        return r;
    };
    // applied has two uses here: as input the configuration holds the chain, as effect traffic
    // takes it. Stopped, the first does not lead to the second.
    const TovraChainState holdsChain = TovraChainState::applied;
    using enum TovraChainState;
    struct Case {
        const char* name;
        TovraChainInRun run;
        TovraChainSettings saved;
        TovraChainState effect;
    };
    const Case cases[] = {
        {"started, rule mode", run(holdsChain, true, Mode::rule), saved, applied},
        {"stopped, the configuration taken meanwhile", run(holdsChain, false, Mode::rule), saved, notConnected},
        {"stopped, nothing taken", run(std::nullopt, false, Mode::rule), saved, notConnected},
        {"started, nothing taken yet", run(std::nullopt, true, Mode::rule), saved, unsent},
        {"global mode", run(holdsChain, true, Mode::global), saved, globalMode},
        {"direct mode", run(holdsChain, true, Mode::direct), saved, directMode},
        {"global mode while stopped", run(holdsChain, false, Mode::global), saved, notConnected},
        // What the configuration lacks is said before the run's state.
        {"the entry a group, stopped, global", run(TovraChainState::entryIsGroup, false, Mode::global), saved,
         entryIsGroup},
        {"switched off, stopped", run(holdsChain, false, Mode::rule), switchedOff, off},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(tovraChainEffectFor(c.run, c.saved), c.effect);
    }
}
