/*
 * Checks the four message catalogues, English, Simplified Chinese, Japanese and Russian, against
 * one list of expected keys and against sample texts. A test names a language, a small table turns
 * the name into its MessageLookup, and the lookup answers either with a plain text or by calling a
 * message function with one QVariant argument. The helpers turn an absent key into a marker text,
 * while argument errors pass through as exceptions. The first tests cover the structure of the
 * catalogues, the later ones the wording, the plural forms and the calls that must fail.
 */
#include "l10n/catalogues.h"

#include "l10n/expected_keys.h"

#include <gtest/gtest.h>

#include <set>
#include <span>
#include <string>

namespace tovra {
namespace {

// Pairs the name used in the tests with the lookup it stands for. The lookup is held by reference,
// so the object that messages() returns must outlive the table.
struct Catalogue {
    const char* name;
    const MessageLookup& lookup;
};

// A language added here is covered by the loops over the table, but the tests with written-out
// texts need their own rows for it.
const Catalogue catalogues[] = {
    {"en", messages_en::messages()},
    {"zh_CN", messages_zh_CN::messages()},
    {"ja", messages_ja::messages()},
    {"ru", messages_ru::messages()},
};

// Linear search by name. An unknown name throws instead of returning a default, so a misspelt
// language in a test row cannot pass as some other catalogue.
const MessageLookup& catalogue(std::string_view name)
{
    for (const Catalogue& c : catalogues) {
        // The string_view on the left makes this a comparison of characters, not of pointers.
        if (name == c.name)
            return c.lookup;
    }
    throw std::invalid_argument("no catalogue");
}

// Looks up a message that takes no argument. An absent key gives "<missing>", so a comparison with
// a real text fails with a readable value and no empty optional is read.
QString text(std::string_view lang, std::string_view key)
{
    return catalogue(lang).message(key).value_or(QStringLiteral("<missing>"));
}

// The same for a message function with one argument. A MessageArgumentError is not caught here,
// which the test of wrong calls relies on.
QString message(std::string_view lang, std::string_view key, const QVariant& argument)
{
    return catalogue(lang).message(key, argument).value_or(QStringLiteral("<missing>"));
}

TEST(Catalogues, EveryCatalogueAnswersForExactlyTheExpectedKeys)
{
    // Sets keep their keys sorted, and std::set_difference needs both of its ranges sorted in the
    // same order.
    std::set<std::string> expected(std::begin(test::expectedMessageKeys), std::end(test::expectedMessageKeys));
    // Stops the test at once if the list itself has the wrong size, since the comparisons below
    // would then measure against a wrong standard.
    ASSERT_EQ(expected.size(), 547u);
    ASSERT_EQ(messageKeyCount, 547);
    for (const Catalogue& c : catalogues) {
        SCOPED_TRACE(c.name);
        std::set<std::string> actual;
        for (const MessageEntry& entry : c.lookup.entries())
            actual.insert(std::string(entry.key));
        // The difference is taken in both directions: keys the catalogue lacks, then keys it has
        // beyond the list. Equal sizes alone would not show one key swapped for another.
        std::set<std::string> missing, extra;
        std::set_difference(expected.begin(), expected.end(), actual.begin(), actual.end(),
                            std::inserter(missing, missing.end()));
        std::set_difference(actual.begin(), actual.end(), expected.begin(), expected.end(),
                            std::inserter(extra, extra.end()));
        // The streamed part is evaluated only when the expectation fails, that is when the set has
        // a first element to print.
        EXPECT_TRUE(missing.empty()) << "missing: " << *missing.begin();
        EXPECT_TRUE(extra.empty()) << "extra: " << *extra.begin();
        // The set above swallows repeats, so the raw entry count is compared too: 547 distinct
        // keys plus one repeated would leave both differences empty but give 548 entries.
        EXPECT_EQ(c.lookup.entries().size(), 547u) << "a key is listed twice";
        // Lookup relies on byte order; a key out of place would not be found.
        for (std::string_view key : test::expectedMessageKeys)
            EXPECT_NE(c.lookup.find(key), nullptr) << key;
        // An unknown key is an ordinary result, a null entry or an empty optional, and not an
        // exception.
        EXPECT_EQ(c.lookup.find("noSuchKey"), nullptr);
        EXPECT_EQ(c.lookup.message("noSuchKey"), std::nullopt);
    }
}

// Callers pass an argument or not depending on the key alone, so a key must be of the same kind in
// all the catalogues. Otherwise a call that works in one language would throw in another.
TEST(Catalogues, TheSameTwentyKeysHaveMessageFunctionsEverywhere)
{
    const std::set<std::string_view> functionKeys{"daysAgo",        "deleteMultipTip",
                                                  "deleteTip",      "details",
                                                  "emptyTip",       "existsTip",
                                                  "hoursAgo",       "invalidPolicy",
                                                  "invalidProxy",   "invalidProxyProvider",
                                                  "invalidSubRule", "locationPermissionGuide",
                                                  "minutesAgo",     "monthsAgo",
                                                  "nullTip",        "numberTip",
                                                  "portTip",        "selectedCountTitle",
                                                  "urlTip",         "yearsAgo"};
    for (const Catalogue& c : catalogues) {
        for (const MessageEntry& entry : c.lookup.entries()) {
            // Comparing two booleans checks both directions: a listed key without a function
            // fails, and so does a function under a key that is not listed.
            EXPECT_EQ(entry.function != nullptr, functionKeys.contains(entry.key)) << c.name << " " << entry.key;
            // An entry with a function builds its text when called, so the stored text matters
            // just for the others.
            if (!entry.function) {
                EXPECT_FALSE(entry.text.empty()) << c.name << " " << entry.key;
            }
        }
    }
}

// Spot-checks whole texts, to catch a catalogue whose keys are right but whose texts are swapped
// or damaged. The expected strings are UTF-8 and are decoded before the comparison.
TEST(Catalogues, LookedUpKeysHaveTheirTextsInEveryLanguage)
{
    struct Row {
        const char* key;
        const char* en;
        const char* zh;
        const char* ja;
        const char* ru;
    };
    const Row rows[] = {
        {"tip", "tip", "提示", "ヒント", "подсказка"},
        {"cancel", "Cancel", "取消", "キャンセル", "Отмена"},
        {"confirm", "Confirm", "确定", "確認", "Подтвердить"},
        {"cacheCorrupt", "The cache is corrupt. Do you want to clear it?", "缓存已损坏，是否清空？",
         "キャッシュが破損しています。クリアしますか？", "Кэш поврежден. Хотите очистить его?"},
        {"addProfile", "Add Profile", "添加配置", "プロファイルを追加", "Добавить профиль"},
        {"doYouWantToPass", "Do you want to pass", "是否要通过", "通過させますか？", "Вы хотите пропустить"},
        {"createProfile", "Create Profile", "创建配置", "Create Profile", "Create Profile"},
        {"discoverNewVersion", "Discover the new version", "发现新版本", "新バージョンを発見",
         "Обнаружена новая версия"},
        {"goDownload", "Go to download", "前往下载", "ダウンロードへ", "Перейти к загрузке"},
        {"checkUpdate", "Check for updates", "检查更新", "更新を確認", "Проверить обновления"},
        {"checkUpdateError", "The current application is already the latest version", "当前应用已经是最新版了",
         "アプリは最新版です", "Текущее приложение уже является последней версией"},
        {"unknownNetworkError", "Unknown network error", "未知网络错误", "不明なネットワークエラー",
         "Неизвестная сетевая ошибка"},
        {"networkException", "Network exception, please check your connection and try again",
         "网络异常，请检查连接后重试", "ネットワーク例外、接続を確認してもう一度お試しください",
         "Ошибка сети, проверьте соединение и попробуйте еще раз"},
        {"tun", "TUN", "虚拟网卡", "TUN", "TUN"},
        {"systemProxy", "System proxy", "系统代理", "システムプロキシ", "Системный прокси"},
        {"en", "English", "英语", "英語", "Английский"},
        {"ja", "Japanese", "日语", "日本語", "Японский"},
        {"ru", "Russian", "俄语", "ロシア語", "Русский"},
        {"zh_CN", "Simplified Chinese", "中文简体", "簡体字中国語", "Упрощенный китайский"},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(text("en", row.key), QString::fromUtf8(row.en)) << row.key;
        EXPECT_EQ(text("zh_CN", row.key), QString::fromUtf8(row.zh)) << row.key;
        EXPECT_EQ(text("ja", row.key), QString::fromUtf8(row.ja)) << row.key;
        EXPECT_EQ(text("ru", row.key), QString::fromUtf8(row.ru)) << row.key;
    }
}

// A key without a translation still has an entry, filled with the English text, so a lookup finds
// it. Once one of these keys is translated, its row here must change as well.
TEST(Catalogues, UntranslatedKeysHoldTheEnglishText)
{
    const char* both[] = {"batteryOptimizationDesc",
                          "createProfile",
                          "excludeSsids",
                          "excludeSsidsDesc",
                          "ignoreBatteryOptimization",
                          "locationPermission",
                          "locationPermissionDesc",
                          "locationPermissionRequired",
                          "onDemand",
                          "onDemandDesc",
                          "prerequisites",
                          "ssidsEmpty"};
    for (const char* key : both) {
        EXPECT_EQ(text("ja", key), text("en", key)) << key;
        EXPECT_EQ(text("ru", key), text("en", key)) << key;
        EXPECT_NE(text("zh_CN", key), text("en", key)) << key;
    }
    // These two keys lack a translation in one language each, so they cannot join the list above:
    // the first has English text in Japanese but a text of its own in Russian.
    EXPECT_EQ(text("ja", "ruleActionGeositeDesc"), text("en", "ruleActionGeositeDesc"));
    EXPECT_EQ(text("ru", "logcat"), text("en", "logcat"));
    EXPECT_NE(text("ru", "ruleActionGeositeDesc"), text("en", "ruleActionGeositeDesc"));
}

// One call of a message function and the text it must give.
struct MessageCase {
    const char* lang;
    const char* key;
    // The type inside the variant matters as well as the value: the tests pass int, qint64, double
    // and QString, and the English and Russian "ago" messages reject a string.
    QVariant argument;
    const char* expected;
};

// Runs the rows one by one and carries on after a failure. The language, key and argument are
// printed because the failing line is the same for all rows.
void expectMessages(std::span<const MessageCase> cases)
{
    for (const MessageCase& c : cases) {
        EXPECT_EQ(message(c.lang, c.key, c.argument), QString::fromUtf8(c.expected))
            << c.lang << " " << c.key << " " << c.argument.toString().toStdString();
    }
}

TEST(Catalogues, MessageFunctionsJoinTheArgumentText)
{
    const MessageCase rows[] = {
        {"en", "details", QStringLiteral("Node"), "Node details"},
        {"ru", "details", QStringLiteral("Node"), "Детали Node"},
        {"en", "selectedCountTitle", 3, "3 items have been selected"},
        {"zh_CN", "selectedCountTitle", 3, "已选择 3 项"},
        {"ja", "selectedCountTitle", 3, "3 項目が選択されています"},
        {"ru", "selectedCountTitle", 3, "Выбрано 3 элементов"},
        {"en", "portTip", QStringLiteral("Port"), "Port must be between 1024 and 49151"},
        {"zh_CN", "nullTip", QStringLiteral("规则"), "暂无规则"},
        {"en", "existsTip", QStringLiteral("rule"), "Current rule already exists"},
        {"zh_CN", "daysAgo", 3, "3 天前"},
        {"ja", "monthsAgo", 2, "2ヶ月前"},
        // The Chinese and Japanese "ago" messages take any value.
        {"zh_CN", "yearsAgo", QStringLiteral("几"), "几 年前"},
        {"zh_CN", "locationPermissionGuide", QStringLiteral("tovra"),
         "1. 打开 系统设置 > 隐私与安全性\n2. 选择 定位服务\n3. 在右侧列表中找到并勾选 tovra\n\n"
         "完成设置后，返回应用即可正常使用。感谢您的配合。"},
    };
    expectMessages(rows);

    const QString guide = message("en", "locationPermissionGuide", QStringLiteral("tovra"));
    EXPECT_EQ(guide, QStringLiteral("1. Open System Settings > Privacy & Security\n2. Choose Location Services\n"
                                    "3. Find and check tovra in the right list\n\nAfter completing the setup, return "
                                    "to the app and use it normally. Thank you for your cooperation."));
    // The Japanese and Russian functions give the English guide, so the result is compared with
    // the English one instead of repeating the long text.
    EXPECT_EQ(message("ja", "locationPermissionGuide", QStringLiteral("tovra")), guide);
    EXPECT_EQ(message("ru", "locationPermissionGuide", QStringLiteral("tovra")), guide);
}

// English uses the singular for 1, also when it arrives as 1.0. Russian goes by the last digits:
// 21 and 101 take the form for one, 22 and 104 the form for a few, and 5, 11, 111 and 112 the form
// for many. The teens are the trap, since 111 ends in 1 but is not treated like 101. A fraction
// such as 1.5 has its own case and gives "дня", while 21.0 counts as the whole number 21.
TEST(Catalogues, PluralFormsFollowEnglishAndRussianRules)
{
    const MessageCase rows[] = {
        {"en", "yearsAgo", 1, "1 year ago"},
        {"en", "yearsAgo", 1.0, "1 year ago"},
        {"en", "yearsAgo", 11, "11 years ago"},
        {"en", "daysAgo", 0, "0 days ago"},
        {"en", "hoursAgo", 2, "2 hours ago"},
        {"en", "minutesAgo", 1.5, "1.5 minutes ago"},
        {"ru", "yearsAgo", 1, "1 год назад"},
        {"ru", "yearsAgo", 11, "11 лет назад"},
        {"ru", "yearsAgo", 22, "22 года назад"},
        {"ru", "daysAgo", 21, "21 день назад"},
        {"ru", "daysAgo", 0, "0 дней назад"},
        {"ru", "daysAgo", 2, "2 дня назад"},
        {"ru", "daysAgo", 5, "5 дней назад"},
        {"ru", "daysAgo", 1.5, "1.5 дня назад"},
        {"ru", "hoursAgo", 112, "112 часов назад"},
        {"ru", "hoursAgo", 104, "104 часа назад"},
        {"ru", "minutesAgo", 101, "101 минута назад"},
        {"ru", "minutesAgo", 111, "111 минут назад"},
        {"ru", "monthsAgo", qint64(3), "3 месяца назад"},
        {"ru", "monthsAgo", 21.0, "21 месяц назад"},
    };
    expectMessages(rows);
}

// Covers the ways a call can mismatch its message: a string where a number is needed, even one
// that reads "3", an invalid variant, no argument for a message function, and an argument for a
// plain text.
TEST(Catalogues, MessagesCalledTheWrongWayFail)
{
    EXPECT_THROW(message("en", "daysAgo", QStringLiteral("3")), MessageArgumentError);
    EXPECT_THROW(message("ru", "yearsAgo", QVariant()), MessageArgumentError);
    EXPECT_THROW(catalogue("en").message("details"), MessageArgumentError);
    EXPECT_THROW(catalogue("en").message("tip", 1), MessageArgumentError);
    // The key is looked up before the argument is judged, so an unknown key gives an empty
    // optional even with an argument.
    EXPECT_EQ(catalogue("ru").message("noSuchKey", 1), std::nullopt);
}

} // namespace
} // namespace tovra
