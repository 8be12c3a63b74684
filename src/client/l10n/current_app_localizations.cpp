#include "l10n/current_app_localizations.h"

namespace tovra {

const AppLocalizations& currentAppLocalizations()
{
    // A throwing initialiser leaves the value unset, so a read before the
    // first load fails and a later read tries again.
    static const AppLocalizations value = AppLocalizations::current();
    return value;
}

} // namespace tovra
