/*
 * Stores profiles, imports new ones and refreshes those that are due. autoUpdateProfiles picks the
 * due profiles with isDue and hands them one by one to updateProfile, which stores the download
 * and asks SetupAction for a debounced apply when the profile is the current one. Both download
 * paths take their services from profileDownloadServices. After a download the coroutines check
 * that their context still exists before they store anything.
 */
#include "actions/profiles_action.h"

#include "actions/setup_action.h"
#include "common/print.h"
#include "core/core_controller.h"
#include "l10n/app_localizations.h"
#include "l10n/current_app_localizations.h"
#include "profile_config/tovra_runtime_config.h"
#include "profiles/profile_file.h"
#include "providers/app_state_cells.h"
#include "providers/database_cells.h"
#include "providers/derived_cells.h"
#include "providers/global_state.h"
#include "providers/service_cells.h"
#include "providers/settings_cells.h"

#include <QPointer>

#include <limits>

namespace tovra {

namespace {

QDateTime systemClock() { return QDateTime::currentDateTime(); }

// A task that is already finished, for the branches of updateCurrentSelectedMap that have no row
// to write.
QCoro::Task<void> nothingWritten() { co_return; }

} // namespace

bool ProfilesAction::isDue(const QDateTime& lastUpdate, std::chrono::microseconds interval, const QDateTime& now)
{
    // last + interval < now, as interval < now - last: a stored interval or
    // date far out of range must not overflow.
    qint64 sinceMs = 0;
    // When the difference does not fit in 64 bits the interval no longer matters: only the order
    // of the two dates decides.
    if (__builtin_sub_overflow(now.toMSecsSinceEpoch(), lastUpdate.toMSecsSinceEpoch(), &sinceMs))
        return now > lastUpdate;
    // The largest number of milliseconds that can be multiplied by 1000 without overflow. Beyond
    // it in either direction the elapsed time is longer, or further below zero, than a 64-bit
    // interval in microseconds can be, so the two tests below can answer without multiplying.
    constexpr qint64 limitMs = std::numeric_limits<qint64>::max() / 1000;
    if (sinceMs > limitMs)
        return true;
    if (sinceMs < -limitMs)
        return false;
    // With an interval of one hour, 3,600,000,000 µs, an age of 3,600,000 ms is exactly equal and
    // not yet due; 3,600,001 ms is due.
    return interval.count() < sinceMs * 1000;
}

void ProfilesAction::putProfile(const Profile& profile)
{
    (void)container().notifier(profilesProvider()).put(profile);
    if (!container().read(currentProfileIdProvider()))
        container().set(currentProfileIdProvider(), std::optional<qint64>(profile.id));
}

QCoro::Task<void> ProfilesAction::updateCurrentSelectedMap(const QString& groupName, const QString& proxyName)
{
    // This method is no coroutine itself: it changes a copy of the profile and calls put before it
    // returns, so the change is under way even if the caller drops the task.
    std::optional<Profile> profile = container().read(currentProfileProvider());
    if (!profile)
        return nothingWritten();
    if (const QString* chosen = profile->selectedMap.find(groupName); chosen && *chosen == proxyName)
        return nothingWritten();
    profile->selectedMap.insert(groupName, proxyName);
    return container().notifier(profilesProvider()).put(*profile);
}

QCoro::Task<void> ProfilesAction::addProfileFormURL(QString url)
{
    QPointer<QObject> alive(context());
    if (platform::RouteNavigator* navigator = globalState().navigator(); navigator && navigator->canPop())
        navigator->popToFirst();
    container().set(currentPageLabelProvider(), PageLabel::profiles);
    const ProfileFileServices services = profileDownloadServices(container());
    // The lambda holds its own copies of the address and the services, so it does not depend on
    // this coroutine's variables.
    auto adding = globalState().loadingRun(
        [url, services] { return ProfileExtension::update(Profile::normal(QString(), url), services); },
        LoadingTag::profiles, false, currentAppLocalizations().addProfile());
    const std::optional<Profile> added = co_await std::move(adding);
    // An empty result means that nothing was downloaded, and so nothing is stored.
    if (alive && added)
        putProfile(*added);
}

QCoro::Task<void> ProfilesAction::autoUpdateProfiles()
{
    QPointer<QObject> alive(context());
    // The list as it was when the run began: profiles stored meanwhile wait
    // for the next run.
    const QList<Profile> profiles = container().read(profilesProvider());
    for (const Profile& profile : profiles) {
        if (!alive)
            co_return;
        if (isTovraRuntimeProfileLabel(profile.label) || !profile.autoUpdate)
            continue;
        // The clock is read again for each profile, since the downloads before it may have taken a
        // while.
        const QDateTime now = container().read(wallClockProvider())();
        // A profile without a last update date counts as due at once.
        if (profile.lastUpdateDate && !isDue(*profile.lastUpdateDate, profile.autoUpdateDuration, now))
            continue;
        if (profile.url.isEmpty())
            continue;
        try {
            auto updating = updateProfile(profile);
            co_await std::move(updating);
        } catch (...) {
            // The error texts of downloads name addresses without their query.
            commonPrint().log(errorText(std::current_exception()), LogLevel::warning);
        }
    }
}

QCoro::Task<void> ProfilesAction::updateProfile(Profile profile)
{
    QPointer<QObject> alive(context());
    StateContainer* cells = &container();
    const QString updatingKey = ProfileExtension::updatingKey(profile);
    // The profile's is-updating flag drops however the update ends.
    struct ClearUpdating {
        // The guard has its own pointer to the context, because the destructor also runs when the
        // download throws or when the state has gone during the wait; the raw container pointer is
        // used only after that check.
        QPointer<QObject> alive;
        StateContainer* cells;
        QString key;
        ~ClearUpdating()
        {
            if (alive)
                cells->set(isUpdatingProvider()(key), false);
        }
    } clearUpdating{alive, cells, updatingKey};

    Profiles& profiles = cells->notifier(profilesProvider());
    if (isTovraRuntimeProfile(profile)) {
        // Its configuration lives only in memory: there is nothing to fetch.
        Profile cleared = profile;
        cleared.url.clear();
        cleared.autoUpdate = false;
        (void)profiles.put(cleared);
        co_return;
    }

    (void)profiles.put(profile);
    // The profile as passed in has been stored just above, before the download starts, so changes
    // the caller made to it are kept even if the download fails.
    auto downloading = ProfileExtension::update(profile, profileDownloadServices(*cells));
    const Profile updated = co_await std::move(downloading);
    if (!alive)
        co_return;
    (void)cells->notifier(profilesProvider()).put(updated);
    // The current profile is looked up after the download, because another one may have been
    // chosen while it ran.
    if (cells->read(currentProfileIdProvider()) == profile.id)
        cells->notifier(setupActionProvider()).applyProfileDebounce();
}

ProfileFileServices profileDownloadServices(StateContainer& cells)
{
    return ProfileFileServices{nullptr, cells.read(coreControllerProvider())};
}

const CellDef<ProfilesAction>& profilesActionProvider()
{
    static const CellDef<ProfilesAction> def = actionCell<ProfilesAction>("profilesActionProvider");
    return def;
}

const ComputedCellDef<WallClock>& wallClockProvider()
{
    static const ComputedCellDef<WallClock> def{"wallClockProvider", CellLifetime::kept,
                                                [](CellRef&) { return &systemClock; }};
    return def;
}

} // namespace tovra
