/*
 * Holds one process-wide validator that `setConfigValidator` replaces and `configValidator` hands
 * out as a shared pointer, null until one is set.
 */
#include "common/config_validator.h"

namespace tovra {

namespace {

std::shared_ptr<ConfigValidator>& installed()
{
    static std::shared_ptr<ConfigValidator> validator;
    return validator;
}

} // namespace

void setConfigValidator(std::shared_ptr<ConfigValidator> validator) { installed() = std::move(validator); }

std::shared_ptr<ConfigValidator> configValidator() { return installed(); }

} // namespace tovra
