/*
 * Turns collected diagnostic facts into rows for the pane and into plain text for the clipboard.
 * fillWindowsDiagnosticEntries builds three lists from the report's scalar fields and the separate
 * facts, using small rule functions that map a state to a text and a level. toClipboardText then
 * reads the same scalar fields again and adds two of the lists, so the lists have to be filled
 * before the text is made. Apart from the report being filled, no state is kept between calls.
 */
#include "pages/tovra/settings/diagnostics/windows_diagnostic_report.h"

#include "pages/tovra/settings/diagnostics/diagnostic_sanitizer.h"

using namespace Qt::StringLiterals;

namespace tovra::pages::settings {

namespace {

using Entry = WindowsDiagnosticEntry;
using Level = DiagnosticLevel;

QString existsText(bool exists) { return exists ? u"存在"_s : u"不存在"_s; }

// Extended ISO-8601 local time with milliseconds, without a zone. The clock
// keeps milliseconds only, so a microsecond part is never due.
QString clipboardTime(const QDateTime& at) { return at.toLocalTime().toString(u"yyyy-MM-ddTHH:mm:ss.zzz"_s); }

// Writes a blank line, the heading and one "title: value" line for each entry. The detail is left
// out on purpose of the clipboard rule, so a new field of Entry stays out of the copied text until
// it is added here. An empty list still gives its heading.
void appendSection(QString& out, QStringView heading, const QList<Entry>& entries)
{
    out += u'\n';
    out += heading;
    out += u'\n';
    for (const Entry& entry : entries)
        out += sanitizeDiagnosticText(entry.title) + u": "_s + sanitizeDiagnosticText(entry.value) + u'\n';
}

} // namespace

QColor diagnosticLevelColor(DiagnosticLevel level)
{
    // The colours are 0xAARRGGBB, all fully opaque. There is no default case: neutral breaks out
    // to the last return, which also serves a value outside the enumerators.
    switch (level) {
    case Level::good:
        return QColor::fromRgba(0xFF17C48B);
    case Level::warning:
        return QColor::fromRgba(0xFFE79A2F);
    case Level::bad:
        return QColor::fromRgba(0xFFE5484D);
    case Level::neutral:
        break;
    }
    return QColor::fromRgba(0xFF2563EB);
}

// The comparison is exact and case-sensitive, against the names that readHelperServiceStatus
// returns. A renamed enumerator would end up as "未知" here without any error.
QString serviceStatusLabel(const QString& status)
{
    if (status == u"running")
        return u"运行中"_s;
    if (status == u"presence")
        return u"已安装"_s;
    if (status == u"none")
        return u"未安装"_s;
    return u"未知"_s;
}

// Only "running" is good and only "none" is bad. An installed but stopped service ("presence") and
// an unknown state both give a warning.
DiagnosticLevel serviceStatusLevel(const QString& status)
{
    if (status == u"running")
        return Level::good;
    if (status == u"none")
        return Level::bad;
    return Level::warning;
}

WindowsDiagnosticEntry componentDiagnosticEntry(const QString& title, const WindowsFileDiagnostic& file,
                                                const QString& icon, const std::optional<QString>& expectedHash)
{
    // The order of the tests matters: a missing file has no digest either, and would be reported
    // as unknown instead of missing if the digest were tested first.
    if (!file.exists)
        return {icon, title, u"缺失"_s, file.label + u"文件缺失"_s, Level::bad};
    // A digest that was not ready in time proves nothing: unknown, not
    // fine.
    if (expectedHash && !file.sha256)
        return {icon, title, u"未知"_s, file.label + u"文件可用"_s, Level::warning};
    // When a digest is expected, the return above has made sure that sha256 holds a value, so it
    // can be dereferenced. Without an expected digest the left side is true and sha256 is not
    // read. For example, "ab12" expected and "AB12" computed count as a match.
    const bool matches = !expectedHash || file.sha256->compare(*expectedHash, Qt::CaseInsensitive) == 0;
    if (matches)
        return {icon, title, u"正常"_s, file.label + u"文件可用"_s, Level::good};
    return {icon, title, u"异常"_s, file.label + u"文件校验异常"_s, Level::warning};
}

// The file is judged first, then the ping, which outweighs the service state. With a ping and
// "presence" the row reads "已安装" as a warning; without a ping the row is bad even when the status
// is "running".
WindowsDiagnosticEntry helperComponentDiagnosticEntry(const WindowsFileDiagnostic& file, bool ping,
                                                      const QString& status)
{
    const QString icon = diagnosticIcon::shield.toString();
    const QString title = u"后台服务"_s;
    if (!file.exists)
        return {icon, title, u"缺失"_s, u"后台服务文件缺失"_s, Level::bad};
    if (ping && status == u"running")
        return {icon, title, u"正常"_s, u"后台服务响应正常"_s, Level::good};
    if (ping)
        return {icon, title, serviceStatusLabel(status), u"后台服务可用"_s, Level::warning};
    return {icon, title, u"需检查"_s, u"服务未运行、被拦截或接口不可用"_s, Level::bad};
}

WindowsDiagnosticEntry processDiagnosticEntry(const QString& title, const QString& exeName,
                                              const QHash<QString, QString>& statuses)
{
    const QString icon = diagnosticIcon::chip.toString();
    // An image name that was never checked has no key in the hash and falls back to "未知", which
    // ends as a warning below.
    const QString status = statuses.value(exeName, processStatus::unknown.toString());
    if (status.startsWith(processStatus::running))
        return {icon, title, processStatus::running.toString(), u"进程正在运行"_s, Level::good};
    // The status serves as both value and detail, so "未运行" and "读取失败" appear unchanged in the row.
    return {icon, title, status, status, Level::warning};
}

// Assigns all three lists, so a second call replaces the rows instead of adding to them. The
// scalar fields must be final by then: helperStatus and helperPing each feed a service row and the
// helper component row. With "running" and no ping, the service row is good, the interface row is
// a warning and the component row is bad.
void fillWindowsDiagnosticEntries(WindowsDiagnosticReport& report, const WindowsDiagnosticFacts& facts)
{
    namespace icon = diagnosticIcon;
    report.overview = {
        {icon::info.toString(), u"客户端版本"_s, report.appVersion, u"当前运行版本"_s, Level::neutral},
        {icon::desktop.toString(), u"系统版本"_s, u"windows"_s, report.osVersion, Level::neutral},
        {icon::folder.toString(), u"安装目录"_s, existsText(report.installDirExists),
         report.installDirExists ? u"本地程序目录可访问"_s : u"本地程序目录不可访问"_s,
         report.installDirExists ? Level::good : Level::bad},
        {icon::storage.toString(), u"数据目录"_s, existsText(report.dataDirExists),
         report.dataDirExists ? u"本地数据目录可访问"_s : u"本地数据目录不可访问"_s,
         report.dataDirExists ? Level::good : Level::bad},
    };
    report.services = {
        {icon::services.toString(), u"helper 服务"_s, serviceStatusLabel(report.helperStatus),
         u"Windows 服务名：tovraHelperService"_s, serviceStatusLevel(report.helperStatus)},
        {icon::sensor.toString(), u"helper 接口"_s, report.helperPing ? u"正常"_s : u"不可用"_s,
         report.helperPing ? u"本地服务响应正常"_s : u"可能未运行、被拦截，或版本不匹配"_s,
         report.helperPing ? Level::good : Level::warning},
        processDiagnosticEntry(u"客户端进程"_s, facts.clientImage, facts.processStatuses),
        processDiagnosticEntry(u"核心进程"_s, facts.coreImage, facts.processStatuses),
        processDiagnosticEntry(u"后台服务进程"_s, facts.helperImage, facts.processStatuses),
        {icon::network.toString(), u"局域网地址"_s, report.lanIpDetected ? u"已获取"_s : u"未获取"_s,
         report.lanIpDetected ? u"局域网代理地址可用"_s : u"仅影响局域网代理地址显示"_s,
         report.lanIpDetected ? Level::good : Level::warning},
        {icon::article.toString(), u"helper 日志"_s, report.hasHelperLogs ? u"有日志"_s : u"无日志"_s,
         report.hasHelperLogs ? u"本机日志可读取，复制诊断不会包含原始内容"_s : u"未读取到 helper 日志"_s,
         Level::neutral},
    };
    report.components = {
        componentDiagnosticEntry(u"客户端组件"_s, facts.client, icon::app.toString(), std::nullopt),
        componentDiagnosticEntry(u"代理核心"_s, facts.core, icon::chip.toString(), facts.expectedCoreHash),
        helperComponentDiagnosticEntry(facts.helper, report.helperPing, report.helperStatus),
    };
}

QString WindowsDiagnosticReport::toClipboardText() const
{
    QString out;
    // Only the value is cleaned; the label is a literal of this function.
    const auto line = [&out](QStringView label, const QString& value) {
        out += label;
        out += sanitizeDiagnosticText(value);
        out += u'\n';
    };
    out += u"tovra Windows 兼容诊断\n"_s;
    line(u"生成时间: ", clipboardTime(generatedAt));
    line(u"客户端版本: ", appVersion);
    line(u"系统版本: ", osVersion);
    line(u"安装目录: ", existsText(installDirExists));
    line(u"数据目录: ", existsText(dataDirExists));
    line(u"局域网地址: ", lanIpDetected ? u"已获取"_s : u"未获取"_s);
    line(u"helper 服务: ", serviceStatusLabel(helperStatus));
    line(u"helper 接口: ", helperPing ? u"正常"_s : u"不可用"_s);
    // The overview list is not written, because the lines above already give its states. Both
    // sections come from the filled lists and show bare headings if those are still empty.
    appendSection(out, u"[组件状态]", components);
    appendSection(out, u"[服务与进程]", services);
    out += u"\n[helper 日志]\n"_s;
    out += hasHelperLogs ? u"有日志，已脱敏未复制原文\n"_s : u"无日志\n"_s;
    return out;
}

} // namespace tovra::pages::settings
