#pragma once
// The home page's backend on the connect road (road_fixture.h): the run's
// controls on the road's cells as the page's context hands them, the shell
// state booted, the runtime profile (5) current and the proxy started,
// against a stand-in core whose groups and configuration are the service's
// usual ones (homeCoreAnswers).
#include "pages/tovra/account/tovra_shell_state.h"
#include "pages/tovra/home/home_page_model.h"
#include "pages/tovra/home/mode_change.h"
#include "pages/tovra/shell/shell_run_services.h"

#include "actions/road_fixture.h"
#include "database/profiles_dao.h"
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

    // The page's chain changes reach the shell, as the home page hands them
    // on.
    void handChainChangesToTheShell()
    {
        QObject::connect(page.get(), &pages::home::HomePageModel::chainSettingsChosen, page.get(),
                         [this](pages::account::ChainSettingsObject* settings, const QString& group) {
                             state->tun()->updateChainSettings(settings, group);
                             settings->deleteLater();
                         });
    }
    // The nodes the core was told for a group (the page's), in order.
    QStringList toldAtCore(QString group = {}) const
    {
        if (group.isEmpty())
            group = page->displayGroupName();
        QStringList told;
        for (const Json& data : sent("changeProxy"))
            if (data.value("group-name", "") == group.toStdString())
                told.append(QString::fromStdString(data.value("proxy-name", "")));
        return told;
    }
    QString lastAtCore(const QString& group = {}) const
    {
        const QStringList told = toldAtCore(group);
        return told.value(told.size() - 1);
    }
    // The node stored for a group (the page's) in a profile (the runtime one).
    QString stored(QString group = {}, qint64 profile = 5)
    {
        if (group.isEmpty())
            group = page->displayGroupName();
        for (const Profile& p : runTask(db->profilesDao().query().get()))
            if (p.id == profile)
                return p.selectedMap.value(group);
        return {};
    }
    // The mode segment's tap, through the mode change the page runs, to its end.
    void chooseMode(const QString& mode, Mode expected)
    {
        page->chooseMode(mode);
        ASSERT_TRUE(waitUntil([&] {
            auto* change = pages::home::ModeChange::of(context.services());
            return cells->read(patchClashConfigProvider()).mode == expected && change && !change->running();
        }));
    }

    TestPageContext context;
    std::unique_ptr<pages::account::TovraShellState> state;
    std::unique_ptr<pages::home::HomePageModel> page;
};

} // namespace tovra::test
