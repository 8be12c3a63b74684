#pragma once
// The shell's run-time text choice. The shell's views are written in
// Simplified Chinese and do not use the message catalogues: each visible text
// passes through tx, lx or rx, which pick English, Traditional Chinese or the
// Simplified source by the locale the view is shown in.
//
//   tx: the caller gives the English (and, optionally, the Traditional) form;
//   lx: the English form comes from the shell's dictionary;
//   rx: the texts of the custom-rule editor, from the rule tables.
//
// Traditional Chinese is made from the Simplified text by toTraditional unless
// the caller gives it. Nothing here fails.
#include "common/locale_string.h"

#include <QLocale>
#include <QString>

namespace tovra::pages::brand {

// Which form a view shows. Both false: Simplified Chinese, also for every
// language other than English and Chinese.
struct TextContext {
    bool isEnglish = false;
    bool isTraditionalChinese = false;

    bool operator==(const TextContext&) const = default;
};

// English: the language is "en". Traditional Chinese: the language is "zh" and
// the region, upper-cased, is TW, HK or MO, or the script, lower-cased, is
// "hant". Deprecated codes need no reading in their current form first: none
// of them stands for en, zh, TW, HK, MO or Hant (and QLocale canonicalises
// its own).
TextContext textContextFor(const Locale& locale);
TextContext textContextFor(const QLocale& locale);

// The English text for English; else, for Traditional Chinese, `traditional`
// when it is given (not empty) and toTraditional of the Simplified text
// otherwise; else the Simplified text.
QString tx(const TextContext& context, const QString& simplified, const QString& english,
           const QString& traditional = {});

// tx with the dictionary's English form; a text the dictionary lacks is its
// own English form. Traditional Chinese always comes from toTraditional.
QString lx(const TextContext& context, const QString& simplified);

// The rule editor's tables (tovraRuleText) with the context's two flags.
QString rx(const TextContext& context, const QString& simplified);

// Simplified to Traditional Chinese: first the phrase table (every occurrence
// of a phrase replaced, longer phrases before shorter ones, equal lengths in
// table order, so 暂无订单记录 is converted as a whole and not through 订单记录),
// then the character map, one code point at a time; characters outside the
// map, emoji included, stay as they are.
QString toTraditional(const QString& text);

} // namespace tovra::pages::brand
