/*
 * Builds the process-wide state that the first frame needs and hands it back as one bundle. The
 * global state gets its plain values first, then the migration yields the settings from which the
 * container is created, and the stored profiles and the locale follow. The global state holds only
 * a plain pointer to the container, which the returned data owns, so the two must be kept in step.
 */
#include "app_view/app_startup.h"

#include "actions/app_container.h"
#include "actions/detached_task.h"
#include "database/database.h"
#include "database/profiles_dao.h"
#include "helper/helper_client.h"
#include "l10n/app_localizations.h"
#include "l10n/locale_resolution.h"
#include "migration/migration.h"
#include "models/app_state.h"
#include "platform/desktop/colour_source.h"
#include "providers/database_cells.h"
#include "providers/global_state.h"
#include "providers/state_container.h"

using namespace Qt::StringLiterals;

namespace tovra {

int systemVersion() { return 10; }

void initDynamicColor(const platform::ColourSource& colours)
{
    GlobalState& state = globalState();
    state.accentColor = GlobalState::defaultAccentColor;
    state.corePalette = nullptr;
    // All three reads come before either field is changed, so a failure midway leaves both at the
    // defaults set above.
    try {
        const std::optional<quint32> dark = colours.palettePrimary(true);
        const std::optional<quint32> light = colours.palettePrimary(false);
        const quint32 accent = colours.accentColour().value_or(GlobalState::defaultAccentColor);
        // One colour is enough for a palette; the function then gives none for the other
        // brightness.
        if (dark || light)
            state.corePalette = [dark, light](Brightness brightness) {
                return brightness == Brightness::dark ? dark : light;
            };
        state.accentColor = accent;
    } catch (...) {
        // A desktop that fails to tell its colours leaves the defaults.
    }
}

QCoro::Task<StartupData> initData(int version, const platform::ColourSource& colours, Locale platformLocale)
{
    GlobalState& state = globalState();
    state.coreSHA256 = helperToken();
    initDynamicColor(colours);
    state.packageInfo = PackageInfo{u"tovra"_s, QStringLiteral(TOVRA_VERSION)};

    AppState initial;
    initial.version = version;
    initial.brightness = colours.isDark() ? Brightness::dark : Brightness::light;

    StartupData data;
    auto migrating = migration().migrationIfNeeded();
    data.config = co_await migrating;
    data.container = createStateContainer(initial, data.config);
    // Set before the profiles are read, so code reached from here on can find the container
    // through the global state.
    state.setContainer(data.container.get());

    QList<Profile> profiles;
    try {
        auto querying = database().profilesDao().query().get();
        profiles = co_await querying;
    } catch (...) {
        // These cells end with the failed start-up, which may be tried again.
        state.setContainer(nullptr);
        throw;
    }
    // The list is the cell's value at once; its write-back is not awaited.
    runDetached(data.container->notifier(profilesProvider()).setAndReorder(profiles), u"setAndReorder"_s);

    data.locale = startupLocale(data.config.appSettingProps.locale, platformLocale);
    AppLocalizations::load(data.locale);
    co_return data;
}

} // namespace tovra
