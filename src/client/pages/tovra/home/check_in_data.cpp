/*
 * Stores the check-in values for the shell state, which receives this object through registerWith.
 * Each setter passes its field, the new value and the matching signal to assignAndNotify, so a new
 * property should pair its own field and signal the same way.
 */
#include "pages/tovra/home/check_in_data.h"

namespace tovra::pages::home {

using account::assignAndNotify;

CheckInData::CheckInData(QObject* parent) : account::ShellCheckInData(parent) {}

void CheckInData::registerWith(account::TovraShellState& state) { state.setCheckInData(this); }

void CheckInData::setCheckInBusy(bool busy)
{
    account::assignAndNotify(this, busy_, busy, &CheckInData::checkInBusyChanged);
}

void CheckInData::setCheckInStatus(std::optional<QString> status)
{
    // An empty optional clears the line, which QML then reads as undefined.
    account::assignAndNotify(this, status_, std::move(status), &CheckInData::checkInStatusChanged);
}

void CheckInData::setCheckedInToday(bool done)
{
    account::assignAndNotify(this, doneToday_, done, &CheckInData::checkedInTodayChanged);
}

void CheckInData::setCheckInAttempted(bool attempted)
{
    account::assignAndNotify(this, attempted_, attempted, &CheckInData::checkInAttemptedChanged);
}

} // namespace tovra::pages::home
