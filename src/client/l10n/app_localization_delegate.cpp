/*
 * Answers whether a locale's language is among the offered ones.
 */
#include "l10n/app_localization_delegate.h"

#include "l10n/locale_resolution.h"

namespace tovra {

bool AppLocalizationDelegate::isSupported(const Locale& locale) const
{
    // Country and script are ignored, so en_GB is supported through en.
    for (const Locale& offered : offeredLocales()) {
        if (offered.languageCode == locale.languageCode)
            return true;
    }
    return false;
}

} // namespace tovra
