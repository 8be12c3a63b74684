/*
 * Checks how getLocaleForString splits text at underscores into the parts of a Locale, and that
 * toString joins those parts back into the same text.
 */
#include "common/locale_string.h"

#include <gtest/gtest.h>

namespace tovra {
namespace {

TEST(LocaleString, SplitsOneToThreePartsIntoALocale)
{
    struct Row {
        std::optional<QString> text;
        std::optional<Locale> expected;
        const char* textForm;
    };
    // Two parts fill the first and last fields and leave the middle one empty. A hyphen does not
    // split, and four parts give no locale.
    const Row rows[] = {
        {QStringLiteral("en"), Locale{QStringLiteral("en"), {}, {}}, "en"},
        {QStringLiteral("zh_CN"), Locale{QStringLiteral("zh"), {}, QStringLiteral("CN")}, "zh_CN"},
        {QStringLiteral("zh_Hans_CN"), Locale{QStringLiteral("zh"), QStringLiteral("Hans"), QStringLiteral("CN")},
         "zh_Hans_CN"},
        {QStringLiteral("zh-cn"), Locale{QStringLiteral("zh-cn"), {}, {}}, "zh-cn"},
        {QStringLiteral("a_b_c_d"), std::nullopt, ""},
        {std::nullopt, std::nullopt, ""},
    };
    for (const Row& row : rows) {
        const auto locale = getLocaleForString(row.text);
        EXPECT_EQ(locale, row.expected) << row.text.value_or(QStringLiteral("<none>")).toStdString();
        // textForm is read only when a locale came back, so rows without one leave it blank.
        if (locale) {
            EXPECT_EQ(locale->toString(), QString::fromUtf8(row.textForm));
        }
    }
}

} // namespace
} // namespace tovra
