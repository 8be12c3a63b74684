#include "pages/tovra/brand/tovra_diagnostic_l10n.h"
#include "pages/tovra/brand/tovra_inline_webview.h"
#include "pages/tovra/brand/tovra_rule_l10n.h"

#include <QSet>

#include <gtest/gtest.h>

using namespace tovra::pages::brand;

using namespace tovra;
using namespace Qt::StringLiterals;

namespace {

struct Forms {
    QString text;
    QString english;
    QString traditional;
};

} // namespace

// Every row of both tables is found by its exact source text, in each
// language, and the sources are unique (a second row of a source would never
// be found).
TEST(TovraTexts, TablesHoldTheirRowsAndFindEachOne)
{
    struct Table {
        const char* name;
        std::span<const TovraTextRow> rows;
        qsizetype size;
        QString (*lookup)(const QString&, bool, bool);
    };
    for (const Table& t : {Table{"diagnostic", tovraDiagnosticRows(), 58, &tovraDiagnosticText},
                           Table{"rule", tovraRuleRows(), 40, &tovraRuleText}}) {
        SCOPED_TRACE(t.name);
        ASSERT_EQ(t.rows.size(), static_cast<std::size_t>(t.size));
        QSet<QString> sources;
        for (const TovraTextRow& row : t.rows) {
            const QString source = row.source.toString();
            EXPECT_FALSE(sources.contains(source)) << source.toStdString();
            sources.insert(source);
            EXPECT_EQ(t.lookup(source, true, false), row.english);
            EXPECT_EQ(t.lookup(source, false, true), row.traditional);
            EXPECT_EQ(t.lookup(source, false, false), source);
            EXPECT_EQ(t.lookup(source, true, true), row.english);
            // Only the whole text is looked up.
            EXPECT_EQ(t.lookup(source + u' ', true, false), source + u' ');
        }
    }
    // Spot checks of the data against typing slips.
    EXPECT_EQ(tovraDiagnosticText(u"仅用于排障，连接前会再次尝试启动"_s, true, false),
              u"For diagnostics only; connection will start it again"_s);
    EXPECT_EQ(tovraRuleText(u"暂无自定义规则，可以用上方快速添加或批量导入。"_s, false, true),
              u"暫無自訂規則，可以用上方快速新增或批量匯入。"_s);
}

TEST(TovraTexts, DiagnosticTextsByTableAndPattern)
{
    const Forms cases[] = {
        {u"安装目录"_s, u"Install Directory"_s, u"安裝目錄"_s},
        {u"Windows 服务名：tovraHelperService"_s, u"Windows service: tovraHelperService"_s,
         u"Windows 服務名稱：tovraHelperService"_s},
        {u"Windows 服务名："_s, u"Windows service: "_s, u"Windows 服務名稱："_s},
        // Not in the table, but the pattern: the name part is translated.
        {u"后台服务文件可用"_s, u"Helper Service file is available"_s, u"背景服務檔案可用"_s},
        {u"核心文件缺失"_s, u"Core file is missing"_s, u"核心檔案缺失"_s},
        // In the table: the table wins over the pattern.
        {u"后台服务文件缺失"_s, u"Helper service file is missing"_s, u"背景服務檔案缺失"_s},
        // A name part the table does not know stays as it is.
        {u"tovraCore.exe 文件校验异常"_s, u"tovraCore.exe  file verification failed"_s,
         u"tovraCore.exe 檔案校驗異常"_s},
        // Greedy name part: the last "文件" before the state counts.
        {u"文件文件可用"_s, u"文件 file is available"_s, u"文件檔案可用"_s},
        // Neither table nor pattern.
        {u"文件缺失"_s, u"文件缺失"_s, u"文件缺失"_s},
        {u"后台服务文件损坏"_s, u"后台服务文件损坏"_s, u"后台服务文件损坏"_s},
        {u"windows 服务名：x"_s, u"windows 服务名：x"_s, u"windows 服务名：x"_s},
        {u"A\n文件可用"_s, u"A\n文件可用"_s, u"A\n文件可用"_s},
        // A final line feed is part of the text, so the pattern does not match.
        {u"a文件可用\n"_s, u"a文件可用\n"_s, u"a文件可用\n"_s},
        {QString(), QString(), QString()},
    };
    for (const Forms& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(tovraDiagnosticText(c.text, true, false), c.english);
        EXPECT_EQ(tovraDiagnosticText(c.text, false, true), c.traditional);
        EXPECT_EQ(tovraDiagnosticText(c.text, true, true), c.english);
        EXPECT_EQ(tovraDiagnosticText(c.text, false, false), c.text);
    }
}

TEST(TovraTexts, RuleTextsHaveNoPatterns)
{
    EXPECT_EQ(tovraRuleText(u"规则编辑"_s, true, false), u"Rule Editor"_s);
    EXPECT_EQ(tovraRuleText(u"高级"_s, false, true), u"進階"_s);
    for (const QString& text : {u"Windows 服务名：x"_s, u"代理文件缺失"_s, u"未知"_s}) {
        EXPECT_EQ(tovraRuleText(text, true, false), text);
        EXPECT_EQ(tovraRuleText(text, false, true), text);
    }
}

TEST(TovraTexts, TheBuildOffersTheWindowsWebViewOnly)
{
    static_assert(supportsTovraWindowsWebView());
    static_assert(!supportsTovraVandleWebView());
}
