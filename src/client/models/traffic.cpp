#include "models/traffic.h"

#include "common/num_ext.h"

namespace tovra {

QString Traffic::speedText() const
{
    return QStringLiteral("\u2191 ") + show(traffic(up)) + QStringLiteral("/s   \u2193 ") + show(traffic(down))
        + QStringLiteral("/s");
}

} // namespace tovra
