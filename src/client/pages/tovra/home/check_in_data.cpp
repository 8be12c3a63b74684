#include "pages/tovra/home/check_in_data.h"

namespace tovra::pages {

using shell::assignAndNotify;

CheckInData::CheckInData(QObject* parent) : ShellCheckInData(parent) {}

void CheckInData::registerWith(shell::TovraShellState& state) { state.setCheckInData(this); }

void CheckInData::setCheckInBusy(bool busy) { assignAndNotify(this, busy_, busy, &CheckInData::checkInBusyChanged); }

void CheckInData::setCheckInStatus(std::optional<QString> status)
{
    assignAndNotify(this, status_, std::move(status), &CheckInData::checkInStatusChanged);
}

void CheckInData::setCheckedInToday(bool done)
{
    assignAndNotify(this, doneToday_, done, &CheckInData::checkedInTodayChanged);
}

void CheckInData::setCheckInAttempted(bool attempted)
{
    assignAndNotify(this, attempted_, attempted, &CheckInData::checkInAttemptedChanged);
}

} // namespace tovra::pages
