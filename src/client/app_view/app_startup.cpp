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
#include "providers/database_cells.h"
#include "providers/global_state.h"
#include "providers/state_container.h"

using namespace Qt::StringLiterals;

namespace tovra {

int systemVersion() { return 10; }

QCoro::Task<StartupData> initData(int version, Brightness brightness, Locale platformLocale)
{
    GlobalState& state = globalState();
    state.coreSHA256 = helperToken();
    state.packageInfo = PackageInfo{u"tovra"_s, QStringLiteral(TOVRA_VERSION)};

    AppState initial;
    initial.version = version;
    initial.brightness = brightness;

    StartupData data;
    auto migrating = migration().migrationIfNeeded();
    data.config = co_await migrating;
    data.container = createStateContainer(initial, data.config);
    state.setContainer(data.container.get());

    auto querying = database().profilesDao().query().get();
    const QList<Profile> profiles = co_await querying;
    // The list is the cell's value at once; its write-back is not awaited.
    runDetached(data.container->notifier(profilesProvider()).setAndReorder(profiles), u"setAndReorder"_s);

    data.locale = startupLocale(data.config.appSettingProps.locale, platformLocale);
    AppLocalizations::load(data.locale);
    co_return data;
}

} // namespace tovra
