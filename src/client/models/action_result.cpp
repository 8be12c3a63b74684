/*
 * Settles a reply by its code alone; rawData is not consulted, so a successful reply using it
 * yields null.
 */
#include "models/action_result.h"

namespace tovra {

Result<Json> ActionResult::toResult() const
{
    if (code == ResultType::success)
        return Result<Json>::success(data);
    if (data.is_string())
        return Result<Json>::error(QString::fromStdString(data.get_ref<const std::string&>()));
    return Result<Json>::error(QString::fromStdString(data.dump()));
}

} // namespace tovra
