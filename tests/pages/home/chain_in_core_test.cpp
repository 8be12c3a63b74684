// The chained exit proxy from the shell's save to the stand-in core and back
// to what the user is told: the configuration the core receives holds the
// exit only when the entry is a proxy, and the message after saving, the
// home card, the chain panel's pill and the picker's note say "in effect"
// only when it does. The service's usual selection is a group ("自动选择"),
// whose members the core picks as it runs: no single proxy dials the exit.
#include "pages/tovra/account/tovra_shell_state.h"
#include "pages/tovra/home/chain_panel_model.h"
#include "pages/tovra/home/home_page_model.h"
#include "pages/tovra/home/node_picker_model.h"
#include "pages/tovra/shell/shell_run_services.h"

#include "actions/road_fixture.h"
#include "pages/common/test_page_context.h"
#include "profile_config/tovra_chain.h"
#include "profile_config/tovra_runtime_config.h"
#include "providers/settings_cells.h"
#include "support/wait_until.h"

#include <QSignalSpy>

#include <yaml-cpp/yaml.h>

using namespace tovra;
using namespace tovra::test;
using namespace std::chrono_literals;

namespace {

// The configuration as the core reads it back: two nodes, the select group
// the home page shows and the automatic group inside it.
const char* coreAnswers = R"({"getConfigFromData": {"mixed-port": 7890, "mode": "rule",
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

// The exit proxy of a configuration the core received: its dialer and port.
std::optional<std::pair<QString, int>> exitOf(const QString& config)
{
    const YAML::Node doc = YAML::Load(config.toStdString());
    for (const YAML::Node& p : doc["proxies"])
        if (p["name"].as<std::string>() == "_xe")
            return std::pair{QString::fromStdString(p["dialer-proxy"].as<std::string>()), p["port"].as<int>()};
    return std::nullopt;
}

class ChainInCoreTest : public SetupActionTest {
protected:
    void SetUp() override
    {
        SetupActionTest::SetUp();
        ASSERT_TRUE(saveTovraChainSettings({}));
        qputenv("TOVRA_FAKE_CORE_ANSWERS", coreAnswers);
        make(5);
        tovraRuntimeConfig().setTovraRuntimeConfig(5, "proxies: []\n");
        // The run's controls on the road's cells, as the page's context
        // hands them.
        context.services().setProfiles(std::make_unique<pages::shell::RunProfileControl>(*cells));
        context.services().setNodeSelection(std::make_unique<pages::shell::RunNodeSelection>(*cells));
        context.services().setTun(std::make_unique<pages::shell::RunTunControl>(*cells));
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
    }
    void TearDown() override
    {
        page.reset();
        if (state) {
            state->dispose();
            EXPECT_TRUE(runTask(state->settled(hangGuard))) << "the shell's work did not end";
            state.reset();
        }
        saveTovraChainSettings({});
        SetupActionTest::TearDown();
    }

    static TovraChainSettings chainThrough(const QString& entry)
    {
        TovraChainSettings s;
        s.enabled = true;
        s.entry = entry;
        s.protocol = TovraChainProtocol::socks5;
        s.server = u"127.0.0.1"_s;
        s.port = 1080;
        return s;
    }
    // The chain panel's pill as the settings row opens it now.
    QString panelStatus()
    {
        QSignalSpy asked(page.get(), &pages::home::HomePageModel::chainSettingsAsked);
        page->openChainSettings();
        if (asked.size() != 1)
            return u"(not opened)"_s;
        std::unique_ptr<pages::account::ChainSettingsObject> initial(
            asked[0][0].value<pages::account::ChainSettingsObject*>());
        pages::home::ChainPanelModel panel;
        panel.setInitial(initial.get());
        return panel.statusText();
    }
    // The note under the selected node as the picker opens now.
    QString pickerNote()
    {
        pages::home::NodePickerModel picker;
        context.adopt(picker);
        picker.setHome(page.get());
        return picker.chainNote();
    }

    TestPageContext context;
    std::unique_ptr<pages::account::TovraShellState> state;
    std::unique_ptr<pages::home::HomePageModel> page;
};

} // namespace

TEST_F(ChainInCoreTest, WhatTheUserIsToldFollowsTheConfigurationTheCoreReceived)
{
    struct Case {
        const char* what;
        QString entry;
        bool inConfig;
        QString message, pill, note;
    } cases[] = {
        {"a node", u"演示节点 日本 01"_s, true, u"链式代理已应用"_s, u"已生效"_s, u"链式代理入口已生效"_s},
        {"the automatic group", u"自动选择"_s, false,
         u"链式代理未生效：入口「自动选择」是节点组，请在节点选择中选择一个节点"_s, u"未生效"_s,
         u"节点组不能作为链式入口，请选择一个节点"_s},
        {"a node again", u"演示节点 香港 01"_s, true, u"链式代理已应用"_s, u"已生效"_s, u"链式代理入口已生效"_s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        queue.shown.clear();
        const qsizetype sentBefore = sentConfigs().size();
        runTask(state->tun()->updateChainSettings(chainThrough(c.entry), u"节点选择"_s));

        const QStringList configs = sentConfigs();
        ASSERT_GT(configs.size(), sentBefore) << "the save applies the profile";
        const auto exit = exitOf(configs.last());
        EXPECT_EQ(exit.has_value(), c.inConfig);
        if (exit) {
            EXPECT_EQ(*exit, std::pair(c.entry, 1080));
        }
        EXPECT_EQ(queue.shown, QStringList{c.message});

        // The home card takes the core's state in on its next turn.
        ASSERT_TRUE(QTest::qWaitFor([&] { return page->card()->chainInEffect() == c.inConfig; }, 20000));
        EXPECT_TRUE(page->card()->chainReady());
        EXPECT_EQ(panelStatus(), c.pill);
        EXPECT_EQ(pickerNote(), c.note);
    }
}
