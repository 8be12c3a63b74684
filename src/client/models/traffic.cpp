/*
 * Formats both rates on one line, upload first, by way of show(traffic()).
 */
#include "models/traffic.h"

#include "common/num_ext.h"

using namespace Qt::StringLiterals;

namespace tovra {

QString Traffic::speedText() const
{
    return u"\u2191 "_s + show(traffic(up)) + u"/s   \u2193 "_s + show(traffic(down)) + u"/s"_s;
}

} // namespace tovra
