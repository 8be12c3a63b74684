/*
 * Reduces the locale choice to one offered locale and keeps its texts until that outcome changes.
 */
#include "l10n/localization_scope.h"

#include "l10n/locale_resolution.h"

namespace tovra {

AppLocalizations LocalizationScope::build(const std::optional<Locale>& wanted, const QList<Locale>& systemPreferred)
{
    const Locale resolved = resolveLocale(wanted ? QList<Locale>{*wanted} : systemPreferred);
    if (!localizations_ || resolved_ != resolved) {
        // Loaded before resolved_ is set, so a load that throws is tried again on the next build.
        localizations_ = delegate_.load(resolved);
        resolved_ = resolved;
    }
    return *localizations_;
}

} // namespace tovra
