#include "pages/tovra/home/check_in_data.h"

namespace tovra::pages {

using shell::assignAndNotify;

CheckInData::CheckInData(QObject* parent) : ShellCheckInData(parent) {}

void CheckInData::setShellState(shell::TovraShellState* state)
{
    if (state_ || !state)
        return;
    state_ = state;
    state->setCheckInData(this);
    Q_EMIT shellStateChanged();
}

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
