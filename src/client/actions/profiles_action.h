#pragma once
// The stored profiles: storing one (current when none is), remembering the
// proxy chosen in a group of the current profile, importing a profile from an
// address and downloading again the profiles whose refresh interval has run
// out.

#include "actions/action_cell.h"
#include "models/profile.h"
#include "profiles/profile_file.h"

#include <QDateTime>
#include <QString>

#include <qcoro/qcorotask.h>

#include <chrono>

namespace tovra {

class ProfilesAction : public ActionNotifier {
public:
    // Stores the profile (its row is written without waiting); makes it
    // current when no profile is.
    void putProfile(const Profile& profile);
    // Records the proxy chosen for a group in the current profile; nothing
    // when there is none or the choice is already recorded. The profile
    // shows it at once; the task ends once the row is written and passes on
    // a refused write (the profile then shows what is stored again). Nobody
    // needs to wait for it.
    QCoro::Task<void> updateCurrentSelectedMap(const QString& groupName, const QString& proxyName);
    // Shows the profiles page and downloads a new profile from the address
    // with the loading state on; a failure is shown in a dialog and nothing
    // is stored.
    QCoro::Task<void> addProfileFormURL(QString url);
    // Downloads, one after the other, every profile whose interval has run
    // out; a failing profile is logged and the next one tried. Never fails.
    QCoro::Task<void> autoUpdateProfiles();
    // Downloads the profile again and re-applies it (debounced) when it is
    // the current one; a download failure reaches the caller and leaves the
    // stored profile as it was. The runtime profile is never downloaded: its
    // address and auto-update are cleared instead.
    QCoro::Task<void> updateProfile(Profile profile);

    // Whether a profile last downloaded at `lastUpdate` is due at `now`: the
    // interval must lie strictly behind it.
    static bool isDue(const QDateTime& lastUpdate, std::chrono::microseconds interval, const QDateTime& now);
};

const CellDef<ProfilesAction>& profilesActionProvider();

// What a profile download of the run talks to: the run's core judges the
// downloaded text before it may replace the profile's file.
ProfileFileServices profileDownloadServices(StateContainer& cells);

// The wall clock that decides which profiles are due; tests hand in their own.
using WallClock = QDateTime (*)();
const ComputedCellDef<WallClock>& wallClockProvider();

} // namespace tovra
