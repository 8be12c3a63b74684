/*
 * Matches profile labels and, separately, stores YAML in one process-wide map without a lock, so
 * get, set and clear must not run concurrently.
 */
#include "providers/tovra_runtime_config.h"

#include <QHash>
#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace tovra {

namespace {
QHash<qint64, QString>& runtimeProfileConfigs()
{
    static QHash<qint64, QString> configs;
    return configs;
}
} // namespace

bool isTovraRuntimeProfileLabel(const std::optional<QString>& label)
{
    if (!label)
        return false;
    const QString l = label->trimmed().toLower();
    if (l.isEmpty())
        return false;
    // The label is already trimmed and in lower case: " Tovra(12) " matches, "tovra()" and
    // "tovra(1a)" do not.
    static const QRegularExpression generated(u"^tovra\\(\\d+\\)$"_s);
    return l == u"tovra" || generated.match(l).hasMatch();
}

bool isTovraRuntimeProfile(const std::optional<Profile>& profile)
{
    return profile && isTovraRuntimeProfileLabel(profile->label);
}

std::optional<QString> getTovraRuntimeConfig(std::optional<qint64> profileId)
{
    if (!profileId)
        return std::nullopt;
    const auto& configs = runtimeProfileConfigs();
    const auto it = configs.constFind(*profileId);
    if (it == configs.cend())
        return std::nullopt;
    // Returned as a copy, so a later set or clear leaves it unchanged.
    return *it;
}

// insert replaces the text already held for an id.
void setTovraRuntimeConfig(qint64 profileId, const QString& yaml) { runtimeProfileConfigs().insert(profileId, yaml); }

void clearTovraRuntimeConfig() { runtimeProfileConfigs().clear(); }

} // namespace tovra
