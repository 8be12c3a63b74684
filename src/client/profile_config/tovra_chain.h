#pragma once
// The user's own exit proxy (HTTP or SOCKS5) chained behind a node of the
// service: stored settings and their merge into the raw configuration, where
// the exit proxy "_xe" dials through the chosen entry node and the hidden
// group "_xg" leads every select group and the final rule.
#include "common/enum_meta.h"
#include "common/record.h"
#include "enum/enum.h"

#include <QString>

#include <optional>

namespace tovra {

using namespace Qt::StringLiterals;

class PreferencesStore;
namespace platform {
class ProtectedStorage;
}

TOVRA_ENUM(TovraChainProtocol, http, socks5)

struct TovraChainSettings {
    using Self = TovraChainSettings;
    static constexpr std::string_view recordName = "TovraChainSettings";

    bool enabled = false;
    std::optional<QString> entry;
    TovraChainProtocol protocol = TovraChainProtocol::socks5;
    std::optional<QString> server;
    std::optional<qint64> port;
    std::optional<QString> username;
    std::optional<QString> password;

    bool operator==(const TovraChainSettings&) const = default;
    static constexpr auto fields()
    {
        return std::tuple{TOVRA_FIELD(enabled),          TOVRA_FIELD(entry), TOVRA_FIELD(protocol),
                          TOVRA_FIELD(server),           TOVRA_FIELD(port),  TOVRA_FIELD(username),
                          TOVRA_FIELD(password).secret()};
    }

    // A server that is not blank and a port in 1..65535.
    bool hasExit() const;
    // Switched on, with an entry node and an exit.
    bool ready() const;
    // A value not given keeps the old one (so the entry cannot be cleared).
    TovraChainSettings copyWith(std::optional<bool> enabled, std::optional<QString> entry = std::nullopt) const;
    // As the store keeps them and loads them back: texts trimmed, blank texts,
    // an empty password and a port outside 1..65535 as none.
    TovraChainSettings stored() const;
};

// Whether the chain carries traffic. What a configuration makes of the chain
// settings comes first: only `applied` means the exit proxy is in it, dialled
// through the entry. The last three are the run's judgement alone
// (tovraChainEffectFor): the configuration holds the chain, or none was taken
// yet, and the running proxy sends nothing through it.
enum class TovraChainState {
    off,        // switched off
    incomplete, // no entry, or no complete exit
    unsent,     // the core took no configuration merged from these settings
    applied,    // in effect: the traffic the rules send on goes through the chain
    entryIsGroup,   // the entry names a proxy group, not a proxy
    entryMissing,   // no proxy of the entry's name stands in "proxies"
    noGroups,       // the configuration has no proxy groups the chain could lead
    ownGroups,      // the profile's own proxy groups replace those it was merged into
    ownRules,       // the profile's own rules replace those the chain's final rule was merged into
    finalRuleAhead, // a final rule (MATCH) of the user's stands ahead of the chain's
    notConnected,   // the proxy is not started
    globalMode,     // global mode: the core reads no rule, the chain's final rule included
    directMode,     // direct mode: the same, everything goes out directly
};

// The chain in the last configuration the core took: the settings it was
// merged from and what the merge made of them.
struct TovraChainInCore {
    TovraChainSettings settings;
    TovraChainState state = TovraChainState::unsent;

    bool operator==(const TovraChainInCore&) const = default;
};

// What the configuration the core holds makes of `saved`: off or incomplete
// by the settings alone; otherwise the state of the merge when the core's
// configuration was merged from these very settings (as stored), else unsent.
TovraChainState tovraChainStateFor(const std::optional<TovraChainInCore>& inCore, const TovraChainSettings& saved);

// The names the chain takes in the configuration, with those of earlier
// versions of the client (removed like the current ones).
inline const QString tovraChainExitName = u"_xe"_s;
inline const QString tovraChainGroupName = u"_xg"_s;
QString tovraChainLegacyExitName();
QString tovraChainLegacyGroupName();

// The settings in the preferences ("tovra_chain_" keys) with the password in
// protected storage under "tovra_chain_password". A password an older version
// left in the preferences moves to protected storage when loading.
class TovraChainStore {
public:
    // `prefs` may be null (the store did not open): loading gives the
    // defaults, saving stores nothing.
    TovraChainStore(PreferencesStore* prefs, platform::ProtectedStorage& secrets);

    // Raises what the preferences store raises (a value of the wrong kind).
    TovraChainSettings load();
    // Writes in the order of the fields, each write before the next; false
    // when one of them failed.
    bool save(const TovraChainSettings& settings);

private:
    PreferencesStore* prefs_;
    platform::ProtectedStorage& secrets_;
};

// Through the process-wide preferences and protected storage.
TovraChainSettings loadTovraChainSettings();
bool saveTovraChainSettings(const TovraChainSettings& settings);

// Merges the chain into the raw configuration in place; with settings that
// are not ready (or an entry node that is not among the proxies) it removes
// every trace of an earlier merge. Entries of unexpected kinds are skipped.
// Says whether the chain went in and, when not, why: the exit is dialled
// through a proxy of "proxies" only, so an entry that names a group (or a
// proxy of a provider) leaves the configuration without the chain.
TovraChainState applyTovraChainToRawConfig(Json& rawConfig, const TovraChainSettings& settings);

// What reaches the core of a chain the merge put in (`merged` applied): the
// configuration as built, after the profile's own groups and rules and the
// user's added rules took their places, holds the chain only when its group
// is among the groups and the first final rule (MATCH) leads to it.
// `ownGroups` and `ownRules` say the profile brought its own groups or rules;
// they name the reason when the chain is not there. Any other `merged` is
// given back as it is.
TovraChainState tovraChainStateInConfig(const Json& config, TovraChainState merged, bool ownGroups, bool ownRules);

} // namespace tovra
