// The live sources: digests of real files, the process list through the
// process layer with scripted tools in the installation folder, and a whole
// collection against a helper on loopback.
#include "pages/tovra/settings/diagnostics/windows_diagnostics.h"

#include "common/app_path.h"
#include "helper/helper_client.h"
#include "helper/windows.h"
#include "providers/global_state.h"
#include "pages/settings/diagnostics/install_folder.h"
#include "support/loopback_http_server.h"
#include "support/run_task.h"
#include "views/frame_services.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QFile>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace tovra;
using namespace tovra::pages::settings;
using namespace tovra::test;
using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// Runs the live diagnostics sources on real files, real processes and a loopback server in place
// of the helper. The fixture makes a temporary home and installation folder, points the
// application paths there and builds the sources once, on first use. Files and a shell script
// named tasklist are then written into these folders, and the tests read digests, process states
// or a whole report through the same functions the pane's collection uses. Scripts log their
// arguments, so the command line can be checked too.
const QString token(64, u'c');

class LiveDiagnosticsTest : public ::testing::Test {
protected:
    // Only the folders are made; each test writes the executables it needs, so that a missing tool
    // or file is really missing.
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(folder.make(false)); }

    QString path(const QString& name) const { return folder.path(name); }
    QString installed(const QString& name) const { return folder.installed(name); }

    void write(const QString& file, const QByteArray& bytes)
    {
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(bytes);
    }
    // A tool in the installation folder: a shell script that notes its
    // arguments, then runs `body`.
    void tool(const QString& name, const QByteArray& body)
    {
        // The script's log line is written before the body runs, so a tool that crashes or hangs
        // still leaves its call in calls.log.
        const QString file = installed(name);
        write(file, "#!/bin/sh\necho \"$@\" >> '" + path(u"calls.log"_s).toUtf8() + "'\n" + body + "\n");
        // Without the execute permission the script could not be started as a tool.
        QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    // One set for the test: checks that outlive their wait still use them.
    std::shared_ptr<WindowsDiagnosticsSources> sources()
    {
        if (!live) {
            WindowsLimits limits;
            // Bounds the helper service queries, so that a silent service cannot hold a test for
            // long.
            limits.query = 1s;
            control = std::make_unique<Windows>(client, limits);
            live = std::make_shared<LiveWindowsDiagnosticsSources>(*control, client, frame::runFrame());
        }
        return live;
    }

    // The order of the members matters: the paths are built from the folder, and the client needs
    // the helper's address. They are destroyed in reverse, so the sources go before the control
    // and the client they were built from.
    InstallFolder folder;
    ScopedAppPath paths{AppPath(path(u"home"_s), path(u"home"_s), path(u"install"_s))};
    LoopbackHttpServer helper;
    HelperClient client{token, helper.baseUrl(), 300ms};
    std::unique_ptr<Windows> control;
    std::shared_ptr<WindowsDiagnosticsSources> live;
};

TEST_F(LiveDiagnosticsTest, DigestsAreReadAsStreamsOfRegularFilesOnly)
{
    QByteArray large(24 << 20, '\0');
    // i * 7 alone repeats every 256 bytes; i / 4096 shifts the pattern by one for each 4096 bytes,
    // so that neighbouring stretches of that size differ and a mix-up between them changes the
    // digest.
    for (qsizetype i = 0; i < large.size(); ++i)
        large[i] = char(i * 7 + i / 4096);
    write(path(u"abc"_s), "abc");
    write(path(u"empty"_s), {});
    write(path(u"large"_s), large);
    QFile::link(path(u"abc"_s), path(u"link"_s));
    // Opening a pipe for reading waits for a writer, and none comes here, so a reader that did not
    // look at the file's type first would hang.
    ASSERT_EQ(::mkfifo(QFile::encodeName(path(u"pipe"_s)).constData(), 0600), 0);
    struct Case {
        const char* name;
        QString file;
        std::optional<QString> digest;
    };
    // The expected digests are upper-case hexadecimal. An empty file has a digest like any other,
    // while nullopt means that none could be made.
    const Case cases[] = {
        {"abc", path(u"abc"_s), u"BA7816BF8F01CFEA414140DE5DAE2223B00361A396177A9CB410FF61F20015AD"_s},
        {"empty", path(u"empty"_s), u"E3B0C44298FC1C149AFBF4C8996FB92427AE41E4649B934CA495991B7852B855"_s},
        {"large", path(u"large"_s),
         QString::fromLatin1(QCryptographicHash::hash(large, QCryptographicHash::Sha256).toHex().toUpper())},
        {"a link to a file", path(u"link"_s), u"BA7816BF8F01CFEA414140DE5DAE2223B00361A396177A9CB410FF61F20015AD"_s},
        {"missing", path(u"missing"_s), std::nullopt},
        {"a folder", path(u"home"_s), std::nullopt},
        {"a pipe never ends: not read", path(u"pipe"_s), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(sha256OfFile(c.file), c.digest);
    }
    // A pipe is there, so the file exists; it has no digest, and the check
    // does not wait for one.
    const auto pipe = runTask(diagnoseWindowsFile(sources(), u"核心"_s, path(u"pipe"_s), 8s));
    EXPECT_EQ(pipe, (WindowsFileDiagnostic{u"核心"_s, true, std::nullopt}));
    const auto folder = runTask(diagnoseWindowsFile(sources(), u"核心"_s, path(u"home"_s), 8s));
    // Unlike the pipe, a folder in the file's place counts as no file at all.
    EXPECT_EQ(folder, (WindowsFileDiagnostic{u"核心"_s, false, std::nullopt}));
}

// A file cut short on disk after its first block has been read.
class FileCutWhileRead : public QFile {
public:
    FileCutWhileRead(const QString& name, qint64 cutTo) : QFile(name), cutTo_(cutTo) {}

protected:
    qint64 readData(char* data, qint64 maxSize) override
    {
        const qint64 read = QFile::readData(data, maxSize);
        // Only the first read cuts the file. The bytes it returns were read before the cut, so the
        // reader starts out with good data and runs short later.
        if (!cut_) {
            cut_ = true;
            EXPECT_TRUE(QFile::resize(fileName(), cutTo_));
        }
        return read;
    }

private:
    qint64 cutTo_;
    bool cut_ = false;
};

TEST_F(LiveDiagnosticsTest, AFileThatChangesSizeWhileReadHasNoDigest)
{
    const QByteArray bytes(3 << 20, 'x');
    write(path(u"core"_s), bytes);
    const QString whole =
        QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex().toUpper());
    struct Case {
        const char* name;
        QByteArray held;
        qint64 size;
        std::optional<QString> digest;
    };
    // A digest is given only when the bytes read add up to the stated size. Here 1 MiB is held
    // against a stated 3 MiB, then 3 MiB against a stated 1 MiB, and both give none.
    const Case cases[] = {
        {"as large as when opened", bytes, bytes.size(), whole},
        {"fewer bytes than its size", bytes.left(1 << 20), bytes.size(), std::nullopt},
        {"more bytes than its size", bytes, 1 << 20, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // QBuffer works on a byte array it may change, and the one in the table is const.
        QByteArray held = c.held;
        QBuffer buffer(&held);
        ASSERT_TRUE(buffer.open(QIODevice::ReadOnly));
        EXPECT_EQ(sha256OfDevice(buffer, c.size), c.digest);
    }
    // On disk: cut to a block and a half after the first block is read.
    FileCutWhileRead file(path(u"core"_s), (1 << 20) + (1 << 19));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The size is taken before the first read, so it is still 3 MiB, while only 1.5 MiB are left
    // on disk after the cut.
    EXPECT_EQ(sha256OfDevice(file, file.size()), std::nullopt);
}

TEST_F(LiveDiagnosticsTest, ProcessStatusFromTheProcessList)
{
    struct Case {
        const char* name;
        QByteArray script; // "" : no tool at all
        QString status;
        // Short, so that a hanging tool ends the case soon; the huge list
        // gets room for a slow (sanitised, loaded) build to read it.
        std::chrono::milliseconds limit = 500ms;
    };
    // Running needs both the name in the list, in any case, and exit code 0. A tool that ends by
    // itself in any other way means not running, while one that crashes, hangs or cannot be
    // started means that reading failed. The \r\n in the raw strings is turned into line ends by
    // the shell's printf, not by C++. The exec in the hanging case makes the shell itself become
    // sleep, so stopping the tool leaves no child behind.
    const Case cases[] = {
        {"listed", R"(printf '"tovraCore.exe","42","Console","1","9,000 K"\r\n')", u"运行中"_s},
        {"listed in another case", R"(printf '"TOVRACORE.EXE","42"\r\n')", u"运行中"_s},
        {"none running", "echo 'INFO: No tasks are running which match the specified criteria.'", u"未运行"_s},
        {"an error", "echo 'ERROR: The search filter cannot be recognized.' >&2; exit 1", u"未运行"_s},
        {"listed, but an error code", R"(printf '"tovraCore.exe","42"\n'; exit 3)", u"未运行"_s},
        {"nothing at all", "printf '\\r\\n  \\n'", u"未运行"_s},
        {"bytes that are no text", R"(printf '\377\376"tovraCore.exe"\200\n')", u"运行中"_s},
        {"a huge list",
         R"(yes '"svchost.exe","1","Services","0","8,000 K"' | head -n 200000; echo '"tovraCore.exe","2"')",
         u"运行中"_s, 3s},
        {"crashes", "kill -SEGV $$", u"读取失败"_s},
        {"hangs", "exec sleep 10", u"读取失败"_s},
        {"no tool", "", u"读取失败"_s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The tool and the log of the case before must go, or "no tool" would still find one and
        // the log would hold two calls.
        QFile::remove(installed(u"tasklist"_s));
        QFile::remove(path(u"calls.log"_s));
        if (!c.script.isEmpty())
            tool(u"tasklist"_s, c.script);
        QElapsedTimer timer;
        timer.start();
        EXPECT_EQ(runTask(readWindowsProcessStatus(sources(), u"tovraCore.exe"_s, c.limit)), c.status);
        // Well under the 10 seconds of the hanging script, so it shows that the tool is not waited
        // for to its end.
        EXPECT_LT(timer.elapsed(), 5000);
        QFile calls(path(u"calls.log"_s));
        // Without a tool there is no log to check. Otherwise it holds exactly one call; echo joins
        // the arguments with spaces, so the filter, a single argument, looks like three.
        if (calls.open(QIODevice::ReadOnly)) {
            EXPECT_EQ(calls.readAll(), "/FI IMAGENAME eq tovraCore.exe /FO CSV /NH\n");
        }
    }
}

TEST_F(LiveDiagnosticsTest, ACollectionOfThisMachineAgainstItsHelper)
{
    write(installed(u"tovraCore.exe"_s), "core");
    write(installed(u"tovraHelperService.exe"_s), "helper");
    // The filter is the second argument, so "IMAGENAME eq tovraCore.exe" is stripped to
    // "tovraCore.exe". Only the core is answered as listed, which is why just one of the three
    // process rows below says 运行中.
    tool(u"tasklist"_s, R"(name="${2#IMAGENAME eq }"
case "$name" in
  tovraCore.exe) printf '"%s","7","Console","1","1 K"\r\n' "$name" ;;
  *) echo 'INFO: No tasks are running which match the specified criteria.' ;;
esac)");
    helper.answer("/status", {200, R"({"tokenMatched":true})", "application/json"});
    helper.answer("/ping", {200, "ok"});
    // The log text holds the token and the folder's path on purpose, so that their absence from
    // the copied report means something.
    helper.answer("/logs", {200, "core log with " + token.toUtf8() + " at " + folder.root().toUtf8()});
    // The expected digest belongs to the whole process, so the old value is kept. The new one is
    // lower case, while the digests read from files are upper case.
    const QString saved =
        std::exchange(globalState().coreSHA256,
                      QString::fromLatin1(QCryptographicHash::hash("core", QCryptographicHash::Sha256).toHex()));

    const auto report = runTask(collectWindowsDiagnostics(sources()));
    // Put back before the first check, so that no outcome below can leave the changed digest to
    // other tests.
    globalState().coreSHA256 = saved;

    EXPECT_TRUE(report.installDirExists);
    EXPECT_TRUE(report.dataDirExists);
    EXPECT_EQ(report.helperStatus, u"running"_s);
    EXPECT_TRUE(report.helperPing);
    EXPECT_TRUE(report.hasHelperLogs);
    EXPECT_FALSE(report.osVersion.isEmpty());
    EXPECT_EQ(report.overview[1].detail, report.osVersion);
    // The running test program is the client here; its digest is not checked.
    EXPECT_EQ(report.components[0].value, u"正常"_s);
    EXPECT_EQ(report.components[1].detail, u"核心文件可用"_s);
    EXPECT_EQ(report.components[2].detail, u"后台服务响应正常"_s);
    EXPECT_EQ(report.services[2].value, u"未运行"_s); // the test program is not listed
    EXPECT_EQ(report.services[3].value, u"运行中"_s);
    EXPECT_EQ(report.services[4].value, u"未运行"_s);
    const QString text = report.toClipboardText();
    EXPECT_FALSE(text.contains(token));
    EXPECT_FALSE(text.contains(folder.root()));
    EXPECT_FALSE(text.contains(u"core log"_s));
    // The report says only that there is a log; its text is not copied, not even in a cleaned
    // form.
    EXPECT_TRUE(text.endsWith(u"[helper 日志]\n有日志，已脱敏未复制原文\n"_s));
}

} // namespace
