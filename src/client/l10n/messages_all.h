#pragma once
// The registry of catalogues by name: which catalogue serves a locale name,
// and how a name is canonicalised and widened to candidate names.
#include "l10n/message_lookup.h"

#include <QStringList>

namespace tovra::messages_all {

// The catalogue names the registry knows: "en", "ja", "ru", "zh_CN", "zh_TW".
// All catalogues are compiled in, so there is nothing to load later.
const QStringList& catalogueNames();

// "zh-cn" -> "zh_CN", "en_us" -> "en_US", "C" -> "en_ISO"; names of at most
// four characters and names without a separator at position 2 or 3 stay.
QString canonicalizedLocale(const QString& name);

// The language part: the text before a "-" or "_" at position 2 or 3,
// lower-cased; a name of two or three characters lower-cased; else unchanged.
QString shortLocale(const QString& name);

// Names tried for a locale, in order: itself, its canonical form, its
// language part and "fallback".
QStringList localeCandidates(const QString& name);

// The catalogue of one exact name ("zh_TW" is served by Simplified Chinese),
// or none.
const MessageLookup* findExact(const QString& name);

// The catalogue of the first candidate of the name that has one, or none.
const MessageLookup* findGeneratedMessagesFor(const QString& name);

} // namespace tovra::messages_all
