// The rules pane as the settings page shows it, over a database: a large
// import is read on a worker and stored while the window keeps turning, and
// the longest time the window did not turn is printed.
#include "rules_scene.h"
#include "settings_fake_platform.h"

#include "database/database.h"
#include "pages/tovra/settings/page/settings_page_model.h"
#include "pages/tovra/settings/rules/custom_rules_model.h"
#include "providers/database_cells.h"
#include "support/ui_stall_probe.h"
#include "support/wait_until.h"

#include <QQmlContext>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdio>

using namespace tovra;
using namespace tovra::test;
using namespace Qt::StringLiterals;

namespace {

struct RulesPaneTest : RulesScene {
    QTemporaryDir dir;
    std::unique_ptr<Database> db = std::make_unique<Database>(dir.filePath(u"database.sqlite"_s));
    std::shared_ptr<FakeSettingsPlatform> platform = std::make_shared<FakeSettingsPlatform>(
        QList<CellOverride>{CellOverride::value(databaseProvider(), db.get())});
    pages::settings::SettingsPageModel settings;
    pages::settings::CustomRulesModel* rules = nullptr;

    RulesPaneTest() { settings.setPlatform(platform); }
    ~RulesPaneTest() override
    {
        root.reset();
        component.reset();
    }

    void loadPane()
    {
        engine.rootContext()->setContextProperty(u"paneOwner"_s, &settings);
        loadRules(u"CustomRulesPage { platformOwner: paneOwner }"_s);
        rules = root->property("model").value<pages::settings::CustomRulesModel*>();
        ASSERT_TRUE(rules);
        ASSERT_TRUE(waitUntil([this] { return !rules->loading(); }));
        rules->setAdvanced(true);
    }
};

QString lines(int count)
{
    QString text;
    text.reserve(count * 36);
    for (int i = 0; i < count; ++i)
        text += u"DOMAIN-SUFFIX,host-%1.example.com,DIRECT\n"_s.arg(i);
    return text;
}

TEST_F(RulesPaneTest, AHundredThousandLinesImportThroughThePane)
{
    loadPane();
    rules->importField()->setText(lines(100'000));
    QCoreApplication::processEvents();

    UiStallProbe probe;
    rules->importRules();
    ASSERT_TRUE(waitUntil([this] { return rules->count() == 100'000 && !rules->writing(); }, std::chrono::minutes(2)));
    // The list, the cleared field and the reload after the write drawn too.
    // What remains on this thread is the cell publishing the list and the
    // text field letting go of the lines it showed; the figure is recorded.
    QTest::qWait(500);
    RecordProperty("longestUiGapMs", int(probe.longestMs()));
    std::printf("longest UI-thread gap during the import: %lld ms\n", probe.longestMs());
    EXPECT_EQ(platform->toasts, QStringList{u"已导入 100000 条规则"_s});
}

} // namespace
