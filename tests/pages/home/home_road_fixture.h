#pragma once
// The home page's backend on the connect road (road_fixture.h): the run's
// controls on the road's cells as the page's context hands them, the shell
// state booted, the runtime profile (5) current and the proxy started,
// against a stand-in core whose groups and configuration are the service's
// usual ones (homeCoreAnswers).
#include "pages/tovra/account/tovra_shell_state.h"
#include "pages/tovra/home/home_page_model.h"
#include "pages/tovra/shell/shell_run_services.h"

#include "actions/road_fixture.h"
#include "pages/common/test_page_context.h"
#include "profile_config/tovra_chain.h"
#include "profile_config/tovra_runtime_config.h"
#include "providers/derived_cells.h"
#include "providers/settings_cells.h"
#include "support/wait_until.h"

namespace tovra::test {

// The configuration as the core reads it back: two nodes, the select group
// the home page shows and the automatic group inside it.
inline const char* homeCoreAnswers = R"({"getProxies": {"proxies": {
        "DIRECT": {"name": "DIRECT", "type": "Direct"},
        "演示节点 日本 01": {"name": "演示节点 日本 01", "type": "Shadowsocks"},
        "演示节点 香港 01": {"name": "演示节点 香港 01", "type": "Shadowsocks"},
        "自动选择": {"name": "自动选择", "type": "URLTest", "hidden": false, "now": "演示节点 日本 01",
                 "all": ["演示节点 日本 01", "演示节点 香港 01"]},
        "节点选择": {"name": "节点选择", "type": "Selector", "hidden": false, "now": "自动选择",
                 "all": ["自动选择", "演示节点 日本 01", "演示节点 香港 01"]},
        "GLOBAL": {"name": "GLOBAL", "type": "Selector", "now": "节点选择",
                   "all": ["节点选择", "自动选择", "演示节点 日本 01", "演示节点 香港 01", "DIRECT"]}},
    "all": ["GLOBAL", "节点选择", "自动选择", "演示节点 日本 01", "演示节点 香港 01", "DIRECT"]},
  "getConfigFromData": {"mixed-port": 7890, "mode": "rule",
    "proxies": [
        {"name": "演示节点 日本 01", "type": "ss", "server": "jp.example", "port": 443, "cipher": "aes-128-gcm",
         "password": "p"},
        {"name": "演示节点 香港 01", "type": "ss", "server": "hk.example", "port": 443, "cipher": "aes-128-gcm",
         "password": "p"}],
    "proxy-groups": [
        {"name": "节点选择", "type": "select", "proxies": ["自动选择", "演示节点 日本 01", "演示节点 香港 01"]},
        {"name": "自动选择", "type": "url-test", "url": "https://t.example/204", "interval": 300,
         "proxies": ["演示节点 日本 01", "演示节点 香港 01"]}],
    "rules": ["MATCH,节点选择"]}})";

// A chain through a local SOCKS5 exit, entered at `entry`.
inline TovraChainSettings chainThrough(const QString& entry)
{
    TovraChainSettings s;
    s.enabled = true;
    s.entry = entry;
    s.protocol = TovraChainProtocol::socks5;
    s.server = QStringLiteral("127.0.0.1");
    s.port = 1080;
    return s;
}

class HomeRoadTest : public SetupActionTest {
protected:
    void startHome()
    {
        qputenv("TOVRA_FAKE_CORE_ANSWERS", homeCoreAnswers);
        make(5);
        tovraRuntimeConfig().setTovraRuntimeConfig(5, "proxies: []\n");
        context.services().setProfiles(std::make_unique<pages::shell::RunProfileControl>(*cells));
        context.services().setNodeSelection(std::make_unique<pages::shell::RunNodeSelection>(*cells));
        context.services().setTun(std::make_unique<pages::shell::RunTunControl>(*cells));
        context.services().setNodeGroups(std::make_unique<pages::shell::RunNodeGroups>(*cells));
        state = std::make_unique<pages::account::TovraShellState>();
        state->setServices(&context.services());
        state->initState();
        // Nobody is signed in here: the boot ends signed out, which leaves
        // no current profile. The runtime profile is the current one again,
        // as after a sign-in.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !state->booting(); }, 20000));
        cells->set(currentProfileIdProvider(), qint64(5));
        page = std::make_unique<pages::home::HomePageModel>();
        context.adopt(*page);
        page->setShell(state.get());
        page->recompute();
        startProxy();
    }
    // The page and the shell gone, their work ended.
    void endHome()
    {
        page.reset();
        if (state) {
            state->dispose();
            EXPECT_TRUE(runTask(state->settled(hangGuard))) << "the shell's work did not end";
            state.reset();
        }
    }
    void TearDown() override
    {
        endHome();
        SetupActionTest::TearDown();
    }

    void startProxy()
    {
        cells->set(initProvider(), true);
        runTask(context.services().profiles()->startProxy());
        ASSERT_TRUE(QTest::qWaitFor([&] { return cells->read(isStartProvider()); }, 20000));
    }

    // An account with a plan, whose nodes the home page shows.
    void showNodes()
    {
        GatewayAccount account;
        account.email = u"a@b.c"_s;
        account.transferEnable = 100;
        state->accountState()->showAccount(account);
        runTask(context.services().nodeGroups()->updateGroups());
        ASSERT_TRUE(QTest::qWaitFor([&] { return page->hasNodes(); }, 20000));
    }

    TestPageContext context;
    std::unique_ptr<pages::account::TovraShellState> state;
    std::unique_ptr<pages::home::HomePageModel> page;
};

} // namespace tovra::test
