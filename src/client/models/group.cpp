/*
 * Reads a group's type and settles which member name counts as chosen, from the core's `now` and
 * the user's choice.
 */
#include "models/group.h"

namespace tovra {

GroupType Group::readType(const Json& j) { return parseGroupType(JsonCodec<QString>::read(j)); }

QString Group::getCurrentSelectedName(const QString& proxyName) const
{
    // An empty `now` counts as none, and the user's choice stands in.
    if (isComputedSelected(type))
        return now && !now->isEmpty() ? *now : proxyName;
    if (!proxyName.isEmpty())
        return proxyName;
    return now.value_or(QString());
}

std::optional<Group> getGroup(const QList<Group>& groups, const QString& name)
{
    for (const Group& g : groups)
        if (g.name == name)
            return g;
    return std::nullopt;
}

} // namespace tovra
