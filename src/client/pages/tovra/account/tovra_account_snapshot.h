#pragma once
// The account as the shell keeps it between runs, and the pure rules that
// build an account from the pieces the gateway and the runtime profile give.
//
// The snapshot lies in the preferences under "tovra_account_snapshot_v1" as
// compact JSON text of 19 keys (all fields but `banned`, which is never
// stored). Reading is lenient about kinds, as the gateway's own readers are,
// and never fails: a text that is too long, nested too deep, not JSON or not
// an object reads as no snapshot, and the next successful fetch overwrites it.
#include "common/json.h"
#include "gateway/gateway_records.h"
#include "models/profile.h"

#include <optional>
#include <stdexcept>

namespace tovra {
class PreferencesStore;
} // namespace tovra

namespace tovra::pages::account {

// A snapshot is about a kilobyte; anything far beyond is not one.
inline constexpr qsizetype maxAccountSnapshotBytes = 256 * 1024;
// The runtime profile counts as current for this long after its update.
inline constexpr qint64 runtimeProfileFreshMs = 8LL * 3600 * 1000;

// An integer unchanged, another number truncated toward zero, otherwise the
// text form (empty for null) parsed as a decimal integer with optional sign
// or hexadecimal digits after "0x", white space around allowed; none when it
// does not parse or leaves the 64-bit range.
std::optional<qint64> jsonInt(const Json& value);
// A number unchanged, otherwise the text form parsed as an integer (as
// jsonInt) or a finite decimal number; none otherwise.
std::optional<double> jsonNum(const Json& value);

Json accountSnapshotToJson(const GatewayAccount& account);
GatewayAccount accountSnapshotFromJson(const Json& object);

// The stored snapshot; none when there is no store, no snapshot or an
// unreadable one.
std::optional<GatewayAccount> loadAccountSnapshot(const PreferencesStore* preferences);
// Writes the snapshot; a store that cannot write throws (the caller reports
// it). Without a store nothing is kept.
void saveAccountSnapshot(PreferencesStore* preferences, const GatewayAccount& account);

// A newer account over a cached one: a newer one that names its plan wins
// whole; otherwise the cached plan, balances, commission and invitation data
// stay, and the e-mail, expiry, reset day, device limit and (when the newer
// one has any) the traffic counters come from the newer one where it has them.
GatewayAccount mergeAccountSnapshot(const std::optional<GatewayAccount>& cached, const GatewayAccount& newer);

// Updated less than 8 h before now (a time after now is not fresh).
bool isRuntimeProfileFresh(const std::optional<Profile>& profile, qint64 nowMs);

// The usage that a fresh runtime profile carries, over `base` (an empty
// account without one); none unless the profile is a runtime profile, fresh,
// with a positive total and not expired at `nowMs`.
std::optional<GatewayAccount> accountFromRuntimeProfile(const std::optional<Profile>& profile,
                                                        const std::optional<GatewayAccount>& base, qint64 nowMs);

} // namespace tovra::pages::account
