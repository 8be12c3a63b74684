// The custom rules editor's backend over a temporary database behind the
// real rules cell: the order the core matches (newest first), awaited
// writes, imports as one transaction, refused lines, and failing writes
// (a trigger refuses them).
#include "database/db_fixture.h"
#include "pages/settings/page/settings_fake_platform.h"

#include "pages/tovra/settings/page/settings_page_model.h"
#include "pages/tovra/settings/rules/custom_rules_model.h"
#include "pages/tovra/settings/rules/rule_text.h"

#include "providers/app_state_cells.h"
#include "providers/database_cells.h"
#include "support/app_log_capture.h"
#include "support/wait_until.h"

#include <QAbstractItemModelTester>
#include <QTimer>

#include <vector>

using namespace tovra;
using namespace tovra::pages::settings;
using namespace tovra::test;
using namespace Qt::StringLiterals;

namespace tovra::testing {
namespace {

class CustomRulesModelTest : public DbTest {
protected:
    void SetUp() override
    {
        platform =
            std::make_shared<FakeSettingsPlatform>(QList<CellOverride>{CellOverride::value(databaseProvider(), &db())});
        settings.setPlatform(platform);
        rules = std::make_unique<CustomRulesModel>();
        tester = std::make_unique<QAbstractItemModelTester>(rules->rules(),
                                                            QAbstractItemModelTester::FailureReportingMode::Fatal);
        rules->setSettings(&settings);
    }
    void TearDown() override
    {
        tester.reset();
        rules.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    void startAndLoad()
    {
        rules->start();
        ASSERT_TRUE(waitUntil([this] { return !rules->loading(); }));
    }
    // The lines as the list shows them, top to bottom.
    QStringList shown() const
    {
        QStringList lines;
        for (const Rule& rule : rules->shownRules())
            lines.append(rule.rawValue());
        return lines;
    }
    // The lines the core gets, in the order it gets them.
    QStringList forTheCore()
    {
        QStringList lines;
        for (const Rule& rule : wait(db().rulesDao().queryAddedRules(-1).get()))
            lines.append(rule.rawValue());
        return lines;
    }
    template <class T>
    T finish(QCoro::Task<T> task)
    {
        return wait(std::move(task));
    }
    void importText(const QString& text) { rules->importField()->setText(text); }

    std::shared_ptr<FakeSettingsPlatform> platform;
    SettingsPageModel settings;
    std::unique_ptr<CustomRulesModel> rules;
    std::unique_ptr<QAbstractItemModelTester> tester;
};

// A field holding a whole import is costly to draw beside a list that moves:
// the imported rows come only once the field has been emptied.
TEST_F(CustomRulesModelTest, AnImportsRowsComeWithItsFieldEmptied)
{
    startAndLoad();
    std::vector<bool> fieldEmptyAsRowsCame;
    QObject::connect(rules->rules(), &QAbstractItemModel::rowsInserted, rules.get(),
                     [&] { fieldEmptyAsRowsCame.push_back(rules->importField()->text().isEmpty()); });
    importText(u"DOMAIN,a.example,DIRECT\nDOMAIN,b.example,DIRECT"_s);
    ASSERT_TRUE(finish(rules->runImportRules()));
    EXPECT_EQ(fieldEmptyAsRowsCame, std::vector<bool>{true});
    EXPECT_EQ(shown(), (QStringList{u"DOMAIN,a.example,DIRECT"_s, u"DOMAIN,b.example,DIRECT"_s}));
}

// A rule added later stands before those added earlier, an import goes on
// top in its own line order, and the core matches the list as shown, top
// first.
TEST_F(CustomRulesModelTest, NewRulesGoOnTopAndTheCoreMatchesTheListAsShown)
{
    startAndLoad();
    EXPECT_TRUE(rules->shownRules().isEmpty());
    rules->contentField()->setText(u"x.example"_s);
    ASSERT_TRUE(finish(rules->runAddQuickRule()));
    EXPECT_TRUE(rules->contentField()->text().isEmpty()) << "a stored rule clears the field";
    rules->contentField()->setText(u"y.example"_s);
    ASSERT_TRUE(finish(rules->runAddQuickRule()));
    EXPECT_EQ(platform->toasts, (QStringList{u"规则已添加"_s, u"规则已添加"_s}));
    const QStringList added{u"DOMAIN-SUFFIX,y.example,GLOBAL"_s, u"DOMAIN-SUFFIX,x.example,GLOBAL"_s};
    EXPECT_EQ(forTheCore(), added);
    EXPECT_TRUE(waitUntil([&] { return shown() == added; })) << shown().join(u" | "_s).toStdString();

    std::vector<std::pair<int, int>> inserted;
    QObject::connect(rules->rules(), &QAbstractItemModel::rowsInserted, rules.get(),
                     [&](const QModelIndex&, int first, int last) { inserted.emplace_back(first, last); });
    importText(u"DOMAIN,a.example,DIRECT\n# a note\nDOMAIN,b.example,REJECT\r\n\nfinal,proxy"_s);
    ASSERT_TRUE(finish(rules->runImportRules()));
    // The final line matches whatever reaches it: it goes below every rule.
    const QStringList expected = QStringList{u"DOMAIN,a.example,DIRECT"_s, u"DOMAIN,b.example,REJECT"_s} + added
                                 + QStringList{u"MATCH,GLOBAL"_s};
    EXPECT_EQ(forTheCore(), expected);
    // The list follows the stored rows, in the core's order.
    EXPECT_TRUE(waitUntil([&] { return shown() == expected; })) << shown().join(u" | "_s).toStdString();
    EXPECT_EQ(inserted, (std::vector<std::pair<int, int>>{{0, 1}, {4, 4}}))
        << "the imported rows come in at the top, the final one at the bottom";
    EXPECT_EQ(platform->toasts.last(), u"已导入 3 条规则"_s);
    EXPECT_TRUE(rules->importField()->text().isEmpty());
    EXPECT_EQ(platform->applies, 3) << "one apply per stored change; the apply itself is debounced";
}

// A final rule (MATCH, or FINAL as typed) stands below every other rule in
// the list and in the core, from the builder or from an import; rules added
// after it go on top; among final rules the newest stands first.
TEST_F(CustomRulesModelTest, AFinalRuleStandsBelowEveryOtherRule)
{
    startAndLoad();
    const auto quick = [&](const QString& kind, const QString& content, const QString& policy) {
        rules->pickKind(kind);
        rules->pickPolicy(policy);
        rules->contentField()->setText(content);
        return finish(rules->runAddQuickRule());
    };
    struct Step {
        const char* what;
        std::function<bool()> add;
        QStringList expected;
    };
    const Step steps[] = {
        {"a final rule from the builder", [&] { return quick(u"MATCH"_s, {}, u"DIRECT"_s); }, {u"MATCH,DIRECT"_s}},
        {"a rule after it",
         [&] { return quick(u"DOMAIN-SUFFIX"_s, u"x.example"_s, u"GLOBAL"_s); },
         {u"DOMAIN-SUFFIX,x.example,GLOBAL"_s, u"MATCH,DIRECT"_s}},
        {"an import ending in a final line",
         [&] {
             importText(u"DOMAIN,a.example,REJECT\nFINAL,PROXY"_s);
             return finish(rules->runImportRules());
         },
         {u"DOMAIN,a.example,REJECT"_s, u"DOMAIN-SUFFIX,x.example,GLOBAL"_s, u"MATCH,GLOBAL"_s, u"MATCH,DIRECT"_s}},
        {"a third final rule",
         [&] { return finish(rules->putRule(u"final,reject"_s)); },
         {u"DOMAIN,a.example,REJECT"_s, u"DOMAIN-SUFFIX,x.example,GLOBAL"_s, u"MATCH,REJECT"_s, u"MATCH,GLOBAL"_s,
          u"MATCH,DIRECT"_s}},
        {"a rule after them",
         [&] { return finish(rules->putRule(u"DOMAIN,b.example,DIRECT"_s)); },
         {u"DOMAIN,b.example,DIRECT"_s, u"DOMAIN,a.example,REJECT"_s, u"DOMAIN-SUFFIX,x.example,GLOBAL"_s,
          u"MATCH,REJECT"_s, u"MATCH,GLOBAL"_s, u"MATCH,DIRECT"_s}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        ASSERT_TRUE(step.add());
        EXPECT_EQ(forTheCore(), step.expected);
        EXPECT_TRUE(waitUntil([&] { return shown() == step.expected; })) << shown().join(u" | "_s).toStdString();
    }
}

// A list stored by the client before the core read the keys ascending (each
// rule and each next line of an import keyed before the first key, read
// descending) is matched as it was, in the list's order too, from the first
// start on; new rules then take their places as always. A final rule that
// the old list holds mid-list keeps shadowing the rules below it, as it did;
// a new final rule, from every way in, goes first among the final rules, so
// that it is the one that matches.
TEST_F(CustomRulesModelTest, StoredRulesKeepTheirMatchOrderAcrossTheUpdate)
{
    const QStringList written{u"DOMAIN-SUFFIX,first.example,GLOBAL"_s, u"DOMAIN,ads.example.com,REJECT"_s,
                              u"DOMAIN-SUFFIX,example.com,DIRECT"_s, u"MATCH,REJECT"_s,
                              u"DOMAIN-SUFFIX,later.example,GLOBAL"_s};
    const QStringList unkeyed{u"DOMAIN,unkeyed.example,DIRECT"_s};
    writeVersionTwoRules(path(), written, unkeyed);
    startAndLoad();
    const QStringList matched = written + unkeyed;
    EXPECT_EQ(forTheCore(), matched);
    EXPECT_TRUE(waitUntil([&] { return shown() == matched; })) << shown().join(u" | "_s).toStdString();

    const QStringList open = written.mid(0, 3);
    const QStringList shadowed = written.mid(3) + unkeyed;
    struct Step {
        const char* what;
        std::function<bool()> add;
        QStringList expected;
    } steps[] = {
        {"a rule", [&] { return finish(rules->putRule(u"DOMAIN,new.example,DIRECT"_s)); },
         QStringList{u"DOMAIN,new.example,DIRECT"_s} + matched},
        {"a final rule from the builder",
         [&] {
             rules->pickKind(u"MATCH"_s);
             rules->pickPolicy(u"DIRECT"_s);
             return finish(rules->runAddQuickRule());
         },
         QStringList{u"DOMAIN,new.example,DIRECT"_s} + open + QStringList{u"MATCH,DIRECT"_s} + shadowed},
        {"a final rule put alone", [&] { return finish(rules->putRule(u"final,proxy"_s)); },
         QStringList{u"DOMAIN,new.example,DIRECT"_s} + open + QStringList{u"MATCH,GLOBAL"_s, u"MATCH,DIRECT"_s}
             + shadowed},
        {"an import ending in a final line",
         [&] {
             importText(u"DOMAIN,i.example,DIRECT\nFINAL,REJECT"_s);
             return finish(rules->runImportRules());
         },
         QStringList{u"DOMAIN,i.example,DIRECT"_s, u"DOMAIN,new.example,DIRECT"_s} + open
             + QStringList{u"MATCH,REJECT"_s, u"MATCH,GLOBAL"_s, u"MATCH,DIRECT"_s} + shadowed},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        ASSERT_TRUE(step.add());
        EXPECT_EQ(forTheCore(), step.expected);
        EXPECT_TRUE(waitUntil([&] { return shown() == step.expected; })) << shown().join(u" | "_s).toStdString();
    }
}

TEST_F(CustomRulesModelTest, ABadLineRefusesTheWholeImport)
{
    startAndLoad();
    importText(u"DOMAIN,a.example,DIRECT\n\n# c\nXYZ,a,b\nDOMAIN,b.example,DIRECT"_s);
    EXPECT_FALSE(finish(rules->runImportRules()));
    EXPECT_EQ(platform->messages, QStringList{u"第 4 行规则格式错误 | 未知规则类型：XYZ\n该行内容：XYZ,a,b"_s});
    EXPECT_FALSE(rules->importField()->text().isEmpty()) << "the field keeps its text";
    EXPECT_TRUE(forTheCore().isEmpty());
    EXPECT_EQ(platform->applies, 0);

    importText(u"\n# only notes\n// and more\n"_s);
    EXPECT_FALSE(finish(rules->runImportRules()));
    EXPECT_EQ(platform->toasts, QStringList{u"没有可导入的规则"_s});
}

TEST_F(CustomRulesModelTest, LinesThatWouldNotSurviveAreRefused)
{
    startAndLoad();
    for (const QString& line : {u"DOMAIN,a.example,DIRECT,x"_s, u"DOMAIN,src,DIRECT"_s, u"MATCH,"_s}) {
        platform->messages.clear();
        EXPECT_FALSE(finish(rules->putRule(line))) << line.toStdString();
        EXPECT_EQ(platform->messages.size(), 1) << line.toStdString();
        EXPECT_FALSE(platform->messages.first().contains(u"RuleFormatError"_s)) << "the message alone";
    }
    EXPECT_EQ(platform->messages.first(), u"规则格式错误 | 最终规则需要选择策略"_s);
    EXPECT_TRUE(forTheCore().isEmpty());

    // A kind that needs content asks for it and stores nothing.
    EXPECT_FALSE(finish(rules->runAddQuickRule()));
    EXPECT_EQ(platform->toasts, QStringList{u"请先填写匹配内容"_s});
}

// A text beyond the bounds (a million short lines, one line of 100 MB) is
// refused whole with a dialog before anything is stored.
TEST_F(CustomRulesModelTest, AnImportBeyondItsBoundsIsRefusedWholeAndStoresNothing)
{
    startAndLoad();
    QString million;
    million.reserve(22'000'000);
    for (int i = 0; i < 1'000'000; ++i) {
        million += u"DOMAIN,a"_s;
        million += QString::number(i);
        million += u",DIRECT\n"_s;
    }
    // (The bound on the number of rules is tried with the parse itself.)
    const QString cases[] = {million, QString(100 * 1024 * 1024, u'a')};
    for (const QString& text : cases) {
        platform->messages.clear();
        importText(text);
        EXPECT_FALSE(finish(rules->runImportRules()));
        EXPECT_EQ(platform->messages,
                  QStringList{u"导入内容过多 | 一次最多导入 100000 条规则，文本最长 16777216 个字符"_s});
        EXPECT_EQ(rules->importField()->text().size(), text.size()) << "the field keeps its text";
        EXPECT_FALSE(rules->writing());
    }
    rules->setEnglish(true);
    platform->messages.clear();
    EXPECT_FALSE(finish(rules->runImportRules()));
    EXPECT_EQ(platform->messages, QStringList{u"Import Too Large | At most 100000 rules and 16777216 characters can "
                                              u"be imported at once"_s});
    EXPECT_TRUE(forTheCore().isEmpty());
    EXPECT_EQ(platform->applies, 0);
    EXPECT_TRUE(platform->toasts.isEmpty());

    // The import field keeping such a text out says the same.
    platform->messages.clear();
    rules->refuseImportText();
    EXPECT_EQ(platform->messages, QStringList{u"Import Too Large | At most 100000 rules and 16777216 characters can "
                                              u"be imported at once"_s});
}

// Each add stores what the field held at the press, by Enter or the button:
// keys typed while it waits for its turn or is written stay in the field,
// whole, for the next rule, and never join the rule before.
TEST_F(CustomRulesModelTest, KeysTypedWhileAnAddIsWrittenStartTheNextRule)
{
    startAndLoad();
    platform->holdAdds = true;
    rules->contentField()->setText(u"g0.example.com"_s);
    rules->addQuickRule();
    EXPECT_TRUE(rules->contentField()->text().isEmpty()) << "the rule leaves the field at the press";
    ASSERT_TRUE(waitUntil([&] { return platform->addWrites == 1; }));
    rules->contentField()->setText(u"g1.example.com"_s);
    rules->addQuickRule();
    rules->contentField()->setText(u"g2.exa"_s);
    platform->holdAdds = false;
    ASSERT_TRUE(waitUntil([&] { return forTheCore().size() == 2 && !rules->writing(); }));
    EXPECT_EQ(forTheCore(),
              (QStringList{u"DOMAIN-SUFFIX,g1.example.com,GLOBAL"_s, u"DOMAIN-SUFFIX,g0.example.com,GLOBAL"_s}));
    EXPECT_EQ(rules->contentField()->text(), u"g2.exa"_s) << "what was typed after stays whole";
    EXPECT_EQ(platform->toasts, (QStringList{u"规则已添加"_s, u"规则已添加"_s}));

    // A refused add gives its text back where nothing was typed since; where
    // something was, that stays and the rule not kept is named.
    raw(u"CREATE TRIGGER refuse_rules BEFORE INSERT ON rules BEGIN SELECT RAISE(ABORT, 'rule refused'); END"_s);
    platform->toasts.clear();
    platform->holdAdds = true;
    rules->contentField()->setText(u"r0.example"_s);
    rules->addQuickRule();
    rules->contentField()->setText(u"r1"_s);
    platform->holdAdds = false;
    ASSERT_TRUE(waitUntil([&] { return platform->toasts.size() == 2 && !rules->writing(); }));
    EXPECT_EQ(platform->toasts.last(), u"没有保存的规则：DOMAIN-SUFFIX,r0.example,GLOBAL"_s);
    EXPECT_EQ(rules->contentField()->text(), u"r1"_s);
}

// A rule's policy is one the configuration in hand resolves: a built-in one,
// or a group the core runs now. Without a configuration a group name is
// refused; the builder's own policies are always taken.
TEST_F(CustomRulesModelTest, APolicyIsOneTheCoreRunsNow)
{
    startAndLoad();
    Group autoGroup;
    autoGroup.name = u"Auto"_s;
    platform->cells().set(groupsProvider(), QList<Group>{autoGroup});
    ASSERT_TRUE(finish(rules->putRule(u"DOMAIN,a.example,Auto"_s)));
    importText(u"DOMAIN,b.example,Auto\nPROCESS-NAME,a,b.exe"_s);
    EXPECT_FALSE(finish(rules->runImportRules()));
    ASSERT_EQ(platform->messages.size(), 1);
    EXPECT_TRUE(platform->messages.first().startsWith(u"第 2 行规则格式错误 | 策略“b.exe”在当前配置里不存在"_s))
        << platform->messages.first().toStdString();
    importText(u"DOMAIN,b.example,Auto"_s);
    ASSERT_TRUE(finish(rules->runImportRules()));

    platform->cells().set(groupsProvider(), QList<Group>{});
    platform->messages.clear();
    EXPECT_FALSE(finish(rules->putRule(u"DOMAIN,c.example,Auto"_s)));
    ASSERT_EQ(platform->messages.size(), 1);
    EXPECT_TRUE(platform->messages.first().contains(u"现在没有已加载的配置"_s));
    rules->contentField()->setText(u"d.example"_s);
    rules->pickPolicy(u"REJECT"_s);
    ASSERT_TRUE(finish(rules->runAddQuickRule()));
    EXPECT_EQ(forTheCore(), (QStringList{u"DOMAIN-SUFFIX,d.example,REJECT"_s, u"DOMAIN,b.example,Auto"_s,
                                         u"DOMAIN,a.example,Auto"_s}));
}

TEST_F(CustomRulesModelTest, FailingWritesShowTheFailureAndTheStoredList)
{
    AppLogCapture log;
    startAndLoad();
    ASSERT_TRUE(finish(rules->putRule(u"DOMAIN,kept.example,DIRECT"_s)));
    raw(u"CREATE TRIGGER refuse_rules BEFORE INSERT ON rules BEGIN SELECT RAISE(ABORT, 'rule refused'); END"_s);
    raw(u"CREATE TRIGGER refuse_delete BEFORE DELETE ON rules BEGIN SELECT RAISE(ABORT, 'delete refused'); END"_s);
    platform->toasts.clear();

    rules->contentField()->setText(u"new.example"_s);
    EXPECT_FALSE(finish(rules->runAddQuickRule()));
    ASSERT_EQ(platform->toasts.size(), 1);
    EXPECT_EQ(platform->toasts.first(), u"规则没有保存：写入本地数据时出错，请稍后重试"_s);
    EXPECT_TRUE(AppLogCapture::holds(u"rule refused"_s)) << "the database's own text is logged";
    EXPECT_EQ(rules->contentField()->text(), u"new.example"_s) << "the field keeps its text";
    EXPECT_TRUE(waitUntil([&] { return shown() == QStringList{u"DOMAIN,kept.example,DIRECT"_s}; }));

    importText(u"DOMAIN,a.example,DIRECT\nDOMAIN,b.example,DIRECT"_s);
    EXPECT_FALSE(finish(rules->runImportRules()));
    EXPECT_EQ(platform->toasts.last(), u"规则没有导入：写入本地数据时出错，请稍后重试"_s);
    EXPECT_FALSE(rules->importField()->text().isEmpty());
    EXPECT_TRUE(waitUntil([&] { return shown() == QStringList{u"DOMAIN,kept.example,DIRECT"_s}; }));

    EXPECT_FALSE(finish(rules->runDeleteRule(rules->shownRules().first().id)));
    EXPECT_EQ(platform->toasts.last(), u"规则没有删除：写入本地数据时出错，请稍后重试"_s);
    EXPECT_TRUE(AppLogCapture::holds(u"delete refused"_s));
    EXPECT_TRUE(waitUntil([&] { return shown() == QStringList{u"DOMAIN,kept.example,DIRECT"_s}; }));
    EXPECT_EQ(forTheCore(), QStringList{u"DOMAIN,kept.example,DIRECT"_s});
    EXPECT_EQ(platform->applies, 1) << "only the stored change asked for an apply";
}

// A write the database refuses says what was not kept and why, in the
// interface's language, with no statement in it (the statement is logged);
// the list goes back to the stored rules and the field keeps its text. Each
// cause is made on the client's own connection, as the client meets it.
TEST_F(CustomRulesModelTest, ARefusedImportSaysWhyInPlainWords)
{
    // On the database's own connection, for the cases that change it.
    const auto onClient = [this](const QString& sql) {
        wait(db().run<void>([sql](SqlConnection& c) { c.execute(sql); }));
    };
    // Another program holding the write lock, and a client that does not
    // wait for it (the wait itself is SQLite's busy timeout).
    std::optional<SqlConnection> other;
    struct Case {
        const char* name;
        std::function<void()> refuse;
        std::function<void()> undo;
        bool english;
        QString toast;
    } cases[] = {
        {"disk full", [&] { onClient(u"PRAGMA max_page_count = 1"_s); },
         [&] { onClient(u"PRAGMA max_page_count = 1073741823"_s); }, false,
         u"规则没有导入：磁盘空间已满，请清理后重试"_s},
        {"locked by another program",
         [&] {
             onClient(u"PRAGMA busy_timeout = 0"_s);
             other.emplace(path());
             other->open();
             other->execute(u"BEGIN IMMEDIATE"_s);
         },
         [&] {
             other->execute(u"ROLLBACK"_s);
             other.reset();
             onClient(u"PRAGMA busy_timeout = 5000"_s);
         },
         false, u"规则没有导入：数据正被其他程序占用，请稍后重试"_s},
        {"read only", [&] { onClient(u"PRAGMA query_only = 1"_s); }, [&] { onClient(u"PRAGMA query_only = 0"_s); },
         true, u"The rules were not imported: the data file cannot be written. Check its permissions"_s},
    };
    AppLogCapture log;
    startAndLoad();
    ASSERT_TRUE(finish(rules->putRule(u"DOMAIN,kept.example,DIRECT"_s)));
    // More than the pages the file has left.
    QStringList lines;
    for (int i = 0; i < 64; ++i)
        lines.append(u"DOMAIN-KEYWORD,"_s + QString(200, u'a') + QString::number(i) + u",DIRECT"_s);
    const QString text = lines.join(u'\n');
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        rules->setEnglish(c.english);
        platform->toasts.clear();
        AppLogCapture::lines().clear();
        c.refuse();
        importText(text);
        EXPECT_FALSE(finish(rules->runImportRules()));
        c.undo();
        EXPECT_EQ(platform->toasts, QStringList{c.toast});
        // (A lock or a file that cannot be written refuses the transaction's
        // start, which takes the write lock; a full disk the insert.)
        EXPECT_TRUE(AppLogCapture::holds(u"while running: "_s)) << "the statement refused is in the log";
        EXPECT_EQ(rules->importField()->text(), text) << "the field keeps its text";
        EXPECT_TRUE(waitUntil([&] { return shown() == QStringList{u"DOMAIN,kept.example,DIRECT"_s}; }));
    }
    EXPECT_EQ(forTheCore(), QStringList{u"DOMAIN,kept.example,DIRECT"_s});
}

// Another program holding the write lock for a moment (a viewer saving,
// another tool's write) does not refuse a change: every way in waits for the
// lock, as SQLite waits for any statement, and stores the change once the
// lock is let go of, here 150 ms after the write began.
TEST_F(CustomRulesModelTest, AChangeWaitsForALockAnotherProgramLetsGoOfSoon)
{
    startAndLoad();
    ASSERT_TRUE(finish(rules->putRule(u"DOMAIN,kept.example,DIRECT"_s)));
    struct Way {
        const char* name;
        std::function<QCoro::Task<bool>()> change;
        QStringList expected;
    } ways[] = {
        {"the quick builder",
         [&] {
             rules->contentField()->setText(u"quick.example"_s);
             return rules->runAddQuickRule();
         },
         {u"DOMAIN-SUFFIX,quick.example,GLOBAL"_s, u"DOMAIN,kept.example,DIRECT"_s}},
        {"an import",
         [&] {
             importText(u"DOMAIN,a.example,DIRECT\nMATCH,DIRECT"_s);
             return rules->runImportRules();
         },
         {u"DOMAIN,a.example,DIRECT"_s, u"DOMAIN-SUFFIX,quick.example,GLOBAL"_s, u"DOMAIN,kept.example,DIRECT"_s,
          u"MATCH,DIRECT"_s}},
        {"a delete",
         [&] { return rules->runDeleteRule(rules->shownRules().first().id); },
         {u"DOMAIN-SUFFIX,quick.example,GLOBAL"_s, u"DOMAIN,kept.example,DIRECT"_s, u"MATCH,DIRECT"_s}},
    };
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        SqlConnection other(path());
        other.open();
        other.execute(u"BEGIN IMMEDIATE"_s);
        other.execute(u"CREATE TABLE IF NOT EXISTS other_programs_table (x INTEGER)"_s);
        bool armed = false;
        bool letGoOf = false;
        const QMetaObject::Connection letGo =
            QObject::connect(rules.get(), &CustomRulesModel::writingChanged, rules.get(), [&] {
                if (rules->writing() && !std::exchange(armed, true))
                    QTimer::singleShot(150, rules.get(), [&] {
                        other.execute(u"COMMIT"_s);
                        letGoOf = true;
                    });
            });
        platform->toasts.clear();
        EXPECT_TRUE(finish(way.change())) << platform->toasts.join(u" | "_s).toStdString();
        ASSERT_TRUE(waitUntil([&] { return letGoOf; }));
        QObject::disconnect(letGo);
        EXPECT_EQ(forTheCore(), way.expected);
        EXPECT_TRUE(waitUntil([&] { return shown() == way.expected; })) << shown().join(u" | "_s).toStdString();
    }
}

TEST_F(CustomRulesModelTest, DeletingReachesTheStoredList)
{
    startAndLoad();
    ASSERT_TRUE(finish(rules->putRule(u"DOMAIN,a.example,DIRECT"_s)));
    ASSERT_TRUE(finish(rules->putRule(u"DOMAIN,b.example,DIRECT"_s)));
    ASSERT_TRUE(waitUntil([&] {
        return shown() == QStringList{u"DOMAIN,b.example,DIRECT"_s, u"DOMAIN,a.example,DIRECT"_s};
    }));
    ASSERT_TRUE(finish(rules->runDeleteRule(rules->shownRules().first().id)));
    EXPECT_TRUE(waitUntil([&] { return shown() == QStringList{u"DOMAIN,a.example,DIRECT"_s}; }));
    EXPECT_EQ(forTheCore(), QStringList{u"DOMAIN,a.example,DIRECT"_s});
    EXPECT_EQ(platform->applies, 3);
}

TEST_F(CustomRulesModelTest, PicksOfTheQuickBuilder)
{
    rules->pickKind(u"GEOIP"_s);
    EXPECT_TRUE(rules->noResolve());
    rules->setNoResolve(false);
    rules->pickKind(u"GEOIP"_s);
    EXPECT_TRUE(rules->noResolve()) << "picking the same kind again resets the switch";
    rules->pickKind(u"DOMAIN"_s);
    EXPECT_FALSE(rules->noResolve());
    rules->pickPolicy(u"REJECT"_s);
    EXPECT_EQ(rules->selectedPolicy(), u"REJECT"_s);
    rules->pickPolicy(u"NOT-A-POLICY"_s);
    EXPECT_EQ(rules->selectedPolicy(), u"REJECT"_s);
    rules->pickKind(u"MATCH"_s);
    startAndLoad();
    ASSERT_TRUE(finish(rules->runAddQuickRule()));
    EXPECT_TRUE(waitUntil([&] { return shown() == QStringList{u"MATCH,REJECT"_s}; }));
}

// The list's rows follow a new stored list by what they show: a list that
// differs only in its order keys (the store keys an import after places the
// list never shows) changes no row, a changed rule is its row replaced, a
// rule stored first a row inserted at the top and a final rule stored below
// the others a row inserted there. The rows read the new list.
TEST(CustomRuleListModelTest, RowsChangeOnlyWhereWhatTheyShowChanges)
{
    const auto rule = [](qint64 id, const QString& target, const QString& order) {
        Rule made = Rule::parse(u"DOMAIN,host-%1.example,"_s.arg(id) + target, id);
        made.order = order;
        return made;
    };
    const QList<Rule> before{rule(1, u"DIRECT"_s, u"a3"_s), rule(2, u"DIRECT"_s, u"a4"_s),
                             rule(3, u"DIRECT"_s, u"a5"_s)};
    using Rows = QList<std::pair<int, int>>;
    struct Case {
        const char* name;
        QList<Rule> after;
        Rows removed;
        Rows inserted;
    };
    const Case cases[] = {
        {"keys alone",
         {rule(1, u"DIRECT"_s, u"Zx"_s), rule(2, u"DIRECT"_s, u"Zy"_s), rule(3, u"DIRECT"_s, u"Zz"_s)},
         {},
         {}},
        {"a rule's target",
         {rule(1, u"DIRECT"_s, u"a3"_s), rule(2, u"REJECT"_s, u"a4"_s), rule(3, u"DIRECT"_s, u"a5"_s)},
         {{1, 1}},
         {{1, 1}}},
        {"a rule stored first", QList<Rule>{rule(4, u"DIRECT"_s, u"a2"_s)} + before, {}, {{0, 0}}},
        {"a rule stored first and a final one last",
         QList<Rule>{rule(4, u"DIRECT"_s, u"a2"_s)} + before + QList<Rule>{Rule::parse(u"MATCH,DIRECT"_s, 5)},
         {},
         {{0, 0}, {4, 4}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CustomRuleListModel list;
        QAbstractItemModelTester tester(&list, QAbstractItemModelTester::FailureReportingMode::Fatal);
        list.setStored(before);
        Rows removed;
        Rows inserted;
        QObject::connect(&list, &QAbstractItemModel::rowsRemoved, [&](const QModelIndex&, int first, int last) {
            removed.append({first, last});
        });
        QObject::connect(&list, &QAbstractItemModel::rowsInserted, [&](const QModelIndex&, int first, int last) {
            inserted.append({first, last});
        });
        list.setStored(c.after);
        EXPECT_EQ(removed, c.removed);
        EXPECT_EQ(inserted, c.inserted);
        EXPECT_EQ(list.shown(), c.after);
    }
}

} // namespace
} // namespace tovra::testing
