// TUN in the profile set-up with the real helper service, installed through
// the stand-in service tools and the elevation stand-in (told to accept or
// decline).
#include "actions/road_fixture.h"
#include "common/utils.h"
#include "helper/system.h"
#include "helper/windows.h"
#include "helper_service_sandbox.h"
#include "support/child_processes.h"

#include <QFileInfo>

#include <yaml-cpp/yaml.h>

using namespace tovra;
using namespace tovra::test;
using namespace std::chrono_literals;
using Status = WindowsHelperServiceStatus;

namespace {

class TunSetupTest : public SetupActionTest {
protected:
    void SetUp() override
    {
        SetupActionTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(sandbox.enter());
        helperBase = HelperClient::defaultBaseUrl();
        helperTokenText = helperToken();
        pipeName = windowsPipeName();
        // The waits for the helper and its core give up late (see the
        // sandbox).
        helperLimit = HelperServiceSandbox::helperWait;
        serviceLimits.gate = 60s;
        serviceLimits.connect = 90s;
    }
    void TearDown() override
    {
        SetupActionTest::TearDown();
        HelperServiceSandbox::leave();
        qunsetenv("TOVRA_ELEVATION");
    }
    // The set-up with TUN wanted, and this test's service control.
    void makeWithTun()
    {
        control = std::make_unique<Windows>(helper, limits);
        helperSystem = std::make_unique<System>(helper, *control);
        Config config;
        config.patchClashConfig.tun.enable = true;
        make(1, true, config, {CellOverride::value(systemProvider(), helperSystem.get())});
    }
    static bool tunIn(const QString& document)
    {
        return YAML::Load(document.toStdString())["tun"]["enable"].as<bool>();
    }

    HelperServiceSandbox sandbox;
    HelperClient helper{helperToken(), HelperClient::defaultBaseUrl(), HelperServiceSandbox::helperWait};
    // The elevation stand-in launches at once: a short settle after it.
    WindowsLimits limits = [] {
        WindowsLimits l = HelperServiceSandbox::limits();
        l.settle = 200ms;
        return l;
    }();
    std::unique_ptr<Windows> control;
    std::unique_ptr<System> helperSystem;
};

} // namespace

TEST_F(TunSetupTest, ADeclinedElevationSendsTheConfigurationWithoutTunAndShowsNothing)
{
    qputenv("TOVRA_ELEVATION", "decline");
    limits.settle = 100ms;
    limits.installPoll = 100ms;
    limits.installPolls = 3;
    makeWithTun();
    apply(false);
    const QStringList configs = sentConfigs();
    ASSERT_EQ(configs.size(), 1);
    EXPECT_FALSE(tunIn(configs[0]));
    EXPECT_TRUE(queue.shown.isEmpty());
    EXPECT_FALSE(cells->read(realTunEnableProvider()));
    EXPECT_EQ(runTask(control->checkService()), Status::none);
}

TEST_F(TunSetupTest, AnAcceptedElevationInstallsTheHelperAndTheRestartSendsTun)
{
    makeWithTun(); // the core runs as the client's child: no helper yet
    const auto tunHold = cells->hold(realTunEnableProvider());
    apply(false);
    EXPECT_EQ(runTask(control->checkService()), Status::running);
    // The interrupted set-up sent nothing; the restart's set-up sent TUN.
    const QStringList configs = sentConfigs();
    ASSERT_EQ(configs.size(), 1);
    EXPECT_TRUE(tunIn(configs[0]));
    EXPECT_TRUE(cells->read(realTunEnableProvider()));
    EXPECT_TRUE(queue.shown.isEmpty());

    // The restarted core is the helper's child.
    const auto status = runTask(helper.getHelperStatus());
    ASSERT_TRUE(status);
    ASSERT_TRUE((*status)["pid"].is_number()) << status->dump();
    const qint64 corePid = (*status)["pid"].get<qint64>();
    EXPECT_EQ(processExecutable(corePid), QFileInfo(appPath().corePath()).canonicalFilePath());
    EXPECT_EQ(processExecutable(parentProcess(corePid)), QFileInfo(appPath().helperPath()).canonicalFilePath());

    // A later run finds the helper answering: TUN at once.
    end();
    makeWithTun();
    apply(false);
    ASSERT_EQ(sentConfigs().size(), 1);
    EXPECT_TRUE(tunIn(sentConfigs()[0]));
    EXPECT_TRUE(queue.shown.isEmpty());
}
