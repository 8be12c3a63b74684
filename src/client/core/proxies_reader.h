#pragma once
// The core's answer to "getProxies" read straight from its text into the
// proxy groups, without a decoded tree in between: a reply holds thousands of
// proxies of which a group keeps three keys each.

#include "models/group.h"

#include <QByteArray>
#include <QList>

namespace tovra {

// The groups of the reply's data (its JSON text, as readCoreMessage keeps
// it): the same records, in the same order, and the same failures as reading
// the decoded data into ProxiesData and taking its groups(); empty when the
// reply names no proxy at all. The text must have passed readCoreMessage's
// check; anything else fails or reads what it can, never out of bounds.
QList<Group> readProxiesGroups(const QByteArray& dataText);

} // namespace tovra
