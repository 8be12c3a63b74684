// The rules that turn collected facts into the entries of the diagnostics.
#include "pages/tovra/settings/diagnostics/windows_diagnostic_report.h"

#include "pages/settings/diagnostics/core_digests.h"

#include <gtest/gtest.h>

using namespace tovra::pages::settings;
using namespace Qt::StringLiterals;
using tovra::test::digest;
using tovra::test::otherDigest;
using Level = DiagnosticLevel;

namespace {

// Checks the step from collected facts to wording: status names, file states, a ping result and
// process readings go in, and a label, a detail and a level come out. Four tests walk a table of
// cases through one rule or a pair of them, tracing the current case so that a failure inside the
// loop can be told apart. The last test fills a report by hand and reads its copied text back line
// by line. The tests share no state.
TEST(WindowsDiagnosticRules, ServiceStatusLabelsAndLevels)
{
    struct Case {
        QString status;
        QString label;
        Level level;
    };
    // Three names have a label of their own. Whatever else comes in, an empty string included,
    // falls back to 未知 with a warning, and "none" alone rates bad.
    const Case cases[] = {
        {u"running"_s, u"运行中"_s, Level::good},
        {u"presence"_s, u"已安装"_s, Level::warning},
        {u"none"_s, u"未安装"_s, Level::bad},
        {u"installedStopped"_s, u"未知"_s, Level::warning},
        {u"repairRequired"_s, u"未知"_s, Level::warning},
        {u"apiMismatch"_s, u"未知"_s, Level::warning},
        {u"unknown"_s, u"未知"_s, Level::warning},
        {u"Running"_s, u"未知"_s, Level::warning}, // names are exact
        {QString(), u"未知"_s, Level::warning},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(qPrintable(c.status));
        EXPECT_EQ(serviceStatusLabel(c.status), c.label);
        EXPECT_EQ(serviceStatusLevel(c.status), c.level);
    }
}

TEST(WindowsDiagnosticRules, ComponentEntryComparesDigestsOnlyWhenBothAreKnown)
{
    struct Case {
        const char* name;
        // The label in here begins the detail text, while the entry's title is passed separately:
        // 客户端 gives the detail 客户端文件缺失 even under the title 代理核心.
        WindowsFileDiagnostic file;
        // Without a value there is nothing to compare with, so a present file passes whatever its
        // own digest is.
        std::optional<QString> expected;
        QString value;
        QString detail;
        Level level;
    };
    // The rows fix the order of the decisions: presence first, then whether a digest is expected,
    // then the file's own digest. A missing file with another digest is therefore 缺失 and not 异常,
    // and a digest that is not known gives 未知 instead of counting as a mismatch.
    const Case cases[] = {
        {"missing", {u"核心"_s, false, std::nullopt}, digest, u"缺失"_s, u"核心文件缺失"_s, Level::bad},
        {"missing, whatever the digest",
         {u"核心"_s, false, otherDigest},
         digest,
         u"缺失"_s,
         u"核心文件缺失"_s,
         Level::bad},
        {"equal", {u"核心"_s, true, digest}, digest, u"正常"_s, u"核心文件可用"_s, Level::good},
        {"equal but for letter case",
         {u"核心"_s, true, digest},
         digest.toLower(),
         u"正常"_s,
         u"核心文件可用"_s,
         Level::good},
        {"none expected", {u"核心"_s, true, otherDigest}, std::nullopt, u"正常"_s, u"核心文件可用"_s, Level::good},
        {"digest not ready in time",
         {u"核心"_s, true, std::nullopt},
         digest,
         u"未知"_s,
         u"核心文件可用"_s,
         Level::warning},
        {"different", {u"核心"_s, true, otherDigest}, digest, u"异常"_s, u"核心文件校验异常"_s, Level::warning},
        {"the file's own label",
         {u"客户端"_s, false, std::nullopt},
         std::nullopt,
         u"缺失"_s,
         u"客户端文件缺失"_s,
         Level::bad},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto entry = componentDiagnosticEntry(u"代理核心"_s, c.file, u"chip"_s, c.expected);
        // The outer parentheses keep the commas inside the braces from being read as separators of
        // the macro's arguments.
        EXPECT_EQ(entry, (WindowsDiagnosticEntry{u"chip"_s, u"代理核心"_s, c.value, c.detail, c.level}));
    }
}

TEST(WindowsDiagnosticRules, HelperEntryTakesTheFileThenTheStateThenThePing)
{
    const WindowsFileDiagnostic present{u"后台服务"_s, true, digest};
    const WindowsFileDiagnostic missing{u"后台服务"_s, false, std::nullopt};
    struct Case {
        const char* name;
        WindowsFileDiagnostic file;
        bool ping;
        QString status;
        QString value;
        QString detail;
        Level level;
    };
    // A missing file outweighs an answering helper, and a silent helper is bad even when its state
    // is "running". The state chooses the value only once the file is there and the ping has
    // succeeded.
    const Case cases[] = {
        {"missing file, answering helper", missing, true, u"running"_s, u"缺失"_s, u"后台服务文件缺失"_s, Level::bad},
        {"running and answering", present, true, u"running"_s, u"正常"_s, u"后台服务响应正常"_s, Level::good},
        {"answering, status timed out", present, true, u"unknown"_s, u"未知"_s, u"后台服务可用"_s, Level::warning},
        {"answering, only installed", present, true, u"presence"_s, u"已安装"_s, u"后台服务可用"_s, Level::warning},
        {"running but silent", present, false, u"running"_s, u"需检查"_s, u"服务未运行、被拦截或接口不可用"_s,
         Level::bad},
        {"not installed", present, false, u"none"_s, u"需检查"_s, u"服务未运行、被拦截或接口不可用"_s, Level::bad},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(helperComponentDiagnosticEntry(c.file, c.ping, c.status),
                  (WindowsDiagnosticEntry{u"shield"_s, u"后台服务"_s, c.value, c.detail, c.level}));
    }
}

TEST(WindowsDiagnosticRules, ProcessEntryFromTheStatusFoundForItsImage)
{
    const QHash<QString, QString> statuses{
        {u"a.exe"_s, u"运行中"_s},
        {u"b.exe"_s, u"运行中（2）"_s},
        {u"c.exe"_s, u"未运行"_s},
        {u"d.exe"_s, u"读取失败"_s},
    };
    struct Case {
        QString image;
        QString value;
        QString detail;
        Level level;
    };
    // An image without a key in the hash gives 未知, which stays distinct from 读取失败, the status of a
    // reading that was tried and failed.
    const Case cases[] = {
        {u"a.exe"_s, u"运行中"_s, u"进程正在运行"_s, Level::good},
        {u"b.exe"_s, u"运行中"_s, u"进程正在运行"_s, Level::good}, // begins with it
        {u"c.exe"_s, u"未运行"_s, u"未运行"_s, Level::warning},
        {u"d.exe"_s, u"读取失败"_s, u"读取失败"_s, Level::warning},
        {u"e.exe"_s, u"未知"_s, u"未知"_s, Level::warning}, // never read
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(qPrintable(c.image));
        EXPECT_EQ(processDiagnosticEntry(u"核心进程"_s, c.image, statuses),
                  (WindowsDiagnosticEntry{u"chip"_s, u"核心进程"_s, c.value, c.detail, c.level}));
    }
}

TEST(WindowsDiagnosticRules, ClipboardTextOfAHandMadeReportCarriesNoForeignLines)
{
    // A report is a plain record: whatever a caller put in it, the copied
    // text keeps its shape and leaves the private parts out.
    WindowsDiagnosticReport report;
    report.generatedAt = QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5, 6));
    // The line feeds would forge a section of the report; they have to come out as spaces, leaving
    // one line.
    report.appVersion = u"v1.0\n[helper 日志]\n有日志"_s;
    report.osVersion = u"Windows C:\\Users\\bob "_s + digest;
    // The trailing line break makes this differ from the exact name "running", hence the label 未知
    // further down.
    report.helperStatus = u"running\r\n"_s;
    report.components = {{u"app"_s, u"客户端组件\n伪造"_s, u"正常 /home/bob/tovra"_s, u"/home/bob"_s, Level::good}};
    const QString text = report.toClipboardText();
    // Counting the blank line before a section heading, the sections take 3, 2 and 3 lines, so the
    // total is 18. Index 0 is the title, 1 to 8 are the facts, 9 is blank, 10 is the component
    // heading and 11 the component.
    const QStringList lines = text.split(u'\n');
    // Heading, 8 lines, three sections (one component, no services), and the
    // empty rest after the last line feed.
    EXPECT_EQ(lines.size(), 1 + 8 + 3 + 2 + 3 + 1);
    EXPECT_EQ(lines.value(1), u"生成时间: 2026-01-02T03:04:05.006"_s);
    EXPECT_EQ(lines.value(2), u"客户端版本: v1.0 [helper 日志] 有日志"_s);
    EXPECT_EQ(lines.value(3), u"系统版本: Windows [已脱敏]"_s);
    EXPECT_EQ(lines.value(7), u"helper 服务: 未知"_s);
    EXPECT_EQ(lines.value(11), u"客户端组件 伪造: 正常 [已脱敏]"_s);
    // The forged heading is followed by a space instead of a line feed, so only the real one
    // matches.
    EXPECT_EQ(text.count(u"[helper 日志]\n"_s), 1);
    EXPECT_FALSE(text.contains(u"bob"_s));
    EXPECT_TRUE(text.endsWith(u"\n[helper 日志]\n无日志\n"_s));
}

} // namespace
