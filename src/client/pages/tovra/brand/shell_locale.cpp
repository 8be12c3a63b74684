/*
 * Turns changes of the app settings into locale changes for QML: the listener resolves the locale,
 * setLocale stores it with its text context and signals, and the text calls read that context.
 */
#include "pages/tovra/brand/shell_locale.h"

#include "l10n/locale_resolution.h"
#include "providers/settings_cells.h"

namespace tovra::pages::brand {

ShellLocale::ShellLocale(StateContainer& state, QList<Locale> platformPreferred, QObject* parent) : QObject(parent)
{
    state.listen(
        appSettingProvider(), this,
        [this, platformPreferred = std::move(platformPreferred)](const AppSettingProps& props) {
            setLocale(appLocale(props.locale, platformPreferred));
        },
        true);
}

void ShellLocale::setLocale(const Locale& locale)
{
    // Other settings change without the locale: only a new locale is news.
    if (set_ && locale == locale_)
        return;
    // `set_` lets the first locale through even if it equals a default-made one. All three fields
    // change before the signal, since bindings may read them while it is being delivered.
    set_ = true;
    locale_ = locale;
    context_ = textContextFor(locale);
    Q_EMIT localeChanged();
}

QString ShellLocale::tx(const QString& simplified, const QString& english, const QString& traditional) const
{
    return brand::tx(context_, simplified, english, traditional);
}

QString ShellLocale::lx(const QString& simplified) const { return brand::lx(context_, simplified); }

QString ShellLocale::rx(const QString& simplified) const { return brand::rx(context_, simplified); }

} // namespace tovra::pages::brand
