#pragma once
#include <QString>

namespace tovra::pages::brand {

// Hands `address` to the system browser without waiting; a failure (an
// address that is not http or https with a host, no browser to hand it to)
// is shown as a transient message. `title` names the work in the log.
void openOutside(const QString& address, const QString& title);

} // namespace tovra::pages::brand
