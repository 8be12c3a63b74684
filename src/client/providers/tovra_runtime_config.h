#pragma once
// The service's runtime profile, as far as the cells need it: the one profile
// labelled "tovra" or "tovra(N)", whose configuration lives only in memory,
// in a map from profile id to YAML text.

#include "models/profile.h"

#include <QString>

#include <optional>

namespace tovra {

// False for none or a blank label; else the label, trimmed and in lower case,
// is "tovra" or "tovra(" digits ")".
bool isTovraRuntimeProfileLabel(const std::optional<QString>& label);
bool isTovraRuntimeProfile(const std::optional<Profile>& profile);
// The YAML held for the id; none for no id or none held.
std::optional<QString> getTovraRuntimeConfig(std::optional<qint64> profileId);
void setTovraRuntimeConfig(qint64 profileId, const QString& yaml);
void clearTovraRuntimeConfig();

} // namespace tovra
