#pragma once
// The chain proxy form: what the panel shows of the saved chain settings and
// how it turns what the user typed into new settings. The form only checks and
// builds; saving and applying belong to whoever receives the result.
#include "profile_config/tovra_chain.h"
#include "providers/tovra_chain_effect.h"

#include <QString>

#include <optional>

namespace tovra::pages::home {

// The exit fields as typed (the texts of the four fields and the chosen
// protocol).
struct ChainForm {
    TovraChainProtocol protocol = TovraChainProtocol::socks5;
    QString server;
    QString port;
    QString username;
    QString password;

    bool operator==(const ChainForm&) const = default;
};

// The saved settings in the form's fields: missing values as empty texts, the
// port in decimal.
ChainForm chainFormFrom(const TovraChainSettings& saved);

// The entry node the chain starts from: the saved entry, else the suggested
// one (the node chosen on the home page), each trimmed; none when both are
// blank.
std::optional<QString> currentChainEntry(const TovraChainSettings& saved, const std::optional<QString>& suggestedEntry);

// Judged from the saved settings only, never from what the form holds, and
// from whether they are in effect in the run (`effect`, as
// tovraChainEffectFor gives it).
enum class ChainStatus {
    effective,   // switched on and ready, and the core's configuration holds the chain
    notInEffect, // switched on and ready, but the core's configuration lacks the chain
    configured,  // an entry and a complete exit, not switched on
    pending,     // the exit is incomplete
};
ChainStatus chainStatus(const TovraChainSettings& saved, const std::optional<QString>& suggestedEntry,
                        TovraChainState effect);
QString chainStatusText(ChainStatus status);
// Effective and configured show as positive.
bool chainStatusPositive(ChainStatus status);

// A whole decimal number with an optional sign, blanks around it allowed;
// none for anything else, including a number too large for 64 bits.
std::optional<qint64> parseChainPort(const QString& text);

// Either the settings to hand on or the message that says what is missing.
struct ChainFormOutcome {
    std::optional<TovraChainSettings> settings;
    QString error;
};

// The form checked against the saved settings, first failing check only:
// an entry when the saved chain is switched on, a server that is not blank,
// a port in 1..65535. The result keeps the saved `enabled` flag, the server
// and user name trimmed and the password exactly as typed.
ChainFormOutcome applyChainForm(const TovraChainSettings& saved, const std::optional<QString>& suggestedEntry,
                                const ChainForm& form);

} // namespace tovra::pages::home
