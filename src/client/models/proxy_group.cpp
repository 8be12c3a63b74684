/*
 * Supplies the id a proxy group gets when its record has none.
 */
#include "models/proxy_group.h"

#include "common/snowflake.h"

namespace tovra {

qint64 ProxyGroup::freshId() { return Snowflake::buildId(std::nullopt); }

} // namespace tovra
