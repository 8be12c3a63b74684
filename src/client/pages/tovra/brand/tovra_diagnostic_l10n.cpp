/*
 * Puts diagnostics texts into English or Traditional Chinese, one at a time, and leaves alone a
 * text it does not recognise. A text goes through three steps, and the first that matches decides:
 * an exact table lookup, the service name prefix, then a pattern for the state of a file. The
 * pattern step uses the table a second time, for the name inside the text. All the data is
 * constant, so a result depends only on the text and the two language flags.
 */
#include "pages/tovra/brand/tovra_diagnostic_l10n.h"

#include <QRegularExpression>

#include <algorithm>
#include <array>

using namespace Qt::StringLiterals;

namespace tovra::pages::brand {

namespace {

// A row matches only the whole text, so the order of the rows matters only if two share a source,
// when the first wins. A row also overrides the file pattern: "后台服务文件缺失" gives "Helper service
// file is missing" here, where the pattern would build "Helper Service file is missing". The array
// size must follow the rows: one row too many does not compile, one too few leaves an empty row at
// the end.
constexpr std::array<TovraTextRow, 58> rows{{
    {u"客户端", u"Client", u"客戶端"},
    {u"核心", u"Core", u"核心"},
    {u"后台服务", u"Helper Service", u"背景服務"},
    {u"客户端版本", u"Client Version", u"客戶端版本"},
    {u"当前运行版本", u"Current runtime version", u"目前執行版本"},
    {u"系统版本", u"System Version", u"系統版本"},
    {u"安装目录", u"Install Directory", u"安裝目錄"},
    {u"本地程序目录可访问", u"Local program directory is accessible", u"本地程式目錄可存取"},
    {u"本地程序目录不可访问", u"Local program directory is inaccessible", u"本地程式目錄不可存取"},
    {u"数据目录", u"Data Directory", u"資料目錄"},
    {u"本地数据目录可访问", u"Local data directory is accessible", u"本地資料目錄可存取"},
    {u"本地数据目录不可访问", u"Local data directory is inaccessible", u"本地資料目錄不可存取"},
    {u"存在", u"Exists", u"存在"},
    {u"不存在", u"Missing", u"不存在"},
    {u"helper 服务", u"Helper Service", u"helper 服務"},
    {u"helper 接口", u"Helper API", u"helper 介面"},
    {u"helper 日志", u"Helper Logs", u"helper 日誌"},
    {u"正常", u"OK", u"正常"},
    {u"不可用", u"Unavailable", u"不可用"},
    {u"运行中", u"Running", u"運行中"},
    {u"已安装", u"Installed", u"已安裝"},
    {u"未安装", u"Not installed", u"未安裝"},
    {u"未知", u"Unknown", u"未知"},
    {u"未运行", u"Not running", u"未運行"},
    {u"读取失败", u"Read failed", u"讀取失敗"},
    {u"缺失", u"Missing", u"缺失"},
    {u"异常", u"Issue", u"異常"},
    {u"需检查", u"Check", u"需檢查"},
    {u"本地服务响应正常", u"Local service responds normally", u"本地服務回應正常"},
    {u"可能未运行、被拦截，或版本不匹配", u"May be stopped, blocked, or version mismatched",
     u"可能未運行、被攔截，或版本不匹配"},
    {u"客户端进程", u"Client Process", u"客戶端進程"},
    {u"核心进程", u"Core Process", u"核心進程"},
    {u"后台服务进程", u"Helper Process", u"背景服務進程"},
    {u"进程正在运行", u"Process is running", u"進程正在運行"},
    {u"局域网地址", u"LAN Address", u"區域網路位址"},
    {u"未获取", u"Not detected", u"未取得"},
    {u"已获取", u"Detected", u"已取得"},
    {u"仅影响局域网代理地址显示", u"Only affects LAN proxy address display", u"僅影響區域網路代理位址顯示"},
    {u"局域网代理地址可用", u"LAN proxy address is available", u"區域網路代理位址可用"},
    {u"无日志", u"No logs", u"無日誌"},
    {u"有日志", u"Logs found", u"有日誌"},
    {u"未读取到 helper 日志", u"No helper logs found", u"未讀取到 helper 日誌"},
    {u"本机日志可读取，复制诊断不会包含原始内容", u"Local logs are readable; copied diagnostics omit raw content",
     u"本機日誌可讀取，複製診斷不會包含原始內容"},
    {u"客户端组件", u"Client Component", u"客戶端元件"},
    {u"代理核心", u"Proxy Core", u"代理核心"},
    {u"后台服务文件缺失", u"Helper service file is missing", u"背景服務檔案缺失"},
    {u"后台服务响应正常", u"Helper service responds normally", u"背景服務回應正常"},
    {u"后台服务可用", u"Helper service is available", u"背景服務可用"},
    {u"服务未运行、被拦截或接口不可用", u"Service is stopped, blocked, or API unavailable",
     u"服務未運行、被攔截或介面不可用"},
    {u"后台服务维护", u"Service Maintenance", u"後台服務維護"},
    {u"启动后台服务", u"Start Service", u"啟動後台服務"},
    {u"修复后台服务", u"Repair Service", u"修復後台服務"},
    {u"重装后台服务", u"Reinstall Service", u"重裝後台服務"},
    {u"停止后台服务", u"Stop Service", u"停止後台服務"},
    {u"无需管理员权限，尝试启动已安装的服务", u"Starts the installed service without admin",
     u"無需管理員權限，嘗試啟動已安裝的服務"},
    {u"需要管理员权限，重建服务注册信息", u"Requires admin to repair service registration",
     u"需要管理員權限，重建服務註冊資訊"},
    {u"需要管理员权限，删除后重新安装服务", u"Requires admin to reinstall the service",
     u"需要管理員權限，刪除後重新安裝服務"},
    {u"仅用于排障，连接前会再次尝试启动", u"For diagnostics only; connection will start it again",
     u"僅用於排障，連線前會再次嘗試啟動"},
}};

// Ends in a full-width colon, which is part of the match; a text with an ASCII colon is not taken
// for a service name line.
constexpr QStringView serviceNamePrefix = u"Windows 服务名：";

// The states of "<name>文件<state>" and how each language says them.
struct FileStateForm {
    // Compared with the pattern's second group, so it must be spelt exactly as it is there.
    QStringView state;
    QStringView english;     // after "<name> file "
    QStringView traditional; // after "<name>"
};
// Must have an entry for each state the pattern in diagnosticForm accepts, because the search
// there relies on finding one. A new state has to be added in both places.
constexpr std::array<FileStateForm, 3> fileStates{{
    {u"缺失", u"is missing", u"檔案缺失"},
    {u"可用", u"is available", u"檔案可用"},
    {u"校验异常", u"verification failed", u"檔案校驗異常"},
}};

// The English (or else Traditional Chinese) form: by the table, then the
// service name line, then the file pattern with its name part translated
// when the table knows it.
QString diagnosticForm(const QString& text, bool english)
{
    // Copies the chosen view into a QString of its own, so the result does not point into the
    // tables.
    auto pick = [english](QStringView en, QStringView tw) { return (english ? en : tw).toString(); };
    if (const TovraTextRow* row = findTovraTextRow(rows, text))
        return pick(row->english, row->traditional);
    // Only the label is translated; what follows it is carried over as it is, so "Windows 服务名：abc"
    // becomes "Windows service: abc" in English. Tested before the file pattern, so a service line
    // that happens to end like a file state is still read as a service line.
    if (text.startsWith(serviceNamePrefix))
        return pick(u"Windows service: ", u"Windows 服務名稱：") + text.mid(serviceNamePrefix.size());
    // The whole text must match: "$" alone would also accept a final line feed.
    static const QRegularExpression filePattern(QRegularExpression::anchoredPattern(u"(.+)文件(缺失|可用|校验异常)"_s));
    const QRegularExpressionMatch file = filePattern.match(text);
    if (!file.hasMatch())
        return text;
    // The group needs at least one character, so a bare "文件缺失" does not match and comes back
    // unchanged. It is greedy too: "文件文件缺失" gives the name "文件". A name the table does not know
    // stays as it is in the result.
    QString name = file.captured(1);
    if (const TovraTextRow* row = findTovraTextRow(rows, name))
        name = pick(row->english, row->traditional);
    const QString state = file.captured(2);
    // Dereferenced without a test for end(): the match has already limited the state to the three
    // that fileStates lists.
    const FileStateForm& form = *std::find_if(fileStates.begin(), fileStates.end(),
                                              [&state](const FileStateForm& f) { return f.state == state; });
    // "核心文件缺失" has the name "核心" and the state "缺失": English gives "Core" + " file " + "is
    // missing", Traditional Chinese "核心" + "檔案缺失". The Traditional form has no separator, as its
    // state already begins with the word for file.
    return english ? name + u" file "_s + form.english.toString() : name + form.traditional.toString();
}

} // namespace

QString tovraDiagnosticText(const QString& text, bool english, bool traditional)
{
    // Past this point at least one flag is set, so passing on `english` alone is enough: false
    // means Traditional Chinese, and with both set English wins.
    if (!english && !traditional)
        return text;
    return diagnosticForm(text, english);
}

// The view refers to a constant of static duration, so callers may keep it for the whole run.
std::span<const TovraTextRow> tovraDiagnosticRows() { return rows; }

} // namespace tovra::pages::brand
