#pragma once
// What the application view's localisation scope calls to load the texts of
// the locale it resolved.
#include "common/locale_string.h"
#include "l10n/app_localizations.h"

namespace tovra {

class AppLocalizationDelegate {
public:
    explicit AppLocalizationDelegate(MessageFacility& facility = messageFacility()) : facility_(&facility) {}

    // True for the languages the view offers: "zh" and "en".
    bool isSupported(const Locale& locale) const;
    AppLocalizations load(const Locale& locale) const { return AppLocalizations::load(locale, *facility_); }
    // Another delegate of this kind never makes the view load again.
    bool shouldReload(const AppLocalizationDelegate&) const { return false; }

private:
    MessageFacility* facility_;
};

} // namespace tovra
