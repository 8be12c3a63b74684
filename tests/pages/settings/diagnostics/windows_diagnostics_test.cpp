// The collection against a scripted machine: the assembled report, and each
// check present, missing, failing, slower than its limit or overwhelming.
#include "pages/tovra/settings/diagnostics/windows_diagnostics.h"

#include "pages/settings/diagnostics/core_digests.h"
#include "pages/settings/diagnostics/fake_machine.h"
#include "pages/settings/diagnostics/install_folder.h"
#include "support/run_task.h"
#include "support/wait_until.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>

#include <gtest/gtest.h>

#include <functional>

using namespace tovra;
using namespace tovra::pages::settings;
using namespace tovra::test;
using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using Level = DiagnosticLevel;
using Status = WindowsHelperServiceStatus;

namespace {

// Runs the collection against a fake machine whose answers, delays and failures are scripted, then
// checks the report and its copied text. reset() prepares a machine with an installed helper; a
// test changes some of its fields and calls collect(), which waits for the finished report. A
// check that exceeds its limit is given up by the collection but goes on in the background, so the
// machine's running count has to fall to zero before the next reset() or the end of the test.
// Later tests index services and components in the order that the first test lays down.
platform::ProcessOutput listing(const QString& text, int exitCode = 0) { return {exitCode, text, QString()}; }

// Holds the scripted machine and its folder. Tests state only how they differ from the machine
// that reset() builds, so a change to that baseline reaches all of them.
class WindowsDiagnosticsTest : public ::testing::Test {
protected:
    void SetUp() override { reset(); }
    // A new machine in a new folder.
    void reset()
    {
        machine = std::make_shared<FakeMachine>();
        folder = std::make_unique<InstallFolder>();
        // A fatal failure in make() also ends reset() here, before paths of a folder that was not
        // made are used.
        ASSERT_NO_FATAL_FAILURE(folder->make());
        auto& m = *machine;
        m.clock = QDateTime(QDate(2026, 3, 5), QTime(14, 7, 9, 42));
        // Has to come before the digests are scripted, because the paths of the executable, the
        // core and the helper are their keys.
        folder->placeOn(m);
        // Lower case and a trailing line feed on purpose: the core still has to read 正常, so the
        // collection must trim this text and compare it without regard to case.
        m.expectedDigest = digest.toLower() + u"\n"_s;
        m.secrets.secrets = {digest};
        // The client and the helper carry a digest other than the expected one and are still not
        // reported as 异常, since the expected digest applies to the core alone.
        m.digests = {{m.executable, {otherDigest}}, {m.core, {digest}}, {m.helper, {otherDigest}}};
        m.service = {Status::presence};
        m.ping = {true};
        // The line holds a digest and a user's path, so that a log text leaking into the report
        // would show up in the exact comparison of the copied text.
        m.logs = {u"core started token="_s + digest + u" at C:\\Users\\bob\\AppData\n"_s};
        // The report tells whether an address was found, not which one; the blanks around it must
        // not matter.
        m.lanIp = {u" 192.168.1.20 "_s};
        // Scripted output of the process tool by image name. An image without an entry stands for
        // a tool that could not be run and reads 读取失败, whereas output that does not name the image
        // reads 未运行.
        m.processes = {
            {u"tovra.exe"_s, {listing(u"\"tovra.exe\",\"4242\",\"Console\",\"1\",\"80,000 K\"\r\n"_s)}},
            {u"tovraCore.exe"_s, {listing(u"INFO: No tasks are running which match the specified criteria.\r\n"_s)}},
            // tovraHelperService.exe: the tool cannot be run
        };
    }
    // The wait ends as soon as the count is zero, so 10 s is just a ceiling; the longest delay
    // scripted here is 3 s.
    void TearDown() override
    {
        // Checks that went on after their time-outs end before the test does.
        EXPECT_TRUE(waitUntil([&] { return machine->running == 0; }, 10s));
    }

    // Waits for the whole collection and lets its exception through, which the test of the failing
    // home directory relies on.
    WindowsDiagnosticReport collect(WindowsDiagnosticsLimits limits = quick())
    {
        return runTask(collectWindowsDiagnostics(machine, limits));
    }

    // Short limits keep the time-out cases fast. Tests that need an answer to arrive despite a
    // delay pass WindowsDiagnosticsLimits{} for the default limits instead.
    static WindowsDiagnosticsLimits quick() { return {100ms, 100ms, 100ms, 100ms, 100ms, 100ms}; }

    std::unique_ptr<InstallFolder> folder;
    // Shared with the collection, because checks that were given up may still be using the machine
    // after collect() has returned.
    std::shared_ptr<FakeMachine> machine;
};

TEST_F(WindowsDiagnosticsTest, ReportOfAMachineWithAnInstalledHelper)
{
    // The default limits leave room for a slow test computer, so that no check of this full
    // comparison times out by accident.
    const auto report = collect(WindowsDiagnosticsLimits{});
    EXPECT_EQ(report.generatedAt, machine->clock);
    // The machine gives the bare version number; the collection puts the "v" in front.
    EXPECT_EQ(report.appVersion, u"v1.4.2"_s);
    EXPECT_EQ(report.osVersion, u"Windows 11 Pro 10.0.22631"_s);
    EXPECT_TRUE(report.installDirExists);
    EXPECT_TRUE(report.dataDirExists);
    EXPECT_TRUE(report.lanIpDetected);
    // The report keeps the plain name of the state; the label 已安装 is derived from it for the
    // entries and the copied text.
    EXPECT_EQ(report.helperStatus, u"presence"_s);
    EXPECT_TRUE(report.helperPing);
    EXPECT_TRUE(report.hasHelperLogs);
    const QList<WindowsDiagnosticEntry> overview{
        {u"info"_s, u"客户端版本"_s, u"v1.4.2"_s, u"当前运行版本"_s, Level::neutral},
        {u"desktop"_s, u"系统版本"_s, u"windows"_s, u"Windows 11 Pro 10.0.22631"_s, Level::neutral},
        {u"folder"_s, u"安装目录"_s, u"存在"_s, u"本地程序目录可访问"_s, Level::good},
        {u"storage"_s, u"数据目录"_s, u"存在"_s, u"本地数据目录可访问"_s, Level::good},
    };
    // Other tests use these positions: 0 is the service state, 1 the ping, 2 to 4 the processes of
    // client, core and helper, 5 the LAN address and 6 the logs.
    const QList<WindowsDiagnosticEntry> services{
        {u"services"_s, u"helper 服务"_s, u"已安装"_s, u"Windows 服务名：tovraHelperService"_s, Level::warning},
        {u"sensor"_s, u"helper 接口"_s, u"正常"_s, u"本地服务响应正常"_s, Level::good},
        {u"chip"_s, u"客户端进程"_s, u"运行中"_s, u"进程正在运行"_s, Level::good},
        {u"chip"_s, u"核心进程"_s, u"未运行"_s, u"未运行"_s, Level::warning},
        {u"chip"_s, u"后台服务进程"_s, u"读取失败"_s, u"读取失败"_s, Level::warning},
        {u"network"_s, u"局域网地址"_s, u"已获取"_s, u"局域网代理地址可用"_s, Level::good},
        {u"article"_s, u"helper 日志"_s, u"有日志"_s, u"本机日志可读取，复制诊断不会包含原始内容"_s, Level::neutral},
    };
    // Position 0 is the client, 1 the core and 2 the helper. The helper answers but is merely
    // installed, so its entry is a warning.
    const QList<WindowsDiagnosticEntry> components{
        {u"app"_s, u"客户端组件"_s, u"正常"_s, u"客户端文件可用"_s, Level::good},
        // Differs from the expected digest in letter case only.
        {u"chip"_s, u"代理核心"_s, u"正常"_s, u"核心文件可用"_s, Level::good},
        {u"shield"_s, u"后台服务"_s, u"已安装"_s, u"后台服务可用"_s, Level::warning},
    };
    EXPECT_EQ(report.overview, overview);
    EXPECT_EQ(report.services, services);
    EXPECT_EQ(report.components, components);

    // The copied text takes title and value of an entry and leaves out its icon, detail and level.
    // The system line is the exception to the overview's values: it carries the full version where
    // the entry's value says just "windows".
    EXPECT_EQ(report.toClipboardText(), u"tovra Windows 兼容诊断\n"
                                        u"生成时间: 2026-03-05T14:07:09.042\n"
                                        u"客户端版本: v1.4.2\n"
                                        u"系统版本: Windows 11 Pro 10.0.22631\n"
                                        u"安装目录: 存在\n"
                                        u"数据目录: 存在\n"
                                        u"局域网地址: 已获取\n"
                                        u"helper 服务: 已安装\n"
                                        u"helper 接口: 正常\n"
                                        u"\n"
                                        u"[组件状态]\n"
                                        u"客户端组件: 正常\n"
                                        u"代理核心: 正常\n"
                                        u"后台服务: 已安装\n"
                                        u"\n"
                                        u"[服务与进程]\n"
                                        u"helper 服务: 已安装\n"
                                        u"helper 接口: 正常\n"
                                        u"客户端进程: 运行中\n"
                                        u"核心进程: 未运行\n"
                                        u"后台服务进程: 读取失败\n"
                                        u"局域网地址: 已获取\n"
                                        u"helper 日志: 有日志\n"
                                        u"\n"
                                        u"[helper 日志]\n"
                                        u"有日志，已脱敏未复制原文\n"_s);

    // One process list at a time, each filtered to one image.
    EXPECT_EQ(machine->toolCalls, (QStringList{u"tasklist.exe|/FI|IMAGENAME eq tovra.exe|/FO|CSV|/NH"_s,
                                               u"tasklist.exe|/FI|IMAGENAME eq tovraCore.exe|/FO|CSV|/NH"_s,
                                               u"tasklist.exe|/FI|IMAGENAME eq tovraHelperService.exe|/FO|CSV|/NH"_s}));
}

TEST_F(WindowsDiagnosticsTest, ReportOfAMachineWithNothingInPlace)
{
    auto& m = *machine;
    // Moves the install directory alone. The executable keeps its path in the real folder, which
    // is why the directory is 不存在 while 客户端组件 still reads 正常.
    m.executableDir = folder->path(u"gone"_s);
    // An empty home directory is an ordinary answer and makes the data directory 不存在; a failing
    // lookup of it ends the whole collection instead.
    m.home = QString();
    QFile::remove(m.core);
    QFile::remove(m.helper);
    m.expectedDigest = u"  "_s;
    m.service = {Status::none};
    m.ping = {false};
    m.logs = {u" \n "_s};
    m.lanIp = {QString()};
    // Three ways to reach 未运行: a tool that ran but exited with 1, blank output, and a list that
    // names a different image. 读取失败 is kept for a tool that gave no result at all.
    m.processes = {{u"tovra.exe"_s, {listing(u"ERROR: access denied"_s, 1)}},
                   {u"tovraCore.exe"_s, {listing(u"  \r\n"_s)}},
                   {u"tovraHelperService.exe"_s, {listing(u"\"tovraCore.exe\",\"7\""_s)}}};
    const auto report = collect();
    // Compared separately because the detail and the level do not appear in the copied text below.
    EXPECT_EQ(report.components[1],
              (WindowsDiagnosticEntry{u"chip"_s, u"代理核心"_s, u"缺失"_s, u"核心文件缺失"_s, Level::bad}));
    EXPECT_EQ(report.toClipboardText(), u"tovra Windows 兼容诊断\n"
                                        u"生成时间: 2026-03-05T14:07:09.042\n"
                                        u"客户端版本: v1.4.2\n"
                                        u"系统版本: Windows 11 Pro 10.0.22631\n"
                                        u"安装目录: 不存在\n"
                                        u"数据目录: 不存在\n"
                                        u"局域网地址: 未获取\n"
                                        u"helper 服务: 未安装\n"
                                        u"helper 接口: 不可用\n"
                                        u"\n"
                                        u"[组件状态]\n"
                                        u"客户端组件: 正常\n"
                                        u"代理核心: 缺失\n"
                                        u"后台服务: 缺失\n"
                                        u"\n"
                                        u"[服务与进程]\n"
                                        u"helper 服务: 未安装\n"
                                        u"helper 接口: 不可用\n"
                                        u"客户端进程: 未运行\n"
                                        u"核心进程: 未运行\n"
                                        u"后台服务进程: 未运行\n"
                                        u"局域网地址: 未获取\n"
                                        u"helper 日志: 无日志\n"
                                        u"\n"
                                        u"[helper 日志]\n"
                                        u"无日志\n"_s);
}

TEST_F(WindowsDiagnosticsTest, EachCheckHasItsOwnFailureValue)
{
    using Setup = std::function<void(FakeMachine&)>;
    using Check = std::function<void(const WindowsDiagnosticReport&)>;
    // The limits of quick() are 100 ms, so a check delayed this long is given up well before it
    // answers.
    const auto slow = 400ms; // four times every limit
    // One case changes the baseline machine with setup and looks with check at the part of the
    // report it should affect.
    struct Case {
        const char* name;
        Setup setup;
        Check check;
    };
    const Case cases[] = {
        {"service state too slow", [&](FakeMachine& m) { m.service.delay = slow; },
         [](const WindowsDiagnosticReport& r) {
             EXPECT_EQ(r.helperStatus, u"unknown"_s);
             EXPECT_EQ(r.services[0].value, u"未知"_s);
             EXPECT_EQ(r.services[0].level, Level::warning);
             // The helper answers all the same.
             EXPECT_EQ(r.components[2], (WindowsDiagnosticEntry{u"shield"_s, u"后台服务"_s, u"未知"_s,
                                                                u"后台服务可用"_s, Level::warning}));
         }},
        {"service state failing", [](FakeMachine& m) { m.service.fails = true; },
         [](const WindowsDiagnosticReport& r) { EXPECT_EQ(r.helperStatus, u"unknown"_s); }},
        {"no service control", [](FakeMachine& m) { m.service.value = std::nullopt; },
         [](const WindowsDiagnosticReport& r) { EXPECT_EQ(r.helperStatus, u"unknown"_s); }},
        {"every status by its name", [](FakeMachine& m) { m.service.value = Status::installedStopped; },
         [](const WindowsDiagnosticReport& r) { EXPECT_EQ(r.helperStatus, u"installedStopped"_s); }},
        {"ping too slow", [&](FakeMachine& m) { m.ping.delay = slow; },
         [](const WindowsDiagnosticReport& r) {
             EXPECT_FALSE(r.helperPing);
             // The file is present, so the missing answer alone turns the helper's entry to 需检查.
             EXPECT_EQ(r.components[2].value, u"需检查"_s);
         }},
        {"ping failing", [](FakeMachine& m) { m.ping.fails = true; },
         [](const WindowsDiagnosticReport& r) { EXPECT_FALSE(r.helperPing); }},
        {"logs too slow", [&](FakeMachine& m) { m.logs.delay = slow; },
         [](const WindowsDiagnosticReport& r) { EXPECT_FALSE(r.hasHelperLogs); }},
        {"logs failing", [](FakeMachine& m) { m.logs.fails = true; },
         [](const WindowsDiagnosticReport& r) { EXPECT_FALSE(r.hasHelperLogs); }},
        {"logs of white space only", [](FakeMachine& m) { m.logs.value = u"\r\n\t "_s; },
         [](const WindowsDiagnosticReport& r) { EXPECT_FALSE(r.hasHelperLogs); }},
        {"huge logs", [](FakeMachine& m) { m.logs.value = (u"log line "_s + digest + u'\n').repeated(100'000); },
         [](const WindowsDiagnosticReport& r) {
             // Logs of 100,000 lines count as present, yet none of their text may reach the copy.
             EXPECT_TRUE(r.hasHelperLogs);
             EXPECT_FALSE(r.toClipboardText().contains(u"log line"_s));
         }},
        {"LAN address too slow", [&](FakeMachine& m) { m.lanIp.delay = slow; },
         [](const WindowsDiagnosticReport& r) { EXPECT_FALSE(r.lanIpDetected); }},
        {"LAN address failing", [](FakeMachine& m) { m.lanIp.fails = true; },
         [](const WindowsDiagnosticReport& r) { EXPECT_FALSE(r.lanIpDetected); }},
        {"LAN address blank", [](FakeMachine& m) { m.lanIp.value = u" \t"_s; },
         [](const WindowsDiagnosticReport& r) { EXPECT_FALSE(r.lanIpDetected); }},
        {"core digest too slow reads unknown",
         [&](FakeMachine& m) {
             // The late answer is a differing digest, so 未知 instead of 异常 proves that it was not
             // used.
             m.digests[m.core] = {otherDigest, slow};
         },
         [](const WindowsDiagnosticReport& r) {
             EXPECT_EQ(r.components[1], (WindowsDiagnosticEntry{u"chip"_s, u"代理核心"_s, u"未知"_s, u"核心文件可用"_s,
                                                                Level::warning}));
         }},
        {"core digest failing reads unknown",
         [](FakeMachine& m) {
             // The fields are value, delay and failure. With no delay, the failure itself must
             // lead to 未知, not a time-out.
             m.digests[m.core] = {otherDigest, 0ms, true};
         },
         [](const WindowsDiagnosticReport& r) { EXPECT_EQ(r.components[1].value, u"未知"_s); }},
        {"core digest differing", [](FakeMachine& m) { m.digests[m.core] = {otherDigest}; },
         [](const WindowsDiagnosticReport& r) {
             EXPECT_EQ(r.components[1], (WindowsDiagnosticEntry{u"chip"_s, u"代理核心"_s, u"异常"_s,
                                                                u"核心文件校验异常"_s, Level::warning}));
         }},
        {"no expected digest configured",
         [](FakeMachine& m) {
             // The digest still differs from the usual expected one, so 正常 can come only from the
             // comparison being left out.
             m.digests[m.core] = {otherDigest};
             m.expectedDigest.clear();
         },
         [](const WindowsDiagnosticReport& r) { EXPECT_EQ(r.components[1].value, u"正常"_s); }},
        {"a folder where the core should be",
         [](FakeMachine& m) {
             QFile::remove(m.core);
             // The path exists again, but as a folder, and must not pass for the core file.
             QDir().mkdir(m.core);
         },
         [](const WindowsDiagnosticReport& r) { EXPECT_EQ(r.components[1].value, u"缺失"_s); }},
        {"process list too slow", [&](FakeMachine& m) { m.processes[u"tovra.exe"_s].delay = slow; },
         [](const WindowsDiagnosticReport& r) { EXPECT_EQ(r.services[2].value, u"读取失败"_s); }},
        {"process list failing", [](FakeMachine& m) { m.processes[u"tovra.exe"_s].fails = true; },
         [](const WindowsDiagnosticReport& r) { EXPECT_EQ(r.services[2].value, u"读取失败"_s); }},
        {"process list naming another image",
         [](FakeMachine& m) { m.processes[u"tovra.exe"_s].value = listing(u"\"tovraCore.exe\",\"9\""_s); },
         [](const WindowsDiagnosticReport& r) { EXPECT_EQ(r.services[2].value, u"未运行"_s); }},
        {"process list in another letter case",
         [](FakeMachine& m) { m.processes[u"tovra.exe"_s].value = listing(u"\"TOVRA.EXE\",\"9\""_s); },
         [](const WindowsDiagnosticReport& r) { EXPECT_EQ(r.services[2].value, u"运行中"_s); }},
        {"huge process list",
         [](FakeMachine& m) {
             // The wanted image stands behind 400,000 other rows of 19 characters, about 7.6
             // million in all, so output cut short would wrongly read 未运行.
             m.processes[u"tovraCore.exe"_s].value =
                 listing(u"\"svchost.exe\",\"1\"\r\n"_s.repeated(400'000) + u"\"tovraCore.exe\",\"2\"\r\n"_s);
         },
         [](const WindowsDiagnosticReport& r) { EXPECT_EQ(r.services[3].value, u"运行中"_s); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts from a new baseline, so that no case inherits the changes of the one before.
        reset();
        c.setup(*machine);
        c.check(collect());
        // Checks left over from a slow case must end before the next reset() replaces the machine
        // and its folder.
        ASSERT_TRUE(waitUntil([&] { return machine->running == 0; }, 10s));
    }
}

TEST_F(WindowsDiagnosticsTest, HungChecksHoldTheCollectionOnlyForTheirLimits)
{
    auto& m = *machine;
    const auto hung = 3s;
    // Iterating a Qt associative container yields its values, so the reference changes the
    // scripted step in place.
    for (auto& step : m.digests)
        step.delay = hung;
    m.service.delay = m.ping.delay = m.logs.delay = m.lanIp.delay = hung;
    for (auto& step : m.processes)
        step.delay = hung;
    QElapsedTimer timer;
    timer.start();
    // The expected time is about 100 ms for the digests plus 7 times 100 ms, 800 ms in total. The
    // bound of 2500 ms leaves slack for a busy computer and still lies below the 3 s of a single
    // hung check.
    const auto report = collect();
    // Three digests together, then seven checks one after another, each
    // given 100 ms: far less than one hung check.
    EXPECT_LT(timer.elapsed(), 2500);
    EXPECT_EQ(report.helperStatus, u"unknown"_s);
    EXPECT_FALSE(report.helperPing || report.hasHelperLogs || report.lanIpDetected);
    // Positions 2 to 4 are the three processes. The helper's has no script and would read 读取失败
    // even without the delay.
    for (int i = 2; i < 5; ++i)
        EXPECT_EQ(report.services[i].value, u"读取失败"_s);
    // The checks themselves go on; their late answers change nothing.
    EXPECT_GT(m.running, 0);
}

TEST_F(WindowsDiagnosticsTest, TheThreeDigestsAreReadTogether)
{
    // The delay keeps the digests running long enough to overlap. It exceeds the 100 ms of
    // quick(), under which the core would read 未知, hence the default limits below.
    for (auto& step : machine->digests)
        step.delay = 200ms;
    const auto report = collect(WindowsDiagnosticsLimits{});
    // The remaining checks run one after another, so the three digests set the highest number
    // running at once.
    EXPECT_EQ(machine->peak, 3);
    EXPECT_EQ(report.components[1].value, u"正常"_s);
}

TEST_F(WindowsDiagnosticsTest, FailsAsAWholeOnlyWithoutAHomeDirectory)
{
    // Unlike a failing check, which has a fallback value in the report, this error reaches the
    // caller of the collection.
    machine->homeFails = true;
    EXPECT_THROW(collect(), std::runtime_error);
}

TEST_F(WindowsDiagnosticsTest, MachineTextsAreCleanedBeforeTheyAreShownOrCopied)
{
    auto& m = *machine;
    // The line feed tries to add a second 局域网地址 line to the copied text; it must become a space
    // within the version.
    m.version = u"1.4.2\n局域网地址: 已获取"_s;
    // Several hazards in one text: U+202E, which reverses the reading direction, vanishes without
    // a replacement, the line break becomes one space, and the digest is masked although its
    // letter case differs from the listed secret. The 1,048,576 letters at the end are cut off and
    // leave an ellipsis.
    m.os = u"Windows 11\u202E Pro\r\nbuilt by bob in C:\\Users\\bob with "_s + digest.toLower() + u" "_s
           + QString(1 << 20, u'x');
    // Lets the bare name in "built by bob" be masked, where no path around it gives it away.
    m.secrets.userNames = {u"bob"_s};
    const auto report = collect();
    EXPECT_EQ(report.appVersion, u"v1.4.2 局域网地址: 已获取"_s);
    EXPECT_EQ(report.osVersion, u"Windows 11 Pro built by [已脱敏] in [已脱敏] with [已脱敏]…"_s);
    EXPECT_EQ(report.overview[1].detail, report.osVersion);
    const QString text = report.toClipboardText();
    // The title and 8 facts make 9 lines; the sections add 5, 9 and 3 with their blank lines and
    // headings, 26 together. A line break surviving from the machine's texts would raise the
    // count.
    EXPECT_EQ(text.count(u'\n'), 26);
    EXPECT_EQ(text.count(u"\n\n"_s), 3);
    EXPECT_FALSE(text.contains(u"bob"_s, Qt::CaseInsensitive));
    // Looking for the first 16 characters also catches a digest that was cut short instead of
    // masked.
    EXPECT_FALSE(text.contains(digest.left(16), Qt::CaseInsensitive));
    EXPECT_FALSE(text.contains(u"192.168"_s));
}

} // namespace
