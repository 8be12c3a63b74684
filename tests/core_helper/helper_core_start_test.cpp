// Installs the helper service elevated through the stand-in tools, starts the
// core through it and checks that the core is the helper's child.
#include "common/app_path.h"
#include "common/utils.h"
#include "core/core_service.h"
#include "helper/windows.h"
#include "helper_service_sandbox.h"
#include "support/child_processes.h"
#include "support/quor_test_peer.h"
#include "support/run_task.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace tovra;
using namespace tovra::test;
using namespace std::chrono_literals;
using Status = WindowsHelperServiceStatus;

namespace {

// Takes a real helper service through its states: absent, running with a core under it, stopped,
// running again, and then a refused install that leaves it absent. The service control and
// CoreService share one HelperClient, so the helper asked for its status is the one that was told
// to start the core. The service and the environment variables outlive a single test, so SetUp and
// TearDown bracket each one.
class HelperCoreStartTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { useBuiltBridge(); }

    void SetUp() override
    {
        // A failed ASSERT returns only from enter() itself; the wrapper makes SetUp return too, so
        // the test body does not run against a taken port.
        ASSERT_NO_FATAL_FAILURE(sandbox.enter());
        qunsetenv("TOVRA_FAKE_CORE_SCENARIO");
        if (!quorLib().isInitialized())
            runTask(quorLib().init());
    }
    void TearDown() override { HelperServiceSandbox::leave(); }

    HelperServiceSandbox sandbox;
    QTemporaryDir home;
    ScopedAppPath paths{AppPath(home.path(), home.path(), qEnvironmentVariable("TOVRA_BIN_DIR"))};
    HelperClient helper{helperToken(), HelperClient::defaultBaseUrl(), HelperServiceSandbox::helperWait};
    // Built from helper, so it has to stay declared after it: members are initialised in
    // declaration order.
    Windows control{helper, HelperServiceSandbox::limits()};
};

TEST_F(HelperCoreStartTest, anInstalledHelperStartsTheCoreAsItsChild)
{
    ASSERT_EQ(runTask(control.checkService()), Status::none);
    ASSERT_TRUE(runTask(control.registerService()));
    EXPECT_EQ(runTask(control.checkService()), Status::running);

    CoreServiceLimits limits;
    limits.gate = 60s;
    limits.connect = 90s;
    CoreService service(windowsPipeName(), helper, limits);
    runTask(service.ready());
    EXPECT_EQ(runTask(service.preload()), QString());
    EXPECT_TRUE(service.isCompleted());
    auto reply = runTask(service.invokeGated(ActionMethod::getIsInit, Json(), std::nullopt));
    ASSERT_TRUE(reply);

    // The helper started the core it verified: the core next to the client,
    // as the helper's child.
    const auto status = runTask(helper.getHelperStatus());
    ASSERT_TRUE(status);
    EXPECT_EQ((*status)["coreRunning"], Json(true)) << status->dump();
    // A pid that is not a number becomes 0, so the next assertion fails with the status printed
    // instead of get() throwing.
    const qint64 corePid = (*status)["pid"].is_number() ? (*status)["pid"].get<qint64>() : 0;
    ASSERT_GT(corePid, 0) << status->dump();
    EXPECT_EQ(processExecutable(corePid), QFileInfo(appPath().corePath()).canonicalFilePath());
    EXPECT_EQ(processExecutable(parentProcess(corePid)), QFileInfo(appPath().helperPath()).canonicalFilePath());

    runTask(service.destroy());
    const auto stopped = runTask(control.stopInstalledServiceAction());
    EXPECT_EQ(stopped, (WindowsHelperServiceActionResult{true, Status::installedStopped}));
    EXPECT_EQ(runTask(control.ensureHelperServiceReady()), Status::running);
}

TEST_F(HelperCoreStartTest, aDeclinedElevationInstallsNothing)
{
    qputenv("TOVRA_ELEVATION", "decline");
    WindowsLimits limits;
    // Three polls of 50 ms replace the sandbox's 450 of 200 ms (90 s), since no service is going
    // to appear here.
    limits.installPoll = 50ms;
    limits.installPolls = 3;
    Windows declined(helper, limits);
    EXPECT_EQ(runTask(declined.repairServiceElevated()), (WindowsHelperServiceActionResult{false, Status::none}));
    qunsetenv("TOVRA_ELEVATION");
}

} // namespace
