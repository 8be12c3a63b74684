/*
 * Runs LinuxCoreControl against real child processes started from a temporary copy of the core
 * program. The start helper picks the program's behaviour through environment variables, then
 * verifies and starts it as the router would. Results are read back from the log ring, the last
 * error slot and poll_core. Output and exits arrive asynchronously, so the tests poll with a limit
 * instead of expecting them at once.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "linux/core_process.h"
#include "tovra_core_digest.h"

namespace {

using namespace tovra::helper;
namespace fs = std::filesystem;

const std::string PIPE = "\\\\.\\pipe\\tovraCore_5";

// A folder with a copy of the stand-in core, optionally with one byte changed.
struct CoreFolder {
    fs::path dir;
    fs::path core;
    explicit CoreFolder(bool tamper = false)
    {
        // mkdtemp writes the final name over the X's, so this must be a writable array and not a
        // pointer to a literal.
        char name[] = "/tmp/tovra-core-XXXXXX";
        dir = ::mkdtemp(name);
        core = dir / "tovraCore.exe";
        fs::copy_file(TOVRA_CORE_PATH, core);
        if (tamper) {
            std::fstream f(core, std::ios::in | std::ios::out | std::ios::binary);
            // Overwrites in place at offset 1000, so the path stays right and only the contents
            // differ.
            f.seekp(1000);
            f.put('\x7f');
        }
    }
    ~CoreFolder() { fs::remove_all(dir); }
};

struct CoreProcessTest : ::testing::Test {
    LogRing logs;
    LastErrorSlot last_error;
    CoreFolder folder;
    // Declared last because it is built from the members above; it is also destroyed first, before
    // the logs and the folder go.
    LinuxCoreControl control{folder.core.string(), TOVRA_CORE_SHA256, logs, last_error};

    void TearDown() override
    {
        // Ends the core before its folder is deleted. The environment belongs to the whole test
        // process, so a scenario left set would reach later tests.
        control.stop_core();
        ::unsetenv("TOVRA_FAKE_CORE_SCENARIO");
        ::unsetenv("TOVRA_FAKE_CORE_STDERR");
    }

    // Returns nothing when the core started, otherwise the failure text. The variables must be set
    // before restart_core, since the child gets its environment when it is started.
    std::optional<std::string> start(const char* scenario, const char* output = nullptr)
    {
        ::setenv("TOVRA_FAKE_CORE_SCENARIO", scenario, 1);
        if (output)
            ::setenv("TOVRA_FAKE_CORE_STDERR", output, 1);
        auto verified = control.verify_core(folder.core.string());
        if (!verified)
            return "not verified";
        return control.restart_core(*verified, PIPE);
    }

    // Waits (bounded) until the log holds `expected`.
    std::string wait_logs(const std::string& expected)
    {
        // Up to 500 waits of 10 ms, about 5 seconds. On a timeout the caller gets the text as it
        // stands, so its comparison prints the difference.
        for (int i = 0; i < 500 && logs.read_logs() != expected; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return logs.read_logs();
    }
};

TEST_F(CoreProcessTest, VerifiesOnlyTheGenuineCoreAtItsOwnPath)
{
    EXPECT_NE(control.verify_core(folder.core.string()), nullptr);
    EXPECT_EQ(control.verify_core(TOVRA_CORE_PATH), nullptr); // same bytes, other path
    EXPECT_EQ(control.verify_core(folder.core.string() + "/"), nullptr);

    CoreFolder tampered(true);
    // Path and expected digest match this control's own settings, so only the changed byte can
    // cause the refusal.
    LinuxCoreControl other(tampered.core.string(), TOVRA_CORE_SHA256, logs, last_error);
    EXPECT_EQ(other.verify_core(tampered.core.string()), nullptr);

    // A symlink to the genuine core, or a folder, at the core's path is refused.
    CoreFolder linked;
    fs::remove(linked.core);
    fs::create_symlink(TOVRA_CORE_PATH, linked.core);
    EXPECT_EQ(
        LinuxCoreControl(linked.core.string(), TOVRA_CORE_SHA256, logs, last_error).verify_core(linked.core.string()),
        nullptr);
    fs::remove(linked.core);
    fs::create_directory(linked.core);
    EXPECT_EQ(
        LinuxCoreControl(linked.core.string(), TOVRA_CORE_SHA256, logs, last_error).verify_core(linked.core.string()),
        nullptr);
}

TEST_F(CoreProcessTest, CopiesErrorOutputLines)
{
    // The doubled backslashes pass the escapes as plain characters; the program turns them into a
    // real CR and LF.
    ASSERT_EQ(start("stderr", "a\\r\\nb"), std::nullopt);
    EXPECT_EQ(wait_logs("a\n\nb\n"), "a\n\nb\n");
    EXPECT_EQ(last_error.read_last_error(), std::nullopt);
}

TEST_F(CoreProcessTest, KeepsReadingAfterInvalidUtf8)
{
    ASSERT_EQ(start("stderr", "one\\xff\\n\\xc3two\\nthree\\n"), std::nullopt);
    // The lone 0xFF becomes one replacement character. 0xC3 opens a two-byte sequence that "t"
    // does not continue, so it is replaced too and the "t" is kept.
    const std::string expected = "one\xEF\xBF\xBD\n\n\xEF\xBF\xBDtwo\n\nthree\n";
    EXPECT_EQ(wait_logs(expected), expected);
}

TEST_F(CoreProcessTest, CoreInheritsOnlyStandardStreamsAndIgnoresSigpipe)
{
    ASSERT_EQ(start("report"), std::nullopt);
    std::string text;
    for (int i = 0; i < 500 && text.find("fd 2 ") == std::string::npos; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        text = logs.read_logs();
    }
    EXPECT_NE(text.find("arg " + PIPE + "\n"), std::string::npos) << text;
    EXPECT_NE(text.find("sigpipe ignored\n"), std::string::npos) << text;
    // The space after the number keeps "fd 3 " from matching "fd 30 ".
    for (int fd = 3; fd < 64; ++fd)
        EXPECT_EQ(text.find("fd " + std::to_string(fd) + " "), std::string::npos) << text;
}

TEST_F(CoreProcessTest, RestartEndsTheFirstCoreAndPollForgetsAnEndedOne)
{
    ASSERT_EQ(start("stay"), std::nullopt);
    const auto first = control.poll_core();
    ASSERT_TRUE(first);
    ASSERT_EQ(start("stay"), std::nullopt);
    const auto second = control.poll_core();
    ASSERT_TRUE(second);
    EXPECT_NE(*first, *second);
    // Signal 0 sends nothing and only asks whether the pid exists. An ended child that was not
    // reaped would still exist, so a failure here shows that restart_core also waited for it.
    EXPECT_NE(::kill(static_cast<pid_t>(*first), 0), 0); // ended and reaped
    control.stop_core();
    EXPECT_EQ(control.poll_core(), std::nullopt);
    EXPECT_NE(::kill(static_cast<pid_t>(*second), 0), 0);
    control.stop_core(); // nothing tracked: does nothing

    // A core that ends by itself is noticed by polling: the pid turns empty, and no error is
    // recorded.
    ASSERT_EQ(start("exit"), std::nullopt);
    std::optional<std::uint32_t> pid = control.poll_core();
    for (int i = 0; i < 500 && pid; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        pid = control.poll_core();
    }
    EXPECT_EQ(pid, std::nullopt);
    EXPECT_EQ(last_error.read_last_error(), std::nullopt);
}

TEST_F(CoreProcessTest, FloodingCoreNeverBlocksAndTheRingKeepsTheLastLines)
{
    ::setenv("TOVRA_FAKE_CORE_LINES", "20000", 1);
    // The child has its own copy of the environment by now, so the variable can be removed at
    // once.
    ASSERT_EQ(start("flood"), std::nullopt);
    ::unsetenv("TOVRA_FAKE_CORE_LINES");
    std::string text;
    for (int i = 0; i < 1000 && text.find("line 19999\n") == std::string::npos; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        text = logs.read_logs();
    }
    EXPECT_EQ(text.substr(0, 11), "line 19900\n");
    EXPECT_EQ(text.substr(text.size() - 11), "line 19999\n");
}

TEST_F(CoreProcessTest, UnstartableCoreIsReportedAsStartFailure)
{
    ::chmod(folder.core.c_str(), 0644);
    // Without the execute bit the file still passes verification, which looks at path and
    // contents; starting it then fails with error 13, permission denied.
    const auto failure = start("stay");
    ASSERT_TRUE(failure);
    EXPECT_NE(failure->find("(os error 13)"), std::string::npos) << *failure;
    EXPECT_EQ(last_error.read_last_error(), "core start failed");
    // The text returned to the caller is also logged, while last_error gets only the short fixed
    // message.
    EXPECT_EQ(logs.read_logs(), *failure + "\n");
    EXPECT_EQ(control.poll_core(), std::nullopt);
}

} // namespace
