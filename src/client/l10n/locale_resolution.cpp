#include "l10n/locale_resolution.h"

#include <QLocale>
#include <QStringList>

using namespace Qt::StringLiterals;

namespace tovra {

namespace {

// The first supported locale whose key matches; none when the key is empty.
template <typename Key>
std::optional<Locale> firstWith(const QList<Locale>& supported, const QString& wanted, Key key)
{
    if (wanted.isEmpty())
        return std::nullopt;
    for (const Locale& locale : supported) {
        if (key(locale) == wanted)
            return locale;
    }
    return std::nullopt;
}

QString languageAndScript(const Locale& l)
{
    return l.scriptCode.isEmpty() ? QString() : l.languageCode + u'_' + l.scriptCode;
}

QString languageAndCountry(const Locale& l)
{
    return l.countryCode.isEmpty() ? QString() : l.languageCode + u'_' + l.countryCode;
}

// A BCP 47 tag such as "zh-Hant-TW" or "en-GB": language, then an optional
// four-letter script and an optional region.
Locale fromLanguageTag(const QString& tag)
{
    const QStringList parts = tag.split(u'-');
    Locale locale{parts.value(0), {}, {}};
    for (qsizetype i = 1; i < parts.size(); ++i) {
        const QString& part = parts[i];
        if (part.size() == 4 && locale.scriptCode.isEmpty() && locale.countryCode.isEmpty())
            locale.scriptCode = part;
        else if ((part.size() == 2 || part.size() == 3) && locale.countryCode.isEmpty())
            locale.countryCode = part;
    }
    return locale;
}

} // namespace

const QList<Locale>& offeredLocales()
{
    static const QList<Locale> offered{
        {u"zh"_s, {}, u"CN"_s},
        {u"zh"_s, {}, u"TW"_s},
        {u"en"_s, {}, {}},
    };
    return offered;
}

Locale resolveLocale(const QList<Locale>& preferred, const QList<Locale>& supported)
{
    if (supported.isEmpty())
        return preferred.value(0);
    std::optional<Locale> languageMatch;
    std::optional<Locale> countryMatch;
    for (qsizetype i = 0; i < preferred.size(); ++i) {
        const Locale& wanted = preferred[i];
        if (auto exact = firstWith(supported, wanted.toString(), [](const Locale& l) { return l.toString(); }))
            return *exact;
        if (auto match = firstWith(supported, languageAndScript(wanted), languageAndScript))
            return *match;
        if (auto match = firstWith(supported, languageAndCountry(wanted), languageAndCountry))
            return *match;
        // A language-only match of a more preferred locale wins over anything
        // less preferred that matches no better.
        if (languageMatch)
            return *languageMatch;
        if ((languageMatch =
                 firstWith(supported, wanted.languageCode, [](const Locale& l) { return l.languageCode; }))) {
            // The first preferred locale matched by language is taken at once,
            // unless the next one has the same language and may match better.
            const bool nextSameLanguage =
                i + 1 < preferred.size() && preferred[i + 1].languageCode == wanted.languageCode;
            if (i == 0 && !nextSameLanguage)
                return *languageMatch;
        }
        if (!countryMatch)
            countryMatch = firstWith(supported, wanted.countryCode, [](const Locale& l) { return l.countryCode; });
    }
    if (languageMatch)
        return *languageMatch;
    if (countryMatch)
        return *countryMatch;
    return supported.first();
}

Locale startupLocale(const std::optional<QString>& localeSetting, const Locale& systemLocale)
{
    return getLocaleForString(localeSetting).value_or(systemLocale);
}

Locale appLocale(const std::optional<QString>& localeSetting, const QList<Locale>& platformPreferred)
{
    const std::optional<Locale> wanted = getLocaleForString(localeSetting);
    return resolveLocale(wanted ? QList<Locale>{*wanted} : platformPreferred);
}

Locale systemLocale()
{
    // "ja_JP", "zh_TW"; the C locale stays "C", which the lookup reads as English.
    return getLocaleForString(QLocale::system().name()).value_or(Locale{u"C"_s, {}, {}});
}

QList<Locale> systemPreferredLocales()
{
    QList<Locale> locales;
    for (const QString& tag : QLocale::system().uiLanguages())
        locales.append(fromLanguageTag(tag));
    return locales;
}

} // namespace tovra
