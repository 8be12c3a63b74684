// Our stand-ins for the Windows service tools answer as Windows' own do.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "system_support.h"

namespace tovra::helper::testing {
namespace {

// Windows' exit codes as a Linux exit status carries them (8 bits); the full
// code is in the tool's "FAILED n" line.
constexpr int exit_code(int windows_code) { return windows_code & 0xFF; }

class ServiceToolsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        scm_dir_ = make_temp_dir("tovra-scm");
        ::setenv("TOVRA_SCM_DIR", scm_dir_.c_str(), 1);
        bin_ = std::getenv("TOVRA_BIN_DIR");
    }
    void TearDown() override { std::filesystem::remove_all(scm_dir_); }

    Result tool(const std::string& name, const std::string& arguments)
    {
        return run(quote(bin_ + "/" + name) + " " + arguments);
    }

    std::string scm_dir_;
    std::string bin_;
};

TEST_F(ServiceToolsTest, AnswerAsWindowsDoes)
{
    const auto unknown = tool("sc", "start noSuchService");
    EXPECT_EQ(unknown.code, exit_code(1060));
    EXPECT_NE(unknown.out.find("FAILED 1060"), std::string::npos);
    EXPECT_EQ(tool("sc", "query noSuchService").code, exit_code(1060));

    // "&" runs on whatever the previous step gave, "&&" only after success.
    const auto chained = tool("cmd", "/c sc query a1 '&' sc query a2 '&&' sc create a3 binPath= /x");
    EXPECT_EQ(chained.code, exit_code(1060));
    EXPECT_EQ(std::count(chained.out.begin(), chained.out.end(), '['), 2);
    EXPECT_EQ(tool("sc", "query a3").code, exit_code(1060));
    EXPECT_EQ(tool("cmd", "/c rm -rf /tmp/x").code, exit_code(9009));

    EXPECT_EQ(tool("sc", "create s1 binPath= /bin/true start= auto").code, 0);
    EXPECT_EQ(tool("sc", "create s1 binPath= /bin/true").code, exit_code(1073));
    EXPECT_EQ(tool("sc", "stop s1").code, exit_code(1062));
    EXPECT_NE(tool("sc", "query s1").out.find("1  STOPPED"), std::string::npos);
    EXPECT_EQ(tool("sc", "delete s1").code, 0);

    const auto none = tool("taskkill", "/F /IM noSuchImage.exe");
    EXPECT_EQ(none.code, exit_code(128));
    EXPECT_NE(tool("tasklist", "/FI 'IMAGENAME eq noSuchImage.exe' /FO CSV /NH").out.find("INFO: No tasks"),
              std::string::npos);

    // Elevation: a declined prompt runs nothing; an accepted one launches the command.
    const std::string line = quote("/c sc create e1 binPath= /bin/true");
    ::setenv("TOVRA_ELEVATION", "decline", 1);
    EXPECT_EQ(tool("elevate", "cmd.exe " + line).code, exit_code(1223));
    ::unsetenv("TOVRA_ELEVATION");
    EXPECT_EQ(tool("sc", "query e1").code, exit_code(1060));
    EXPECT_EQ(tool("elevate", "cmd.exe " + line).code, 0);
    EXPECT_TRUE(eventually([this] { return tool("sc", "query e1").code == 0; }));
    tool("sc", "delete e1");
}

} // namespace
} // namespace tovra::helper::testing
