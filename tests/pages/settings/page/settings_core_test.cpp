// The settings page and the rules editor on the run's cells, with the
// stand-in core behind the set-up: what their changes make of the next
// "setupConfig" document (read with yaml-cpp), and that a burst of changes
// reaches the core once.
#include "actions/road_fixture.h"
#include "settings_fake_platform.h"

#include "pages/tovra/settings/page/settings_page_model.h"
#include "pages/tovra/settings/rules/custom_rules_model.h"
#include "providers/settings_cells.h"

#include <QElapsedTimer>

#include <yaml-cpp/yaml.h>

using namespace tovra;
using namespace tovra::pages::settings;
using namespace Qt::StringLiterals;

namespace tovra::test {
namespace {

// The settings page's platform on the road's cells and set-up.
class RoadPlatform : public FakeSettingsPlatform {
public:
    explicit RoadPlatform(StateContainer& cells) : run_(cells) {}
    StateContainer& cells() override { return run_; }
    void applyProfileDebounce() override
    {
        ++applies;
        run_.notifier(setupActionProvider()).applyProfileDebounce();
    }

private:
    StateContainer& run_;
};

class SettingsCoreTest : public SetupActionTest {
protected:
    void start()
    {
        make(1);
        apply(false);
        ASSERT_EQ(sentConfigs().size(), 1);
        platform = std::make_shared<RoadPlatform>(*cells);
        settings = std::make_unique<SettingsPageModel>();
        settings->setPlatform(platform);
        settings->start();
    }
    void TearDown() override
    {
        rules.reset();
        settings.reset();
        SetupActionTest::TearDown();
    }
    // Waits for the next document and gives it.
    YAML::Node nextConfig(qsizetype before)
    {
        EXPECT_TRUE(QTest::qWaitFor([&] { return sentConfigs().size() > before; }, 20000))
            << methods().join(u" "_s).toStdString() << " / " << queue.shown.join(u" | "_s).toStdString();
        return YAML::Load(sentConfigs().constLast().toStdString());
    }
    template <class T>
    T finish(QCoro::Task<T> task)
    {
        return runTask(std::move(task));
    }

    std::shared_ptr<RoadPlatform> platform;
    std::unique_ptr<SettingsPageModel> settings;
    std::unique_ptr<CustomRulesModel> rules;
};

TEST_F(SettingsCoreTest, FastRoutingChangesReachTheCoreOnce600MsAfterTheLast)
{
    start();
    QElapsedTimer clock;
    clock.start();
    settings->toggleDnsOverride();
    settings->toggleDnsOverride();
    settings->setAllowLan(true);
    const YAML::Node doc = nextConfig(1);
    EXPECT_GE(clock.elapsed(), 600);
    EXPECT_TRUE(doc["allow-lan"].as<bool>());
    QTest::qWait(900);
    EXPECT_EQ(sentConfigs().size(), 2) << "one document for the burst";
    EXPECT_EQ(platform->toasts, (QStringList{u"DNS 覆写已开启"_s, u"DNS 覆写已关闭"_s}));
    const PatchClashConfig patch = cells->read(patchClashConfigProvider());
    EXPECT_TRUE(patch.dns.enable && patch.dns.respectRules);
    EXPECT_EQ(patch.tun.dnsHijack, QList<QString>{u"any:53"_s});
}

TEST_F(SettingsCoreTest, CustomRulesReachTheCoreAheadOfTheProfilesInTheListsOrder)
{
    start();
    rules = std::make_unique<CustomRulesModel>();
    rules->setSettings(settings.get());
    rules->start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !rules->loading(); }, 20000));
    ASSERT_TRUE(finish(rules->putRule(u"DOMAIN,x.example,DIRECT"_s)));
    ASSERT_TRUE(finish(rules->putRule(u"DOMAIN,y.example,DIRECT"_s)));
    rules->importField()->setText(u"DOMAIN,a.example,REJECT\nDOMAIN,b.example,REJECT\nDOMAIN,c.example,REJECT"_s);
    ASSERT_TRUE(finish(rules->runImportRules()));
    EXPECT_EQ(platform->toasts.last(), u"已导入 3 条规则"_s);

    const YAML::Node doc = nextConfig(1);
    QStringList sent;
    for (const YAML::Node& line : doc["rules"])
        sent.append(QString::fromStdString(line.as<std::string>()));
    // A rule added later before those added earlier, an import on top in
    // its line order: the core matches the list as shown, top first.
    const QStringList expected{u"DOMAIN,a.example,REJECT"_s, u"DOMAIN,b.example,REJECT"_s, u"DOMAIN,c.example,REJECT"_s,
                               u"DOMAIN,y.example,DIRECT"_s, u"DOMAIN,x.example,DIRECT"_s};
    ASSERT_GE(sent.size(), expected.size());
    EXPECT_EQ(sent.mid(0, expected.size()), expected) << sent.join(u" | ").toStdString();
    QStringList shown;
    for (const Rule& rule : rules->shownRules())
        shown.append(rule.rawValue());
    EXPECT_EQ(shown, expected) << "the list shows the core's order";
    QTest::qWait(900);
    EXPECT_EQ(sentConfigs().size(), 2) << "the three writes reached the core once";

    // Deleting reaches the next document.
    ASSERT_TRUE(finish(rules->runDeleteRule(rules->shownRules().first().id)));
    const YAML::Node after = nextConfig(2);
    EXPECT_EQ(QString::fromStdString(after["rules"][0].as<std::string>()), u"DOMAIN,b.example,REJECT"_s);
}

// A final rule matches all that reaches it: from the builder or at the end
// of an import it reaches the core below every other custom rule, the newest
// final first, and a rule added after it still matches.
TEST_F(SettingsCoreTest, AFinalCustomRuleReachesTheCoreBelowTheOtherCustomRules)
{
    start();
    rules = std::make_unique<CustomRulesModel>();
    rules->setSettings(settings.get());
    rules->start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !rules->loading(); }, 20000));
    rules->pickKind(u"MATCH"_s);
    rules->pickPolicy(u"DIRECT"_s);
    ASSERT_TRUE(finish(rules->runAddQuickRule()));
    ASSERT_TRUE(finish(rules->putRule(u"DOMAIN,x.example,REJECT"_s)));
    rules->importField()->setText(u"DOMAIN,a.example,REJECT\nFINAL,PROXY"_s);
    ASSERT_TRUE(finish(rules->runImportRules()));

    const QStringList expected{u"DOMAIN,a.example,REJECT"_s, u"DOMAIN,x.example,REJECT"_s, u"MATCH,GLOBAL"_s,
                               u"MATCH,DIRECT"_s};
    const auto sentRules = [&] {
        QStringList sent;
        if (!sentConfigs().isEmpty())
            for (const YAML::Node& line : YAML::Load(sentConfigs().constLast().toStdString())["rules"])
                sent.append(QString::fromStdString(line.as<std::string>()));
        return sent;
    };
    EXPECT_TRUE(QTest::qWaitFor([&] { return sentRules().mid(0, expected.size()) == expected; }, 20000))
        << sentRules().join(u" | ").toStdString();
    EXPECT_GT(sentRules().size(), expected.size()) << "the profile's rules follow";
    QStringList shown;
    for (const Rule& rule : rules->shownRules())
        shown.append(rule.rawValue());
    EXPECT_EQ(shown, expected) << "the list shows the core's order";
}

} // namespace
} // namespace tovra::test
