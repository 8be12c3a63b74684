#include "pages/tovra/brand/shell_texts.h"

#include "pages/tovra/brand/shell_text_tables.h"

#include "pages/tovra/brand/tovra_rule_l10n.h"

#include <QHash>

#include <algorithm>
#include <utility>
#include <vector>

using namespace Qt::StringLiterals;

namespace tovra::pages::brand {

namespace {

// The indexes are built on first use and kept for the run; the texts they
// hold point into the constant tables, so no lookup allocates a table.

const QHash<QStringView, QStringView>& englishIndex()
{
    static const QHash<QStringView, QStringView> index = [] {
        QHash<QStringView, QStringView> built;
        for (const ShellTextPair& row : shellEnglishDictionary())
            built.insert(row.source, row.target);
        return built;
    }();
    return index;
}

const QHash<char16_t, char16_t>& characterIndex()
{
    static const QHash<char16_t, char16_t> index = [] {
        QHash<char16_t, char16_t> built;
        const QStringView keys = traditionalCharacterKeys();
        const QStringView values = traditionalCharacterValues();
        for (qsizetype i = 0; i < keys.size(); ++i)
            built.insert(keys[i].unicode(), values[i].unicode());
        return built;
    }();
    return index;
}

QString rawString(QStringView text) { return QString::fromRawData(text.data(), text.size()); }

// The phrases in the order they are applied: longer first, equal lengths in
// table order.
const std::vector<std::pair<QString, QString>>& orderedPhrases()
{
    static const std::vector<std::pair<QString, QString>> ordered = [] {
        std::vector<std::pair<QString, QString>> built;
        for (const ShellTextPair& row : traditionalPhraseTable())
            built.emplace_back(rawString(row.source), rawString(row.target));
        std::stable_sort(built.begin(), built.end(),
                         [](const auto& a, const auto& b) { return a.first.size() > b.first.size(); });
        return built;
    }();
    return ordered;
}

} // namespace

TextContext textContextFor(const Locale& locale)
{
    if (locale.languageCode == u"en"_s)
        return {true, false};
    if (locale.languageCode != u"zh"_s)
        return {};
    const QString region = locale.countryCode.toUpper();
    const bool traditional =
        region == u"TW"_s || region == u"HK"_s || region == u"MO"_s || locale.scriptCode.toLower() == u"hant"_s;
    return {false, traditional};
}

TextContext textContextFor(const QLocale& locale)
{
    // QLocale fills in the likely script and region ("zh" is zh_Hans_CN,
    // "zh_HK" zh_Hant_HK), which the rule reads the same way.
    Locale codes{QLocale::languageToCode(locale.language()), QLocale::scriptToCode(locale.script()),
                 QLocale::territoryToCode(locale.territory())};
    return textContextFor(codes);
}

QString tx(const TextContext& context, const QString& simplified, const QString& english, const QString& traditional)
{
    if (context.isEnglish)
        return english;
    if (context.isTraditionalChinese)
        return traditional.isEmpty() ? toTraditional(simplified) : traditional;
    return simplified;
}

QString lx(const TextContext& context, const QString& simplified)
{
    if (!context.isEnglish)
        return tx(context, simplified, simplified);
    const auto found = englishIndex().constFind(simplified);
    return found == englishIndex().cend() ? simplified : rawString(*found);
}

QString rx(const TextContext& context, const QString& simplified)
{
    return tovraRuleText(simplified, context.isEnglish, context.isTraditionalChinese);
}

QString toTraditional(const QString& text)
{
    QString result = text;
    for (const auto& [simplified, traditional] : orderedPhrases()) {
        if (result.contains(simplified))
            result.replace(simplified, traditional);
    }
    // Every key of the map is a single UTF-16 unit outside the surrogate
    // range, so walking units changes exactly what walking code points would:
    // the halves of a surrogate pair are never keys and pass unchanged.
    const QHash<char16_t, char16_t>& characters = characterIndex();
    QChar* written = nullptr; // the text is copied only when a character changes
    for (qsizetype i = 0; i < result.size(); ++i) {
        const auto found = characters.constFind(result.at(i).unicode());
        if (found == characters.cend())
            continue;
        if (!written)
            written = result.data();
        written[i] = QChar(*found);
    }
    return result;
}

} // namespace tovra::pages::brand
