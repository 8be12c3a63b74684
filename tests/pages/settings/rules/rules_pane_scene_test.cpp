// The rules pane as the settings page shows it, over a database: a large
// import is read on a worker and stored while the window keeps turning, and
// the longest time the window did not turn is printed; what is asked while
// an import is written waits for it.
#include "rules_scene.h"
#include "pages/settings/page/settings_fake_platform.h"

#include "database/database.h"
#include "database/rules_dao.h"
#include "pages/tovra/settings/page/settings_page_model.h"
#include "pages/tovra/settings/rules/custom_rules_model.h"
#include "pages/tovra/settings/rules/rule_text.h"
#include "providers/database_cells.h"
#include "support/ui_stall_probe.h"
#include "support/wait_until.h"

#include <QElapsedTimer>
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
    std::shared_ptr<FakeSettingsPlatform> platform =
        std::make_shared<FakeSettingsPlatform>(QList<CellOverride>{CellOverride::value(databaseProvider(), db.get())});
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

    // Clicks the item named so once its list has scrolled it into view.
    void press(const QString& name)
    {
        QQuickItem* item = shown(name);
        ASSERT_TRUE(item) << name.toStdString();
        QQuickItem* list = shown(u"ruleList"_s);
        const qreal top = item->mapToItem(list, QPointF(0, 0)).y();
        if (top < 0 || top + item->height() > list->height()) {
            // Within the list's bounds, so it does not move back.
            const qreal minY = list->property("originY").toReal();
            const qreal maxY = std::max(minY, minY + list->property("contentHeight").toReal() - list->height());
            const qreal wanted = list->property("contentY").toReal() + top - (list->height() - item->height()) / 2;
            list->setProperty("contentY", std::clamp(wanted, minY, maxY));
            QTest::qWait(50);
        }
        ASSERT_TRUE(waitUntil([&] { return !list->property("moving").toBool(); }));
        click(item);
    }
    void typeKeys(const QString& text)
    {
        for (const QChar c : text)
            QTest::keyClick(&window, c.toLatin1());
    }
    QStringList shownLines() const
    {
        QStringList lines;
        for (const Rule& rule : rules->shownRules())
            lines.append(rule.rawValue());
        return lines;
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

// What is asked while an import is written waits for it and is done after
// it, in order: a rule deleted and one added through the quick builder. What
// was typed into the import field meanwhile stays there; only the imported
// text leaves it.
TEST_F(RulesPaneTest, RequestsMadeWhileAnImportIsWrittenWaitForIt)
{
    QCoro::waitFor(db->rulesDao().putGlobalRules({pages::settings::parseRuleText(u"DOMAIN,old.example,DIRECT"_s)}));
    loadPane();
    ASSERT_TRUE(waitUntil([this] { return rules->count() == 1; }));
    platform->importDelay = std::chrono::milliseconds(1500);

    press(u"importField"_s);
    typeKeys(u"DOMAIN,a.example,DIRECT"_s);
    press(u"importRules"_s);
    ASSERT_TRUE(waitUntil([this] { return rules->writing(); }));

    press(u"importField"_s);
    QTest::keyClick(&window, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClick(&window, Qt::Key_Return);
    typeKeys(u"DOMAIN,typed.example,DIRECT"_s);
    press(u"ruleDeleteButton"_s);
    press(u"quickMode"_s);
    press(u"contentField"_s);
    typeKeys(u"quick.example"_s);
    press(u"addRule"_s);
    ASSERT_TRUE(rules->writing()) << "all of it was asked while the import was written";

    EXPECT_TRUE(waitUntil([this] {
        return !rules->writing()
               && shownLines() == QStringList{u"DOMAIN,a.example,DIRECT"_s, u"DOMAIN-SUFFIX,quick.example,GLOBAL"_s};
    })) << shownLines().join(u" | "_s).toStdString();
    EXPECT_EQ(platform->toasts, (QStringList{u"已导入 1 条规则"_s, u"规则已添加"_s}));
    EXPECT_EQ(rules->importField()->text(), u"\nDOMAIN,typed.example,DIRECT"_s);
    EXPECT_TRUE(rules->contentField()->text().isEmpty());
}

// A change of mode cross-fades the two views: the one shown before stays
// while the other comes in through its fade, and goes once it is over.
TEST_F(RulesPaneTest, AChangeOfModeCrossFades)
{
    loadPane();
    ASSERT_TRUE(waitUntil([this] { return shown(u"importField"_s) && !shown(u"contentField"_s); }));
    QQuickItem* builderView = shown(u"builderView"_s);
    ASSERT_TRUE(builderView);
    QElapsedTimer clock;
    clock.start();
    click(shown(u"quickMode"_s));
    bool crossed = false;
    ASSERT_TRUE(waitUntil([&] {
        const qreal in = builderView->opacity();
        crossed = crossed || (in > 0 && in < 1 && shown(u"contentField"_s) && shown(u"importField"_s));
        return !shown(u"importField"_s);
    }));
    EXPECT_TRUE(crossed) << "both shown while the builder fades in";
    EXPECT_GE(clock.elapsed(), 150) << "a fade of 180 ms";
    EXPECT_EQ(builderView->opacity(), 1.0);
    EXPECT_TRUE(shown(u"contentField"_s));
}

} // namespace
