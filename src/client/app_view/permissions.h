#pragma once
// `Permissions`: the checks the client makes at start-up and whenever it
// becomes active again. A desktop has no location permission to ask for and
// no battery optimisation an application could be exempted from, so a check
// only records that: battery optimisation is not disabled, and the loading
// flag of that question is cleared.

namespace tovra {

class StateContainer;

class Permissions {
public:
    // `cells` must outlive the checks.
    explicit Permissions(StateContainer& cells) : cells_(cells) {}

    void check();
    bool busy() const { return busy_; }

private:
    void checkLocationPermissions() {}
    void checkBatteryOptimizationDisable();

    StateContainer& cells_;
    bool busy_ = false;
};

} // namespace tovra
