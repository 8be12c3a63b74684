/*
 * Rebuilds the whole key-to-text map whenever the followed locale changes. The facility loads the
 * locale first, then its current catalogue is matched against the English keys.
 */
#include "views/localized_texts.h"

#include "l10n/app_localizations.h"
#include "l10n/catalogues.h"

namespace tovra {

void LocalizedTexts::load(const Locale& locale)
{
    AppLocalizations::load(locale, facility_);
    const MessageLookup* catalogue = facility_.currentCatalogue();
    QVariantMap texts;
    // The English catalogue has every key; it gives the keys and the fallbacks.
    for (const MessageEntry& english : messages_en::messages().entries()) {
        if (english.function)
            continue;
        const MessageEntry* own = catalogue ? catalogue->find(english.key) : nullptr;
        // An entry that is a function here but plain in English also falls back to the English
        // text.
        const std::u16string_view text = own && !own->function ? own->text : english.text;
        texts.insert(QString::fromLatin1(english.key.data(), qsizetype(english.key.size())),
                     QString::fromUtf16(text.data(), qsizetype(text.size())));
    }
    texts_ = std::move(texts);
    locale_ = facility_.currentLocale().value_or(QString());
    Q_EMIT textsChanged();
}

} // namespace tovra
