// The mode change's selection plan and the choice of the node it keeps.
#include "models/proxy_display.h"

#include <gtest/gtest.h>

using namespace tovra;
using namespace Qt::StringLiterals;

namespace {

using Phase = ProxySelectionApplyPhase;

TEST(ProxyDisplay, ThePhaseReadsAsItsName)
{
    EXPECT_EQ(toString(Phase::beforeConfigUpdate), u"ProxySelectionApplyPhase.beforeConfigUpdate"_s);
    EXPECT_EQ(toString(Phase::afterConfigUpdate), u"ProxySelectionApplyPhase.afterConfigUpdate"_s);
}

// Every update goes out before the configuration update, in the given order. Only when the core is
// started and the new mode is global does a usable GLOBAL entry get a second step afterwards.
TEST(ProxyDisplay, OnlyARunningSwitchToGlobalSendsGlobalAgainAfterTheUpdate)
{
    // The spaces around n1 are deliberate: the first step must carry the name as given, while the
    // repeated one is trimmed.
    const ProxySelectionUpdates both{{u"G"_s, u"n1"_s}, {u"GLOBAL"_s, u" n1 "_s}};
    const ProxySelectionPlan before{{u"G"_s, u"n1"_s, Phase::beforeConfigUpdate},
                                    {u"GLOBAL"_s, u" n1 "_s, Phase::beforeConfigUpdate}};
    ProxySelectionPlan runningGlobal = before;
    runningGlobal.append({u"GLOBAL"_s, u"n1"_s, Phase::afterConfigUpdate});
    struct Case {
        bool started;
        Mode mode;
        ProxySelectionUpdates updates;
        ProxySelectionPlan plan;
    } cases[] = {
        {true, Mode::global, both, runningGlobal},
        {false, Mode::global, both, before},
        {true, Mode::rule, both, before},
        {true, Mode::direct, both, before},
        // No GLOBAL entry, or a blank one: nothing after.
        {true, Mode::global, {{u"G"_s, u"n1"_s}}, {{u"G"_s, u"n1"_s, Phase::beforeConfigUpdate}}},
        {true, Mode::global, {{u"GLOBAL"_s, u"  "_s}}, {{u"GLOBAL"_s, u"  "_s, Phase::beforeConfigUpdate}}},
        {true, Mode::global, {}, {}},
    };
    // The flag, the mode and the update count are printed because the rows have no names of their
    // own.
    for (const auto& c : cases)
        EXPECT_EQ(buildModeChangeProxySelectionPlan(c.started, c.mode, c.updates), c.plan)
            << c.started << int(c.mode) << c.updates.size();
}

TEST(ProxyDisplay, TheFirstCandidateAmongTheAvailableNamesWinsTrimmed)
{
    using Names = QList<QString>;
    using Candidates = QList<std::optional<QString>>;
    // Both sides are trimmed before comparing, and the result is the trimmed name. The order of
    // the candidates decides, not that of the available names: with n1, n2 available and zz, n2,
    // n1 wanted, zz is passed over and n2 wins. Absent and blank candidates are skipped, even
    // where a blank name is among the available ones.
    struct Case {
        Names available;
        Candidates candidates;
        std::optional<QString> result;
    } cases[] = {
        {{u"n1"_s, u"n2"_s}, {u" n1 "_s}, u"n1"_s},
        {{u" n2 "_s}, {std::nullopt, u""_s, u"n2"_s}, u"n2"_s},
        {{u"n1"_s, u"n2"_s}, {u"zz"_s, u"n2"_s, u"n1"_s}, u"n2"_s},
        {{u"n1"_s}, {u"zz"_s, std::nullopt}, std::nullopt},
        {{u"  "_s, u""_s}, {u""_s, u"  "_s}, std::nullopt},
        {{}, {u"n1"_s}, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(firstAvailableModeSwitchProxyName(c.available, c.candidates), c.result)
            << c.available.join(u',').toStdString();
}

} // namespace
