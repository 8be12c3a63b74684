// The chained exit proxy from the shell's save to the stand-in core and back
// to what the user is told: the configuration the core receives holds the
// exit only when the entry is a proxy, and the message after saving, the
// home card, the chain panel's pill and the picker's note say "in effect"
// only when it does. The service's usual selection is a group ("自动选择"),
// whose members the core picks as it runs: no single proxy dials the exit.
// Nor does traffic reach the exit when a profile's own rules or groups take
// the places of those the chain was merged into, or a final rule made in the
// rules editor stands ahead of the chain's; and nothing is in effect while
// the proxy is not started (whatever configuration the core took meanwhile)
// or the mode reads no rule. A fall the user did not just cause is told once,
// and the open panel says why under its pill.
#include "pages/tovra/account/tovra_shell_state.h"
#include "pages/tovra/home/chain_panel_model.h"
#include "pages/tovra/home/home_card.h"
#include "pages/tovra/home/home_header.h"
#include "pages/tovra/home/home_page_logic.h"
#include "pages/tovra/home/home_page_model.h"
#include "pages/tovra/home/mode_change.h"
#include "pages/tovra/home/node_picker_model.h"
#include "pages/tovra/settings/page/settings_page_model.h"
#include "pages/tovra/settings/page/settings_platform.h"
#include "pages/tovra/settings/rules/custom_rules_model.h"
#include "pages/tovra/shell/run_settings_control.h"
#include "pages/tovra/shell/shell_run_services.h"

#include "actions/core_action.h"
#include "pages/home/home_road_fixture.h"
#include "managers/core_manager.h"
#include "pages/common/test_page_context.h"
#include "profile_config/tovra_chain.h"
#include "profile_config/tovra_runtime_config.h"
#include "providers/derived_cells.h"
#include "providers/settings_cells.h"
#include "support/wait_until.h"

#include <QSignalSpy>

#include <yaml-cpp/yaml.h>

using namespace tovra;
using namespace tovra::test;
using namespace std::chrono_literals;

namespace {

// The exit proxy of a configuration the core received: its dialer and port.
std::optional<std::pair<QString, int>> exitOf(const QString& config)
{
    const YAML::Node doc = YAML::Load(config.toStdString());
    for (const YAML::Node& p : doc["proxies"])
        if (p["name"].as<std::string>() == "_xe")
            return std::pair{QString::fromStdString(p["dialer-proxy"].as<std::string>()), p["port"].as<int>()};
    return std::nullopt;
}

// Where a configuration the core received sends what no rule before its
// first final rule takes, and whether it holds the chain's group.
QString finalRuleOf(const QString& config)
{
    for (const YAML::Node& r : YAML::Load(config.toStdString())["rules"]) {
        const QString rule = QString::fromStdString(r.as<std::string>());
        if (rule.section(u',', 0, 0).trimmed().toUpper() == u"MATCH"_s)
            return rule.section(u',', 1, 1).trimmed();
    }
    return {};
}
bool holdsChainGroup(const QString& config)
{
    for (const YAML::Node& g : YAML::Load(config.toStdString())["proxy-groups"])
        if (g["name"].as<std::string>() == "_xg")
            return true;
    return false;
}

// Why the chain is not in effect, as the panel, the picker and a fall tell
// it, and as a save that succeeded tells it.
QString notInEffect(const QString& reason) { return u"链式代理未生效："_s + reason; }
QString savedNotInEffect(const QString& reason) { return u"链式代理已保存，暂未生效："_s + reason; }
const QString notConnected = notInEffect(u"代理未连接"_s);
const QString globalMode = notInEffect(u"全局模式不经过规则"_s);

// The messages of the chain among those shown.
QStringList chainMessages(const QStringList& shown) { return shown.filter(u"链式代理"_s); }

class ChainInCoreTest : public HomeRoadTest {
protected:
    void SetUp() override
    {
        HomeRoadTest::SetUp();
        ASSERT_TRUE(saveTovraChainSettings({}));
        // Connected: only a started proxy sends traffic through the chain.
        startHome();
    }
    void TearDown() override
    {
        endHome();
        saveTovraChainSettings({});
        SetupActionTest::TearDown();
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
    // A select group of profile 5's own over these nodes.
    static ProxyGroup ownGroup(const QList<QString>& nodes)
    {
        ProxyGroup own;
        own.profileId = 5;
        own.id = 7;
        own.name = u"自选"_s;
        own.type = GroupType::Selector;
        own.proxies = nodes;
        return own;
    }
    // Profile 5 turned into one of the custom overwrite with these rules
    // and groups of its own, stored as a restored backup stores them.
    void makeCustom(const QStringList& ownRules, const QList<ProxyGroup>& ownGroups)
    {
        Profile custom = storedProfiles[1];
        ASSERT_EQ(custom.id, 5);
        custom.overwriteType = OverwriteType::custom;
        QList<Rule> rules;
        QList<ProfileRuleLink> links;
        for (const QString& line : ownRules) {
            rules.append(Rule::parse(line, 100 + rules.size()));
            links.append({custom.id, rules.last().id, RuleScene::custom, {}});
        }
        runTask(db->restore({custom}, {}, rules, links, ownGroups));
        runTask(cells->notifier(profilesProvider()).put(custom));
    }
    // A final rule to DIRECT added in the rules editor's quick builder, stored
    // through the run's settings operations.
    void addFinalRuleInTheEditor()
    {
        pages::shell::RunSettingsControl control(*cells);
        pages::settings::SettingsPageModel settings;
        settings.setPlatform(pages::settings::liveSettingsPlatform(frame::runFrame(), &control));
        pages::settings::CustomRulesModel editor;
        editor.setSettings(&settings);
        editor.start();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !editor.loading(); }, 20000));
        editor.pickKind(u"MATCH"_s);
        editor.pickPolicy(u"DIRECT"_s);
        ASSERT_TRUE(runTask(editor.runAddQuickRule()));
        ASSERT_EQ(cells->notifier(globalRulesProvider()).value().size(), 1);
        EXPECT_EQ(cells->notifier(globalRulesProvider()).value()[0].rawValue(), u"MATCH,DIRECT"_s);
    }
    // The chain saved through the shell, and the home page told of what the
    // core took.
    void save(const QString& entry, TovraChainState expected)
    {
        runTask(state->tun()->updateChainSettings(chainThrough(entry), u"节点选择"_s));
        ASSERT_TRUE(QTest::qWaitFor([&] { return page->chainEffect() == expected; }, 20000))
            << int(page->chainEffect());
    }

    // The chain panel as the settings row opens it, following the page
    // while it is open.
    std::unique_ptr<pages::home::ChainPanelModel> openPanel()
    {
        QSignalSpy asked(page.get(), &pages::home::HomePageModel::chainSettingsAsked);
        page->openChainSettings();
        EXPECT_EQ(asked.size(), 1);
        auto panel = std::make_unique<pages::home::ChainPanelModel>();
        context.adopt(*panel);
        if (asked.size() == 1) {
            handedOut.emplace_back(asked[0][0].value<pages::account::ChainSettingsObject*>());
            panel->setInitial(handedOut.back().get());
        }
        panel->setHome(page.get());
        return panel;
    }
    // The home card, an open panel and the picker say the chain is in
    // effect, once the page has the state.
    void expectInEffect(const pages::home::ChainPanelModel& panel)
    {
        ASSERT_TRUE(QTest::qWaitFor([&] { return page->chainEffect() == TovraChainState::applied; }, 20000))
            << int(page->chainEffect());
        EXPECT_TRUE(page->card()->chainInEffect());
        EXPECT_EQ(panel.statusText(), u"已生效"_s);
        EXPECT_EQ(panel.statusReason(), QString());
        EXPECT_EQ(pickerNote(), u"链式代理入口已生效"_s);
    }
    // The note under the selected node as the picker opens now.
    QString pickerNote()
    {
        pages::home::NodePickerModel picker;
        context.adopt(picker);
        picker.setHome(page.get());
        return picker.chainNote();
    }

    std::vector<std::unique_ptr<pages::account::ChainSettingsObject>> handedOut;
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
         savedNotInEffect(u"入口「自动选择」是节点组，请在节点选择中选择一个节点"_s), u"未生效"_s,
         notInEffect(u"入口「自动选择」是节点组，请在节点选择中选择一个节点"_s)},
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

TEST_F(ChainInCoreTest, TheProfilesOwnRulesOrGroupsOrAFinalRuleAheadKeepTheChainOut)
{
    const ProxyGroup own = ownGroup({u"演示节点 日本 01"_s, u"演示节点 香港 01"_s});
    struct Case {
        const char* what;
        std::function<void()> arrange;
        bool chainGroupSent;
        QString finalRule, reason;
        TovraChainState state;
    } cases[] = {
        {"a final rule made in the rules editor", [&] { addFinalRuleInTheEditor(); }, true, u"DIRECT"_s,
         u"自定义规则中的最终规则排在链式代理之前"_s, TovraChainState::finalRuleAhead},
        {"a custom overwrite with rules of its own and no groups",
         [&] {
             makeCustom({u"DOMAIN-SUFFIX,example.org,DIRECT"_s, u"MATCH,节点选择"_s}, {});
         },
         true, u"节点选择"_s, u"当前配置使用自定义规则"_s, TovraChainState::ownRules},
        {"a custom overwrite with groups of its own and no rules", [&] { makeCustom({}, {own}); }, false, u"_xg"_s,
         u"当前配置使用自定义代理组"_s, TovraChainState::ownGroups},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.arrange();
        queue.shown.clear();
        const qsizetype sentBefore = sentConfigs().size();
        runTask(state->tun()->updateChainSettings(chainThrough(u"演示节点 日本 01"_s), u"节点选择"_s));

        const QStringList configs = sentConfigs();
        ASSERT_GT(configs.size(), sentBefore) << "the save applies the profile";
        EXPECT_EQ(holdsChainGroup(configs.last()), c.chainGroupSent);
        EXPECT_EQ(finalRuleOf(configs.last()), c.finalRule);
        EXPECT_EQ(queue.shown, QStringList{savedNotInEffect(c.reason)});
        ASSERT_TRUE(QTest::qWaitFor([&] { return page->chainEffect() == c.state; }, 20000)) << int(page->chainEffect());
        // The settings row reads "未生效" (drawn in the pill's colour for it).
        EXPECT_TRUE(page->card()->chainReady());
        EXPECT_FALSE(page->card()->chainInEffect());
        EXPECT_EQ(panelStatus(), u"未生效"_s);
        EXPECT_EQ(pickerNote(), notInEffect(c.reason));
    }
}

TEST_F(ChainInCoreTest, AnOpenPickersNoteFollowsTheStateFromOneReasonToAnother)
{
    save(u"演示节点 日本 01"_s, TovraChainState::applied);
    pages::home::NodePickerModel picker;
    context.adopt(picker);
    picker.setHome(page.get());
    const QString nodes = QString::number(picker.rowCount({})) + u" 个节点 · "_s;
    EXPECT_EQ(picker.chainNote(), u"链式代理入口已生效"_s);
    EXPECT_EQ(picker.subtitle(), nodes + u"当前选择为链式入口"_s);
    const QMetaProperty subtitle = picker.metaObject()->property(picker.metaObject()->indexOfProperty("subtitle"));
    QSignalSpy subtitleTold(&picker, subtitle.notifySignal());

    // Out of effect for the profile's own groups: the page shows it while
    // it stays open.
    makeCustom({}, {ownGroup({u"演示节点 日本 01"_s})});
    save(u"演示节点 日本 01"_s, TovraChainState::ownGroups);
    EXPECT_EQ(picker.chainNote(), notInEffect(u"当前配置使用自定义代理组"_s));
    EXPECT_EQ(picker.subtitle(), nodes + u"链式代理未生效"_s);
    EXPECT_GE(subtitleTold.size(), 1);

    // Still out of effect, now for another reason.
    save(u"自动选择"_s, TovraChainState::entryIsGroup);
    EXPECT_EQ(picker.chainNote(), notInEffect(u"入口「自动选择」是节点组，请在节点选择中选择一个节点"_s));
}

TEST_F(ChainInCoreTest, NothingSaysInEffectOnceTheCoreStops)
{
    const auto toldNotInEffect = [&] {
        EXPECT_FALSE(cells->read(tovraChainInCoreProvider()));
        ASSERT_TRUE(QTest::qWaitFor([&] { return page->chainEffect() == TovraChainState::notConnected; }, 20000))
            << int(page->chainEffect());
        EXPECT_FALSE(page->card()->chainInEffect());
        EXPECT_EQ(panelStatus(), u"未生效"_s);
        EXPECT_EQ(pickerNote(), notConnected);
    };
    {
        SCOPED_TRACE("the proxy disconnected");
        save(u"演示节点 日本 01"_s, TovraChainState::applied);
        ASSERT_TRUE(page->card()->chainInEffect());
        runTask(context.services().profiles()->stopProxy());
        toldNotInEffect();
    }
    {
        SCOPED_TRACE("the core ended");
        ASSERT_TRUE(runTask(cells->notifier(coreActionProvider()).connectCore()));
        CoreManager manager(*cells, frames, [] { return false; });
        startProxy();
        save(u"演示节点 日本 01"_s, TovraChainState::applied);
        ASSERT_TRUE(page->card()->chainInEffect());
        cue(Json{{"signal", 9}});
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return cells->read(coreStatusProvider()) == CoreStatus::disconnected; }, 20000));
        toldNotInEffect();
    }
}

TEST_F(ChainInCoreTest, GlobalModeReadsNoRuleSoTheChainIsOutWithItsReasonUntilRuleModeReturns)
{
    save(u"演示节点 日本 01"_s, TovraChainState::applied);
    const auto panel = openPanel();
    ASSERT_EQ(panel->statusText(), u"已生效"_s);
    EXPECT_EQ(panel->statusReason(), QString());
    queue.shown.clear();

    chooseMode(u"global"_s, Mode::global);
    ASSERT_TRUE(QTest::qWaitFor([&] { return page->chainEffect() == TovraChainState::globalMode; }, 20000))
        << int(page->chainEffect());
    EXPECT_TRUE(holdsChainGroup(sentConfigs().last())) << "the configuration still holds the chain";
    EXPECT_FALSE(page->card()->chainInEffect());
    // The open panel follows: its pill and the reason under it.
    EXPECT_EQ(panel->statusText(), u"未生效"_s);
    EXPECT_FALSE(panel->statusPositive());
    EXPECT_EQ(panel->statusReason(), globalMode);
    EXPECT_EQ(panelStatus(), u"未生效"_s);
    EXPECT_EQ(pickerNote(), globalMode);
    // The fall is told once.
    EXPECT_EQ(chainMessages(queue.shown), QStringList{globalMode});

    chooseMode(u"rule"_s, Mode::rule);
    expectInEffect(*panel);
    EXPECT_EQ(chainMessages(queue.shown), QStringList{globalMode});
}

TEST_F(ChainInCoreTest, WhileDisconnectedNoConfigurationSentPutsTheChainInEffectAndConnectingDoes)
{
    save(u"演示节点 日本 01"_s, TovraChainState::applied);
    const auto panel = openPanel();
    queue.shown.clear();
    runTask(context.services().profiles()->stopProxy());
    ASSERT_TRUE(QTest::qWaitFor([&] { return page->chainEffect() == TovraChainState::notConnected; }, 20000))
        << int(page->chainEffect());
    // The user's own disconnect is shown by the button: no message of the
    // chain, but the panel says why.
    EXPECT_EQ(chainMessages(queue.shown), QStringList{});
    EXPECT_EQ(panel->statusReason(), notConnected);

    // Every road that sends the core a configuration while the proxy is
    // stopped: the core holds the chain, and it is still not in effect.
    struct Road {
        const char* what;
        std::function<void()> send;
        // What reaches the core: a whole configuration, or a change of one.
        const char* method;
    } roads[] = {
        {"the attach at start", [&] { apply(true); }, "setupConfig"},
        {"a mode change", [&] { chooseMode(u"global"_s, Mode::global); }, "setupConfig"},
        {"a mode change back", [&] { chooseMode(u"rule"_s, Mode::rule); }, "setupConfig"},
        {"the TUN switch", [&] { runTask(state->tun()->switchTun(false)); }, "updateConfig"},
        {"a chain save",
         [&] { runTask(state->tun()->updateChainSettings(chainThrough(u"演示节点 日本 01"_s), u"节点选择"_s)); },
         "setupConfig"},
    };
    for (const Road& road : roads) {
        SCOPED_TRACE(road.what);
        const bool whole = qstrcmp(road.method, "setupConfig") == 0;
        if (whole)
            cells->set(tovraChainInCoreProvider(), std::nullopt);
        const qsizetype sentBefore = sent(road.method).size();
        road.send();
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                const auto inCore = cells->read(tovraChainInCoreProvider());
                return sent(road.method).size() > sentBefore && inCore && inCore->state == TovraChainState::applied;
            },
            20000));
        if (whole) {
            EXPECT_TRUE(exitOf(sentConfigs().last()));
        }
        EXPECT_EQ(page->chainEffect(), TovraChainState::notConnected);
        EXPECT_FALSE(page->card()->chainInEffect());
        EXPECT_EQ(panel->statusText(), u"未生效"_s);
        EXPECT_EQ(panel->statusReason(), notConnected);
        EXPECT_EQ(pickerNote(), notConnected);
    }
    // Only the save tells its outcome: saved, and why it does not act yet.
    EXPECT_EQ(chainMessages(queue.shown), QStringList{savedNotInEffect(u"代理未连接"_s)});

    startProxy();
    expectInEffect(*panel);
}

TEST_F(ChainInCoreTest, AChangeElsewhereThatTakesTheChainOutIsToldOnceAndTheOpenPanelSaysWhy)
{
    save(u"演示节点 日本 01"_s, TovraChainState::applied);
    const auto panel = openPanel();
    queue.shown.clear();

    addFinalRuleInTheEditor();
    ASSERT_TRUE(QTest::qWaitFor([&] { return page->chainEffect() == TovraChainState::finalRuleAhead; }, 20000))
        << int(page->chainEffect());
    const QString why = u"链式代理未生效：自定义规则中的最终规则排在链式代理之前"_s;
    EXPECT_EQ(panel->statusText(), u"未生效"_s);
    EXPECT_EQ(panel->statusReason(), why);
    EXPECT_FALSE(page->card()->chainInEffect());
    ASSERT_TRUE(QTest::qWaitFor([&] { return chainMessages(queue.shown) == QStringList{why}; }, 20000))
        << queue.shown.join(u" | "_s).toStdString();

    // Sent again, still out for the same reason: not told again.
    const qsizetype sentBefore = sentConfigs().size();
    apply(true);
    ASSERT_GT(sentConfigs().size(), sentBefore);
    EXPECT_EQ(page->chainEffect(), TovraChainState::finalRuleAhead);
    EXPECT_EQ(chainMessages(queue.shown), QStringList{why});
}

TEST_F(ChainInCoreTest, WithTheGroupOnAnotherNodeThanTheEntryHomePickerAndPanelNameTheEntryTheCoreDialsThrough)
{
    showNodes();
    ASSERT_EQ(page->displayGroupName(), u"节点选择"_s);

    save(u"演示节点 日本 01"_s, TovraChainState::applied);
    // As after signing in as another account and back: the profile
    // installed afresh keeps the service's automatic group in the display
    // group, while the saved entry stays.
    context.services().nodeSelection()->keep({{u"节点选择"_s, u"自动选择"_s}});
    ASSERT_EQ(cells->read(selectedProxyNameProvider()(u"节点选择"_s)), u"自动选择"_s);
    apply(true);

    // The core dials the exit through the saved entry ...
    const auto exit = exitOf(sentConfigs().last());
    ASSERT_TRUE(exit);
    EXPECT_EQ(exit->first, u"演示节点 日本 01"_s);
    ASSERT_TRUE(QTest::qWaitFor([&] { return page->chainEffect() == TovraChainState::applied; }, 20000));
    // ... and that is the node the home page shows, the one the picker
    // marks with the chain's note and the one the panel names.
    EXPECT_TRUE(QTest::qWaitFor([&] { return page->selection() == u"演示节点 日本 01"_s; }, 20000))
        << page->selection().toStdString();
    pages::home::NodePickerModel picker;
    context.adopt(picker);
    picker.setHome(page.get());
    EXPECT_EQ(picker.selectedName(), u"演示节点 日本 01"_s);
    EXPECT_EQ(picker.chainNote(), u"链式代理入口已生效"_s);
    const auto panel = openPanel();
    EXPECT_EQ(panel->currentEntry(), u"演示节点 日本 01"_s);
    EXPECT_EQ(panel->statusText(), u"已生效"_s);
}

TEST_F(ChainInCoreTest, TheEntryIsNamedOnlyWhileTheChainIsInEffectElseTheNodeTheGroupSendsTheTrafficTo)
{
    showNodes();
    const QString entry = u"演示节点 日本 01"_s;
    const QString groupsOwn = u"自动选择"_s;
    TovraChainSettings noExit = chainThrough(entry);
    noExit.server.reset();
    noExit.port.reset();

    // What the core's last configuration has a group select.
    const auto coreSelects = [&](const QString& group) {
        const Json map = sent("setupConfig").last().value("selected-map", Json::object());
        return QString::fromStdString(map.value(group.toStdString(), std::string()));
    };
    // The node named on the home page (status line and node row) and marked
    // in the picker, with the picker's note under it.
    const auto expectNamed = [&](const QString& node, const QString& note) {
        ASSERT_TRUE(QTest::qWaitFor([&] { return page->selection() == node; }, 20000))
            << page->selection().toStdString() << " instead of " << node.toStdString();
        EXPECT_EQ(page->header()->statusText(), pages::home::shownNodeLabel(node));
        EXPECT_EQ(page->card()->nodeRowText(), pages::home::shownNodeLabel(node));
        pages::home::NodePickerModel picker;
        context.adopt(picker);
        picker.setHome(page.get());
        EXPECT_EQ(picker.selectedName(), node);
        EXPECT_EQ(picker.chainNote(), note);
    };

    struct Case {
        const char* what;
        std::function<void()> takeOut;
        // The display group then: "GLOBAL" in global mode.
        QString group;
        TovraChainState state;
        QString note;
        std::function<void()> putBack;
    } cases[] = {
        // The mode change carries the entry over to "GLOBAL"; a profile
        // installed afresh leaves that group on a node of its own.
        {"global mode",
         [&] {
             chooseMode(u"global"_s, Mode::global);
             context.services().nodeSelection()->keep({{u"GLOBAL"_s, u"演示节点 香港 01"_s}});
             apply(true);
         },
         u"GLOBAL"_s, TovraChainState::globalMode, globalMode, [&] { chooseMode(u"rule"_s, Mode::rule); }},
        {"the exit not filled in", [&] { runTask(state->tun()->updateChainSettings(noExit, std::nullopt)); },
         u"节点选择"_s, TovraChainState::incomplete, u"链式代理入口待配置"_s, [] {}},
        {"disconnected", [&] { runTask(context.services().profiles()->stopProxy()); }, u"节点选择"_s,
         TovraChainState::notConnected, notConnected, [&] { startProxy(); }},
        {"a final rule ahead", [&] { addFinalRuleInTheEditor(); }, u"节点选择"_s, TovraChainState::finalRuleAhead,
         notInEffect(u"自定义规则中的最终规则排在链式代理之前"_s), [] {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // In effect, the group of the home page left on its own pick (as a
        // profile installed afresh leaves it): the entry is named.
        save(entry, TovraChainState::applied);
        context.services().nodeSelection()->keep({{u"节点选择"_s, groupsOwn}});
        apply(true);
        ASSERT_EQ(coreSelects(u"节点选择"_s), groupsOwn);
        const auto exit = exitOf(sentConfigs().last());
        ASSERT_TRUE(exit);
        ASSERT_EQ(exit->first, entry);
        ASSERT_TRUE(QTest::qWaitFor([&] { return page->chainEffect() == TovraChainState::applied; }, 20000));
        expectNamed(entry, u"链式代理入口已生效"_s);

        c.takeOut();
        ASSERT_TRUE(QTest::qWaitFor([&] { return page->chainEffect() == c.state; }, 20000)) << int(page->chainEffect());
        // Out of effect, the traffic goes where the display group points, and
        // that is the node named.
        ASSERT_TRUE(QTest::qWaitFor([&] { return page->displayGroupName() == c.group; }, 20000))
            << page->displayGroupName().toStdString();
        const std::optional<QString> groupPick = cells->read(selectedProxyNameProvider()(c.group));
        ASSERT_TRUE(groupPick);
        EXPECT_NE(*groupPick, entry);
        EXPECT_EQ(coreSelects(c.group), *groupPick);
        if (c.state == TovraChainState::incomplete) {
            EXPECT_FALSE(exitOf(sentConfigs().last())) << "the core got no chain";
        }
        expectNamed(*groupPick, c.note);
        c.putBack();
    }
}

namespace {

// A core slow to take each configuration.
class ChainBetweenConfigurationsTest : public ChainInCoreTest {
protected:
    void SetUp() override
    {
        HomeRoadTest::SetUp();
        ASSERT_TRUE(saveTovraChainSettings(chainThrough(u"演示节点 日本 01"_s)));
        qputenv("TOVRA_FAKE_CORE_DELAYS", R"({"setupConfig": 5000})");
        startHome();
    }
};

} // namespace

// Connected, before the core has taken its first configuration: the chain is
// not in effect yet, and nothing failed.
TEST_F(ChainBetweenConfigurationsTest, BeforeTheCoreTakesItsConfigurationNoFailureIsNamed)
{
    const auto panel = openPanel();
    expectInEffect(*panel);
    runTask(context.services().profiles()->stopProxy());
    const qsizetype setupsBefore = sent("setupConfig").size();
    auto starting = context.services().profiles()->startProxy();
    ASSERT_TRUE(waitUntil(
        [&] { return cells->read(isStartProvider()) && sent("setupConfig").size() > setupsBefore; }));

    const QString between = notInEffect(u"配置尚未应用到核心"_s);
    EXPECT_TRUE(waitUntil([&] { return page->chainEffect() == TovraChainState::unsent; })) << int(page->chainEffect());
    ASSERT_FALSE(cells->read(tovraChainInCoreProvider())) << "the core took it already: the check came too late";
    EXPECT_EQ(pickerNote(), between);
    EXPECT_EQ(panel->statusReason(), between);
    EXPECT_TRUE(chainMessages(queue.shown).filter(u"未能"_s).isEmpty()) << queue.shown.join(u" | "_s).toStdString();

    runTask(std::move(starting));
    expectInEffect(*panel);
}
