/*
 * Works out new chain settings on copies, leaving the arguments untouched. chainSwitch serves the
 * on/off tile and also reports whether the settings dialog must open; chainAfterChoice serves a
 * node choice.
 */
#include "pages/tovra/home/chain_switch.h"

namespace tovra::pages::home {

ChainSwitch chainSwitch(const TovraChainSettings& chain, bool enabled, const std::optional<QString>& selection,
                        const QList<Proxy>& displayProxies)
{
    ChainSwitch out;
    // A blank saved entry is passed over: with "  " saved and "A" selected, the candidate is "A".
    if (chain.entry && !chain.entry->trimmed().isEmpty())
        out.candidate = chain.entry;
    else if (selection && !selection->isEmpty())
        out.candidate = selection;
    else if (!displayProxies.isEmpty())
        out.candidate = displayProxies.first().name;
    out.settings = chain;
    out.settings.enabled = enabled;
    if (enabled && out.candidate)
        out.settings.entry = out.candidate;
    // Tested after the candidate was filled in, so a missing entry that the candidate supplies
    // does not open the dialog.
    out.openSettings = enabled && !out.settings.ready();
    return out;
}

std::optional<TovraChainSettings> chainAfterChoice(const TovraChainSettings& chain, const QString& name)
{
    if (!chain.enabled)
        return std::nullopt;
    TovraChainSettings next = chain;
    next.entry = name;
    return next;
}

} // namespace tovra::pages::home
