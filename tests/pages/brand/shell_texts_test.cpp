// The shell's run-time text choice: which locales get which form, the
// dictionary, the Simplified-to-Traditional conversion, and the QML singleton
// that follows the locale.
#include "pages/common/shell_theme_provided.h"
#include "pages/tovra/brand/shell_locale.h"
#include "pages/tovra/brand/shell_text_tables.h"
#include "pages/tovra/brand/shell_texts.h"
#include "providers/settings_cells.h"

#include "support/test_locale_cell.h"
#include "pages/brand/text_contexts.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QSet>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <memory>

using namespace tovra;
using namespace tovra::pages::brand;
using namespace tovra::test::contexts;
using namespace Qt::StringLiterals;

namespace {

// In the cases a script of Hant outweighs the region CN, a region of TW, HK or MO is enough
// without a script, and a language that is neither Chinese nor English gets the Simplified form.
TEST(ShellTextContext, ChoosesTheFormByLanguageRegionAndScript)
{
    struct Case {
        QString name; // as the language setting writes it
        TextContext expected;
    };
    const Case cases[] =
        {
            {u"zh_TW"_s, traditional},      {u"zh_HK"_s, traditional}, {u"zh_MO"_s, traditional},
            {u"zh_Hant_CN"_s, traditional}, {u"zh_CN"_s, simplified},  {u"zh"_s, simplified},
            {u"en_US"_s, english},          {u"en"_s, english},        {u"ja"_s, simplified},
            {u"ru"_s, simplified},          {u"ja_TW"_s, simplified}, // Traditional is for Chinese only
        };
    for (const Case& c : cases) {
        // Each name takes two ways, through the parsed Locale and through QLocale, and both
        // overloads must agree.
        const std::optional<Locale> locale = getLocaleForString(c.name);
        ASSERT_TRUE(locale) << c.name.toStdString();
        EXPECT_EQ(textContextFor(*locale), c.expected) << c.name.toStdString();
        EXPECT_EQ(textContextFor(QLocale(c.name)), c.expected) << "QLocale " << c.name.toStdString();
    }
}

TEST(ShellTextContext, ComparesRegionAndScriptWithoutCase)
{
    // The fields are language, script and region in that order; an empty pair of braces leaves one
    // unset.
    EXPECT_EQ(textContextFor(Locale{u"zh"_s, {}, u"tw"_s}), traditional);
    EXPECT_EQ(textContextFor(Locale{u"zh"_s, u"HANT"_s, {}}), traditional);
    EXPECT_EQ(textContextFor(Locale{u"zh"_s, u"Hans"_s, u"SG"_s}), simplified);
    // The region alone decides (QLocale reads zh_Hans_TW as zh_Hans_CN).
    EXPECT_EQ(textContextFor(Locale{u"zh"_s, u"Hans"_s, u"TW"_s}), traditional);
}

TEST(ShellTexts, TxPicksTheFormOfTheLocale)
{
    // The arguments are the context, the Simplified text, the English text and, optionally, a
    // Traditional text. Without the last one the Traditional form is converted from the Simplified
    // text, as 节点 becomes 節點 below.
    EXPECT_EQ(tx(english, u"商城"_s, u"Store"_s), u"Store"_s);
    EXPECT_EQ(tx(simplified, u"商城"_s, u"Store"_s), u"商城"_s);
    EXPECT_EQ(tx(traditional, u"刷新节点"_s, u"Refresh"_s), u"刷新節點"_s);
    // A given Traditional form is used as it is, without conversion.
    EXPECT_EQ(tx(traditional, u"刷新节点"_s, u"Refresh"_s, u"更新节点 (自定)"_s), u"更新节点 (自定)"_s);
    // A given Traditional form has no effect in the other two contexts.
    EXPECT_EQ(tx(english, u"刷新节点"_s, u"Refresh"_s, u"更新節點"_s), u"Refresh"_s);
    EXPECT_EQ(tx(simplified, u"刷新节点"_s, u"Refresh"_s, u"更新節點"_s), u"刷新节点"_s);
}

TEST(ShellTexts, LxTakesTheEnglishFromTheDictionary)
{
    // The Simplified text is both the key of the lookup and the result for the Simplified context,
    // so it needs no field for that form.
    struct Case {
        QString source;
        QString english;
        QString traditional;
    };
    // The Traditional forms don't come from the English dictionary: 退出登录 has no entry there and
    // still becomes 登出. 刷新配置 becomes 重新整理配置 as a phrase, while 刷新 by itself keeps its characters,
    // as in 刷新節點 above.
    const Case cases[] = {
        {u"关闭"_s, u"Close"_s, u"關閉"_s},
        {u"刷新配置"_s, u"Refresh"_s, u"重新整理配置"_s},
        {u"退出登录"_s, u"退出登录"_s, u"登出"_s}, // not in the dictionary: its own English form
        {u"tovra 用户"_s, u"tovra user"_s, u"tovra 用戶"_s},
        {u""_s, u""_s, u""_s},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(lx(english, c.source), c.english) << c.source.toStdString();
        EXPECT_EQ(lx(traditional, c.source), c.traditional) << c.source.toStdString();
        EXPECT_EQ(lx(simplified, c.source), c.source) << c.source.toStdString();
    }
}

TEST(ShellTexts, RxUsesTheRuleTables)
{
    EXPECT_EQ(rx(english, u"删除"_s), u"Delete"_s);
    EXPECT_EQ(rx(traditional, u"删除"_s), u"刪除"_s);
    EXPECT_EQ(rx(simplified, u"删除"_s), u"删除"_s);
    // Only the rule tables: a shell dictionary text stays Chinese.
    EXPECT_EQ(rx(english, u"刷新配置"_s), u"刷新配置"_s);
}

TEST(ShellTextTables, HoldTheirRowsOnceEach)
{
    // The expected size is written out by hand, so adding or removing a row in a table means
    // changing its number here too.
    struct Table {
        const char* name;
        std::span<const ShellTextPair> rows;
        qsizetype size;
    };
    for (const Table& t :
         {Table{"dictionary", shellEnglishDictionary(), 131}, Table{"phrases", traditionalPhraseTable(), 101}}) {
        EXPECT_EQ(qsizetype(t.rows.size()), t.size) << t.name;
        // A set keeps equal keys once, so a repeated key makes it smaller than the number of rows.
        QSet<QStringView> keys;
        for (const ShellTextPair& row : t.rows) {
            EXPECT_FALSE(row.source.isEmpty() || row.target.isEmpty()) << t.name;
            keys.insert(row.source);
        }
        EXPECT_EQ(keys.size(), t.size) << t.name << ": a key appears twice";
    }
    const auto dictionary = shellEnglishDictionary();
    // The first and last rows pin both ends of the dictionary, and the two long texts show that
    // digits and punctuation are part of the key and must match as written.
    EXPECT_EQ(dictionary.front().source, u"登录"_s);
    EXPECT_EQ(dictionary.front().target, u"Sign In"_s);
    EXPECT_EQ(dictionary.back().source, u"复制诊断信息"_s);
    EXPECT_EQ(lx(english, u"新密码至少需要 8 位"_s), u"New password must be at least 8 characters"_s);
    EXPECT_EQ(lx(english, u"核心、后台服务、签名与安全软件排障"_s),
              u"Core, service, signature and security diagnostics"_s);

    // The two strings run in parallel: the character at an index in the keys becomes the one at
    // the same index in the values. They must stay equally long, and an insertion in one needs its
    // partner in the other.
    const QStringView keys = traditionalCharacterKeys();
    const QStringView values = traditionalCharacterValues();
    ASSERT_EQ(keys.size(), 631);
    ASSERT_EQ(values.size(), 631);
    int selfMapped = 0;
    QSet<QChar> distinct;
    for (qsizetype i = 0; i < keys.size(); ++i) {
        // Adds 1 for a character that maps to itself. There are 68 of these among the 631, which
        // leaves 563 that change.
        selfMapped += keys[i] == values[i];
        distinct.insert(keys[i]);
        // A converted character is never converted again into something else.
        const qsizetype again = keys.indexOf(values[i]);
        // The value is either no key at all or a key that maps to itself. If A gave B and B gave
        // C, converting a text twice would give C where converting it once gives B.
        EXPECT_TRUE(again < 0 || values[again] == values[i]) << i;
    }
    EXPECT_EQ(selfMapped, 68);
    EXPECT_EQ(distinct.size(), 631);
}

TEST(ShellTexts, ToTraditionalAppliesPhrasesBeforeCharacters)
{
    struct Case {
        QString simplified;
        QString traditional;
    };
    // Phrases have to come first because their keys are Simplified. The character map turns 后 into
    // 後, so 后台服务 would no longer match its phrase afterwards and could not become 背景服務. Among
    // phrases the longer one must win over a shorter one inside it.
    const Case cases[] = {
        {u"退出登录"_s, u"登出"_s},
        {u"确认新密码"_s, u"確認新密碼"_s},
        {u"邀请链接已复制"_s, u"邀請連結已複製"_s}, // 复制 alone would give 復製
        {u"暂无订单记录"_s, u"暫無訂單記錄"_s},     // longer phrase before 订单记录
        {u"链式代理设置"_s, u"鏈式代理設定"_s},     // before 链式代理
        {u"可划转"_s, u"可劃轉"_s},                 // before 划转
        {u"刷新配置"_s, u"重新整理配置"_s},
        {u"节点测试"_s, u"節點測試"_s},                             // no phrase: characters only
        {u"请先退出登录，再访问官网"_s, u"請先登出，再造訪官網"_s}, // phrases inside a text, every one
        {u"智能分流 / 智能分流"_s, u"智慧分流 / 智慧分流"_s},       // every occurrence
        {u"😀 后台服务 🚀"_s, u"😀 背景服務 🚀"_s},                     // characters outside the BMP stay
        {u"DNS 覆写"_s, u"DNS 覆寫"_s},
        {u"tovra v1.2"_s, u"tovra v1.2"_s},
        {u""_s, u""_s},
    };
    for (const Case& c : cases)
        EXPECT_EQ(toTraditional(c.simplified), c.traditional) << c.simplified.toStdString();
}

TEST(ShellTexts, ToTraditionalKeepsBrokenAndLongTexts)
{
    // Lone surrogate halves are not characters of the map: they pass as they are.
    const QString broken = QString(QChar(0xD83D)) + u"后"_s + QChar(0xDE00) + QChar(0xDC00);
    // The Chinese character stands between the high half and the low ones, so no two halves form a
    // pair. Only that character changes, and the text keeps its four code units.
    const QString expected = QString(QChar(0xD83D)) + u"後"_s + QChar(0xDE00) + QChar(0xDC00);
    EXPECT_EQ(toTraditional(broken), expected);

    // A long text of phrases that overlap each other converts as its parts do.
    const QString part = u"暂无订单记录订单记录划转可划转"_s;
    const QString partTraditional = toTraditional(part);
    EXPECT_EQ(partTraditional, u"暫無訂單記錄訂單記錄劃轉可劃轉"_s);
    // The part has 15 characters, so the text has 300,000. The comparison holds only as long as no
    // phrase spans the joint between two copies, 可划转 followed by 暂无; a new phrase that did would
    // need another part here.
    EXPECT_EQ(toTraditional(part.repeated(20'000)), partTraditional.repeated(20'000));
}

// The QML singleton: bindings that call ShellTexts follow the locale cell.
struct ShellTextsQmlTest : testing::Test {
    // The order of the members matters: the locale is built on the state, and destruction runs
    // backwards, so the item goes before its engine and the engine before the locale its singleton
    // refers to.
    StateContainer state;
    ShellLocale locale{state, test::testLocaleCell()};
    QQmlEngine engine;
    std::unique_ptr<QObject> item;

    void SetUp() override
    {
        // The singletons and the import path have to be in place before the component gets its
        // source, which imports the module and uses them.
        provideSingleton(engine, locale);
        test::provideShellTheme(engine);
        // The module's QML files are resources under its own prefix.
        engine.addImportPath(u"qrc:/"_s);
        QQmlComponent component(&engine);
        component.setData(R"(
            import QtQml
            import Tovra.Pages
            QtObject {
                property string store: ShellTexts.tx("商城", "Store")
                property string own: ShellTexts.tx("刷新节点", "Refresh", "更新節點")
                property string close: ShellTexts.lx("关闭")
                property string rule: ShellTexts.rx("删除")
                property bool english: ShellLocale.isEnglish
            })",
                          QUrl(u"inline.qml"_s));
        // create() gives null when the source has an error, and the component's error string then
        // tells why. The item is created once per test, so its texts can change later only through
        // their bindings.
        item.reset(component.create());
        ASSERT_TRUE(item) << component.errorString().toStdString();
    }

    QString text(const char* name) const { return item->property(name).toString(); }
};

TEST_F(ShellTextsQmlTest, BindingsFollowTheLocale)
{
    struct Case {
        Locale locale;
        QString store, own, close, rule;
    };
    // Neighbouring rows differ in their form, English, Traditional, Simplified and English again,
    // so a binding that kept its old text fails in the next row.
    const Case cases[] = {
        {{u"en"_s, {}, u"US"_s}, u"Store"_s, u"Refresh"_s, u"Close"_s, u"Delete"_s},
        {{u"zh"_s, {}, u"TW"_s}, u"商城"_s, u"更新節點"_s, u"關閉"_s, u"刪除"_s},
        {{u"ja"_s, {}, {}}, u"商城"_s, u"刷新节点"_s, u"关闭"_s, u"删除"_s},
        {{u"en"_s, {}, {}}, u"Store"_s, u"Refresh"_s, u"Close"_s, u"Delete"_s},
    };
    // 商城 is the same in both Chinese forms, so this shows only that the start is not English.
    EXPECT_EQ(text("store"), u"商城"_s);
    for (const Case& c : cases) {
        // The texts are read right after the change with no event loop in between, so the bindings
        // have to update within the call.
        state.set(test::testLocaleCell(), c.locale);
        EXPECT_EQ(text("store"), c.store) << c.locale.toString().toStdString();
        EXPECT_EQ(text("own"), c.own) << c.locale.toString().toStdString();
        EXPECT_EQ(text("close"), c.close) << c.locale.toString().toStdString();
        EXPECT_EQ(text("rule"), c.rule) << c.locale.toString().toStdString();
    }
    // The last row left the locale at en.
    EXPECT_TRUE(item->property("english").toBool());
}

TEST(ShellLocaleSetting, FollowsTheLanguageSettingAndElseThePlatform)
{
    // The settings start with their default values, so there is no language setting yet and the
    // list of platform locales decides.
    StateContainer state({CellOverride::value(appSettingProvider(), AppSettingProps{})});
    // The platform's preferred locales, resolved as the catalogue's are.
    ShellLocale locale(state, QList<Locale>{{u"zh"_s, {}, u"TW"_s}});
    EXPECT_TRUE(locale.isTraditionalChinese()) << "no setting: the platform's locale";
    EXPECT_EQ(locale.locale(), u"zh_TW"_s);

    QSignalSpy changes(&locale, &ShellLocale::localeChanged);
    // An empty optional removes the setting again. The update gets a copy of the settings and
    // returns it changed, which leaves the other settings as they were.
    const auto setLocale = [&](std::optional<QString> name) {
        state.update(appSettingProvider(), [&](AppSettingProps props) {
            props.locale = name;
            return props;
        });
    };
    setLocale(u"en"_s);
    EXPECT_TRUE(locale.isEnglish());
    EXPECT_EQ(locale.tx(u"商城"_s, u"Store"_s), u"Store"_s);
    EXPECT_EQ(changes.size(), 1);

    // Replaces the settings as a whole with the same language in them; the signal must compare the
    // locale and not react to every update.
    state.update(appSettingProvider(), [](AppSettingProps props) {
        props.autoLaunch = !props.autoLaunch;
        return props;
    });
    EXPECT_EQ(changes.size(), 1) << "another setting is no change of locale";

    setLocale(u"zh_CN"_s);
    EXPECT_EQ(locale.context(), simplified);
    setLocale(std::nullopt);
    EXPECT_TRUE(locale.isTraditionalChinese());
    // The three changes are to en, to zh_CN and back to the platform's zh_TW; removing the setting
    // counts as a change because the resulting locale differs.
    EXPECT_EQ(changes.size(), 3);
}

} // namespace
