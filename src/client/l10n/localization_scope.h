#pragma once
// The application view's localisation: it resolves the wanted locale (or,
// with none, the system's preferred locales) against the offered locales and
// loads the result through the delegate when the view is first built and
// whenever the resolved locale changes.
#include "l10n/app_localization_delegate.h"

#include <QList>

#include <optional>

namespace tovra {

class LocalizationScope {
public:
    explicit LocalizationScope(AppLocalizationDelegate delegate = AppLocalizations::delegate()) : delegate_(delegate) {}

    // Called on every build of the view; loads only when the resolved locale
    // differs from the one loaded last.
    AppLocalizations build(const std::optional<Locale>& wanted, const QList<Locale>& systemPreferred);

    // The locale resolved by the last build; none before the first.
    const std::optional<Locale>& resolvedLocale() const { return resolved_; }

private:
    AppLocalizationDelegate delegate_;
    std::optional<Locale> resolved_;
    std::optional<AppLocalizations> localizations_;
};

} // namespace tovra
