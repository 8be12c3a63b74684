#pragma once
// Which locale the client uses: the one loaded at start-up, and the one the
// application view resolves against the locales it offers.
#include "common/locale_string.h"

#include <QList>

#include <optional>

namespace tovra {

// The locales the application view offers, in order: zh_CN, zh_TW, en. The
// first is where resolution falls back.
const QList<Locale>& offeredLocales();

// Matches the preferred locales, in their order, against the supported ones:
// the same locale, then the same language and script, then the same language
// and country, then the same language, then the same country; when nothing
// matches, the first supported locale.
Locale resolveLocale(const QList<Locale>& preferred, const QList<Locale>& supported = offeredLocales());

// The locale loaded at start-up: the language setting read as a locale, or
// the system's locale when the setting gives none. It is not resolved
// against the offered locales.
Locale startupLocale(const std::optional<QString>& localeSetting, const Locale& systemLocale);

// The locale the client speaks once its view is built, the one decision that
// the catalogue, the shell's texts and the tray all follow: the language
// setting read as a locale, else the platform's preferred locales, resolved
// against the offered locales (so always zh_CN, zh_TW or en).
Locale appLocale(const std::optional<QString>& localeSetting, const QList<Locale>& platformPreferred);

// The system's current locale and its preferred user-interface locales.
Locale systemLocale();
QList<Locale> systemPreferredLocales();

} // namespace tovra
