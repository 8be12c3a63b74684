#include "app_view/permissions.h"

#include "providers/app_state_cells.h"
#include "providers/state_container.h"

namespace tovra {

void Permissions::check()
{
    checkLocationPermissions();
    checkBatteryOptimizationDisable();
}

void Permissions::checkBatteryOptimizationDisable()
{
    if (busy_)
        return;
    busy_ = true;
    // No platform facility answers the question here: the answer is no.
    cells_.set(batteryOptimizationDisableProvider(), false);
    cells_.notifier(loadingProvider()(LoadingTag::batteryOptimization)).stop();
    busy_ = false;
}

} // namespace tovra
