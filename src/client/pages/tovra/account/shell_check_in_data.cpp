/*
 * Setters for the check-in's state on the home page, each storing through assignAndNotify with its
 * own change signal. The fields are independent: lowering the busy flag leaves the status line
 * standing, so a flow that ends must reset both.
 */
#include "pages/tovra/account/shell_check_in_data.h"

#include "pages/tovra/account/assign_and_notify.h"

namespace tovra::pages::account {

void ShellCheckInData::setCheckInBusy(bool busy)
{
    assignAndNotify(this, busy_, busy, &ShellCheckInData::checkInBusyChanged);
}

void ShellCheckInData::setCheckInStatus(std::optional<QString> status)
{
    assignAndNotify(this, status_, std::move(status), &ShellCheckInData::checkInStatusChanged);
}

void ShellCheckInData::setCheckedInToday(bool done)
{
    assignAndNotify(this, doneToday_, done, &ShellCheckInData::checkedInTodayChanged);
}

void ShellCheckInData::setCheckInAttempted(bool attempted)
{
    assignAndNotify(this, attempted_, attempted, &ShellCheckInData::checkInAttemptedChanged);
}

} // namespace tovra::pages::account
