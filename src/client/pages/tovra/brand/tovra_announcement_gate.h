#pragma once
// Lets the start-up announcement be shown at most once per run. The shell
// calls `schedule` before it queues the announcement check after the next
// frame (and queues only when it returns true), `completeSchedule` when that
// check runs, and `consume` before it shows the announcement (and shows only
// when it returns true). Once `consume` has succeeded, neither succeeds again.
namespace tovra::pages::brand {

class TovraStartupAnnouncementGate {
public:
    // True when this call claimed the queued check.
    bool schedule()
    {
        if (scheduled_ || consumed_)
            return false;
        scheduled_ = true;
        return true;
    }
    void completeSchedule() { scheduled_ = false; }
    // True when this call claimed the run's one display.
    bool consume()
    {
        if (consumed_)
            return false;
        consumed_ = true;
        scheduled_ = false;
        return true;
    }

private:
    bool scheduled_ = false;
    bool consumed_ = false;
};

} // namespace tovra::pages::brand
