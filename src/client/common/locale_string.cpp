/*
 * Converts between a Locale and its underscore-joined text.
 */
#include "common/locale_string.h"

#include <QStringList>

namespace tovra {

QString Locale::toString() const
{
    QString text = languageCode;
    for (const QString* code : {&scriptCode, &countryCode}) {
        if (!code->isEmpty())
            text += u'_' + *code;
    }
    return text;
}

std::optional<Locale> getLocaleForString(const std::optional<QString>& text)
{
    if (!text)
        return std::nullopt;
    // Empty parts are kept, so an empty text yields one part and a Locale with an empty language,
    // and "zh_" yields two parts with an empty country.
    const QStringList parts = text->split(u'_');
    switch (parts.size()) {
    case 1:
        return Locale{parts[0], {}, {}};
    case 2:
        return Locale{parts[0], {}, parts[1]};
    case 3:
        return Locale{parts[0], parts[1], parts[2]};
    default:
        return std::nullopt;
    }
}

} // namespace tovra
