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

#include <QClipboard>
#include <QElapsedTimer>
#include <QMimeData>
#include <QQmlContext>
#include <QQuickTextDocument>
#include <QTemporaryDir>
#include <QTextDocument>

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <span>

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
        }
        ASSERT_TRUE(waitUntil([&] {
            const qreal at = item->mapToItem(list, QPointF(0, 0)).y();
            return !list->property("moving").toBool() && at + item->height() / 2 >= 0
                   && at + item->height() / 2 <= list->height();
        })) << name.toStdString() << " out of view";
        click(item);
    }
    // A paste with the keys into the import field, as a user pastes.
    void pasteIntoImportField(const QString& text)
    {
        press(u"importField"_s);
        QGuiApplication::clipboard()->setText(text);
        QTest::keySequence(&window, QKeySequence::Paste);
    }
    void typeKeys(const QString& text)
    {
        for (const QChar c : text)
            QTest::keyClick(&window, c.toLatin1());
    }
    // A paste with the keys into the field named so, of what `clipboard`
    // holds.
    void pasteInto(const QString& field, QMimeData* clipboard)
    {
        press(field);
        QGuiApplication::clipboard()->setMimeData(clipboard);
        QTest::keySequence(&window, QKeySequence::Paste);
    }
    QStringList shownLines() const
    {
        QStringList lines;
        for (const Rule& rule : rules->shownRules())
            lines.append(rule.rawValue());
        return lines;
    }

    // A paste into a field and a tap on its button, and what they lead to:
    // the lines stored, the dialog (title | body) and the toast, each none
    // when empty.
    struct PasteCase {
        const char* what;
        std::function<QMimeData*()> clipboard;
        QStringList stored;
        QString message;
        QString toast;
    };
    // Runs the cases one after the other, each on the emptied field that
    // `controller` keeps.
    void pasteAndTap(const QString& field, pages::settings::RuleField* controller, const QString& button,
                     std::span<const PasteCase> cases)
    {
        QStringList expected = shownLines();
        for (const PasteCase& c : cases) {
            SCOPED_TRACE(c.what);
            platform->messages.clear();
            platform->toasts.clear();
            controller->setText({});
            ASSERT_TRUE(waitUntil([&] { return shown(field); }));
            pasteInto(field, c.clipboard());
            press(button);
            ASSERT_TRUE(waitUntil([&] {
                return !rules->writing() && platform->messages.size() == (c.message.isEmpty() ? 0 : 1)
                       && platform->toasts.size() == (c.toast.isEmpty() ? 0 : 1);
            })) << platform->messages.join(u'/').toStdString() << platform->toasts.join(u'/').toStdString();
            expected = c.stored + expected;
            EXPECT_EQ(shownLines(), expected);
            EXPECT_EQ(platform->messages, c.message.isEmpty() ? QStringList() : QStringList{c.message});
            EXPECT_EQ(platform->toasts, c.toast.isEmpty() ? QStringList() : QStringList{c.toast});
        }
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

QMimeData* textData(const QString& text)
{
    auto* data = new QMimeData;
    data->setText(text);
    return data;
}

// Bytes as a clipboard hands them over, valid UTF-8 or not.
QMimeData* byteData(const QByteArray& bytes)
{
    auto* data = new QMimeData;
    data->setData(u"text/plain"_s, bytes);
    return data;
}

// A clipboard that announces a text and hands over none, as one whose
// transfer of a huge text timed out.
class LostTransfer : public QMimeData {
public:
    QStringList formats() const override { return {u"text/plain"_s}; }

protected:
    QVariant retrieveData(const QString&, QMetaType) const override { return {}; }
};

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

// The pane stays at the editor when rules are added or imported: the new rows
// come in at the top of the list, right under it, and neither the editor nor
// the button under the pointer moves, with no rule stored, one, or more than
// the pane shows.
TEST_F(RulesPaneTest, ThePaneStaysAtTheEditorWhenRulesAreAdded)
{
    loadPane();
    QQuickItem* list = shown(u"ruleList"_s);
    ASSERT_TRUE(list);
    struct Place {
        qreal scrolled; // from the list's start (its origin moves as the header changes)
        qreal editor;
        qreal button;
        bool operator==(const Place&) const = default;
    };
    // Where things are once the window has laid out what changed.
    const auto placeOf = [&](const QString& button) {
        QCoreApplication::sendPostedEvents(); // what the view put off to the next turn of the loop
        window.grabWindow();
        QQuickItem* pressed = shown(button);
        QQuickItem* editor = shown(u"quickMode"_s);
        return Place{list->property("contentY").toReal() - list->property("originY").toReal(),
                     editor ? editor->mapToScene({}).y() : -1,
                     pressed ? pressed->mapToScene({}).y() : -1};
    };
    struct Step {
        const char* name;
        int storedBefore; // rules stored through the store before the step, past the pane
        bool import;
    };
    const Step steps[] = {
        {"an add to no rule", 0, false},
        {"an add to one rule", 0, false},
        {"an import of five lines onto two rules", 0, true},
        {"an add to more rules than the pane shows", 60, false},
        {"an import onto more rules than the pane shows", 0, true},
    };
    int made = 0;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        if (step.storedBefore > 0) {
            QList<Rule> many;
            for (int i = 0; i < step.storedBefore; ++i)
                many.append(pages::settings::parseRuleText(u"DOMAIN,stored-%1.example,DIRECT"_s.arg(i)));
            const int before = rules->count();
            QCoro::waitFor(db->rulesDao().putGlobalRules(many));
            ASSERT_TRUE(waitUntil([&] { return rules->count() == before + step.storedBefore; }));
        }
        rules->setAdvanced(step.import);
        const QString button = step.import ? u"importRules"_s : u"addRule"_s;
        ASSERT_TRUE(waitUntil([&] {
            return shown(button) && !shown(step.import ? u"contentField"_s : u"importField"_s);
        })) << "the other mode faded out";
        QString text;
        for (int i = 0; i < (step.import ? 5 : 1); ++i)
            text += u"DOMAIN,new-%1.example,DIRECT\n"_s.arg(made++);
        if (step.import)
            rules->importField()->setText(text);
        else
            rules->contentField()->setText(u"new-%1.example"_s.arg(made - 1));

        const Place before = placeOf(button);
        const qreal bottom = shown(button)->mapToItem(list, {0, shown(button)->height()}).y();
        ASSERT_LE(bottom, list->height()) << "the button is in view";
        const int count = rules->count();
        click(shown(button));
        ASSERT_TRUE(waitUntil([&] { return rules->count() == count + (step.import ? 5 : 1) && !rules->writing(); }));
        EXPECT_EQ(rules->shownRules().front().content,
                  step.import ? u"new-%1.example"_s.arg(made - 5) : u"new-%1.example"_s.arg(made - 1))
            << "the new rules stand at the top";
        const Place after = placeOf(button);
        EXPECT_EQ(after.scrolled, before.scrolled);
        EXPECT_EQ(after.editor, before.editor);
        EXPECT_EQ(after.button, before.button) << "the button moved from under the pointer";
    }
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
    platform->holdImports = true;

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
    ASSERT_TRUE(waitUntil([this] { return !shown(u"importField"_s); })) << "the importer faded out";
    press(u"contentField"_s);
    typeKeys(u"quick.example"_s);
    press(u"addRule"_s);
    ASSERT_TRUE(rules->writing()) << "all of it was asked while the import was written";
    ASSERT_TRUE(waitUntil([this] { return platform->importWrites == 1; }));
    platform->holdImports = false;

    EXPECT_TRUE(waitUntil([this] {
        return !rules->writing()
               && shownLines() == QStringList{u"DOMAIN-SUFFIX,quick.example,GLOBAL"_s, u"DOMAIN,a.example,DIRECT"_s};
    })) << shownLines().join(u" | "_s).toStdString();
    EXPECT_EQ(platform->toasts, (QStringList{u"已导入 1 条规则"_s, u"规则已添加"_s}));
    EXPECT_EQ(rules->importField()->text(), u"\nDOMAIN,typed.example,DIRECT"_s);
    EXPECT_TRUE(rules->contentField()->text().isEmpty());
}

// Taps on 导入规则 while the list they import is being written store it
// once: each tap would otherwise keep the text it was made with and store it
// again after the one before, past the import's bound. A delete asked after
// the taps runs after whatever they queued.
TEST_F(RulesPaneTest, APastedListTappedFiveTimesIsStoredOnce)
{
    QCoro::waitFor(db->rulesDao().putGlobalRules({pages::settings::parseRuleText(u"DOMAIN,old.example,DIRECT"_s)}));
    loadPane();
    ASSERT_TRUE(waitUntil([this] { return rules->count() == 1; }));
    platform->holdImports = true;
    const QString list = lines(3000);
    pasteIntoImportField(list);
    ASSERT_TRUE(waitUntil([&] { return rules->importField()->text() == list; }));

    for (int i = 0; i < 5; ++i)
        press(u"importRules"_s);
    press(u"ruleDeleteButton"_s);
    ASSERT_TRUE(waitUntil([this] { return platform->importWrites == 1; }));
    platform->holdImports = false;

    ASSERT_TRUE(waitUntil([this] {
        return !rules->writing() && !shownLines().contains(u"DOMAIN,old.example,DIRECT"_s);
    })) << "the delete asked after the taps was done";
    EXPECT_EQ(rules->count(), 3000);
    EXPECT_EQ(platform->importWrites, 1);
    EXPECT_EQ(platform->toasts, QStringList{u"已导入 3000 条规则"_s});
    EXPECT_TRUE(rules->importField()->text().isEmpty());
}

// A pasted list beyond what the field edits well goes to the backend without
// any text item taking it: the field shows its first lines and its count. An
// import works on the whole text: a bad line is counted over all of it and
// the text stays; the button beside the count empties the field; a good
// import empties it, and the field edits again.
TEST_F(RulesPaneTest, APastedListIsHeldAndShownByItsFirstLines)
{
    loadPane();
    QString bad = lines(3000);
    bad.replace(u"DOMAIN-SUFFIX,host-2499.example.com,DIRECT"_s, u"NOPE,host-2499.example.com,DIRECT"_s);
    QQuickItem* area = shown(u"importField"_s);
    ASSERT_TRUE(area);
    // The most characters the field's document ever took at once.
    auto* wrapper = area->property("textDocument").value<QQuickTextDocument*>();
    ASSERT_TRUE(wrapper && wrapper->textDocument());
    int mostTaken = 0;
    QObject watching;
    QObject::connect(wrapper->textDocument(), &QTextDocument::contentsChange, &watching,
                     [&](int, int, int added) { mostTaken = std::max(mostTaken, added); });
    pasteIntoImportField(bad);
    EXPECT_LT(mostTaken, 100) << "the field took the list";
    EXPECT_EQ(rules->importField()->text(), bad);
    ASSERT_TRUE(waitUntil([this] { return shown(u"importHeld"_s) && !shown(u"importField"_s); }));
    EXPECT_EQ(textOf(u"importPreview"_s), lines(8).chopped(1));
    // All eight lines whole above the count.
    QQuickItem* preview = shown(u"importPreview"_s);
    QQuickItem* footer = shown(u"importHeldFooter"_s);
    ASSERT_TRUE(preview && footer);
    EXPECT_EQ(preview->property("lineCount").toInt(), 8);
    // Once the field's box has taken the held view's height.
    EXPECT_TRUE(waitUntil([&] {
        const qreal lines = preview->property("contentHeight").toReal();
        return preview->height() >= lines && preview->y() + lines <= footer->y();
    })) << "the last line is cut: " << preview->height() << " of " << preview->property("contentHeight").toReal();
    EXPECT_TRUE(textOf(u"importHeldCount"_s).startsWith(u"共 3000 行"_s)) << textOf(u"importHeldCount"_s).toStdString();

    press(u"importRules"_s);
    ASSERT_TRUE(waitUntil([this] { return !platform->messages.isEmpty() && !rules->writing(); }));
    EXPECT_EQ(platform->messages.first(), u"第 2500 行规则格式错误 | 未知规则类型：NOPE"_s);
    EXPECT_EQ(rules->importField()->text(), bad);
    EXPECT_TRUE(shown(u"importHeld"_s));

    press(u"importClear"_s);
    ASSERT_TRUE(waitUntil([this] { return shown(u"importField"_s) && !shown(u"importHeld"_s); }));
    EXPECT_TRUE(rules->importField()->text().isEmpty());

    const QString good = lines(3000);
    pasteIntoImportField(good);
    ASSERT_TRUE(waitUntil([this] { return shown(u"importHeld"_s); }));
    press(u"importRules"_s);
    ASSERT_TRUE(waitUntil([this] { return rules->count() == 3000 && !rules->writing(); }));
    EXPECT_EQ(platform->toasts, QStringList{u"已导入 3000 条规则"_s});
    EXPECT_TRUE(rules->importField()->text().isEmpty());
    ASSERT_TRUE(waitUntil([this] { return shown(u"importField"_s) && !shown(u"importHeld"_s); }));
    EXPECT_EQ(textOf(u"importField"_s), QString());
}

// Lines typed after a pasted list stay in the field however many lines it
// then has: only a paste or a drop makes the field hold its text, and every
// key typed is imported.
TEST_F(RulesPaneTest, TypedLinesPastAThousandStayInTheField)
{
    loadPane();
    pasteIntoImportField(lines(999));
    ASSERT_TRUE(waitUntil([this] { return rules->importField()->text().size() == lines(999).size(); }));
    ASSERT_TRUE(shown(u"importField"_s)) << "999 lines are edited";
    QTest::keyClick(&window, Qt::Key_Return);
    typeKeys(u"DOMAIN,a.com,DIRECT"_s);
    QTest::keyClick(&window, Qt::Key_Return);
    typeKeys(u"DOMAIN,b.com,DIRECT"_s);
    EXPECT_TRUE(shown(u"importField"_s) && !shown(u"importHeld"_s)) << "the field is still edited";
    EXPECT_TRUE(rules->importField()->text().endsWith(u"\n\nDOMAIN,a.com,DIRECT\nDOMAIN,b.com,DIRECT"_s));

    press(u"importRules"_s);
    ASSERT_TRUE(waitUntil([this] { return rules->count() == 1001 && !rules->writing(); }));
    const QStringList stored = shownLines();
    EXPECT_TRUE(stored.contains(u"DOMAIN,a.com,DIRECT"_s));
    EXPECT_TRUE(stored.contains(u"DOMAIN,b.com,DIRECT"_s));
    EXPECT_EQ(platform->toasts, QStringList{u"已导入 1001 条规则"_s});
}

// What a paste into 高级 leaves is stored as it was written, or refused with
// the reason and nothing stored: a domain in another script as its ACE form,
// invalid UTF-8 and what is beyond the bounds refused, a held list whose
// lines end in CR alone read line by line.
TEST_F(RulesPaneTest, APastedImportIsStoredAsWrittenOrRefusedWithItsReason)
{
    loadPane();
    const QString tooLarge = u"导入内容过多 | 一次最多导入 100000 条规则，文本最长 16777216 个字符"_s;
    QString crOnly = lines(3000);
    crOnly.replace(u'\n', u'\r');
    QStringList crLines = lines(3000).split(u'\n');
    crLines.removeLast();
    const PasteCase cases[] = {
        {"a domain in another script", [] { return textData(u"DOMAIN-SUFFIX,例子.com,REJECT\n例子.com"_s); },
         {u"DOMAIN-SUFFIX,xn--fsqu00a.com,REJECT"_s, u"DOMAIN-SUFFIX,xn--fsqu00a.com,GLOBAL"_s}, {},
         u"已导入 2 条规则"_s},
        {"invalid UTF-8",
         [] { return byteData(QByteArray("DOMAIN-SUFFIX,utf0.\xC3\x28" "example.com,DIRECT\n").repeated(1200)); },
         {}, u"无法读取粘贴的内容 | 粘贴的内容不是有效的 UTF-8 文本，没有放入输入框。"_s, u"没有可导入的规则"_s},
        {"a content of 10 MiB",
         [] {
             return textData(u"DOMAIN,a.com,DIRECT\nDOMAIN-SUFFIX,"_s + QString(10 * 1024 * 1024, u'x')
                             + u",DIRECT"_s);
         },
         {}, u"第 2 行规则格式错误 | 域名过长：最多 253 个字符"_s, {}},
        {"a held list with CR line ends", [&] { return textData(crOnly); }, crLines, {}, u"已导入 3000 条规则"_s},
        {"a paste beyond the import's length",
         [] { return textData(QString(pages::settings::kMaxImportTextLength + 1, u'a')); }, {}, tooLarge,
         u"没有可导入的规则"_s},
        {"a paste whose transfer is lost", [] { return new LostTransfer; }, {}, tooLarge, u"没有可导入的规则"_s},
    };
    pasteAndTap(u"importField"_s, rules->importField(), u"importRules"_s, cases);
}

// The quick builder's field takes a pasted content whole or says why not: it
// never cuts one at its own limit, and a domain in another script is stored
// as its ACE form.
TEST_F(RulesPaneTest, TheQuickBuildersFieldTakesAContentWholeOrSaysWhy)
{
    loadPane();
    press(u"quickMode"_s);
    ASSERT_TRUE(waitUntil([this] { return shown(u"contentField"_s) && !shown(u"importField"_s); }));
    const PasteCase cases[] = {
        {"a domain in another script", [] { return textData(u"例子.com"_s); },
         {u"DOMAIN-SUFFIX,xn--fsqu00a.com,GLOBAL"_s}, {}, u"规则已添加"_s},
        {"a content of 1 MiB", [] { return textData(QString(1024 * 1024, u'a') + u".com"_s); }, {},
         u"匹配内容过长 | 匹配内容最多 4096 个字符，粘贴的内容没有放入输入框。"_s, u"请先填写匹配内容"_s},
        {"invalid UTF-8", [] { return byteData("exa\xC3mple.com"); }, {},
         u"无法读取粘贴的内容 | 粘贴的内容不是有效的 UTF-8 文本，没有放入输入框。"_s, u"请先填写匹配内容"_s},
        {"what is left is no domain", [] { return textData(u".com"_s); }, {},
         u"规则格式错误 | 域名格式错误：.com"_s, {}},
    };
    pasteAndTap(u"contentField"_s, rules->contentField(), u"addRule"_s, cases);
}

// While the importer fades out it still lies over the quick builder: it
// takes no keys and no clicks then, and who was typing in it types on in the
// builder's field.
TEST_F(RulesPaneTest, InputDuringTheCrossFadeGoesToTheViewComingIn)
{
    loadPane();
    press(u"importField"_s);
    typeKeys(u"a"_s);
    QQuickItem* area = shown(u"importField"_s);
    ASSERT_TRUE(area && area->hasActiveFocus());
    const QPoint onArea = area->mapToScene(QPointF(area->width() / 2, area->height() / 2)).toPoint();

    // No wait: the fade has just begun.
    click(shown(u"quickMode"_s));
    typeKeys(u"quick.example"_s);
    clickAt(onArea);
    typeKeys(u"x"_s);

    EXPECT_EQ(rules->importField()->text(), u"a"_s);
    EXPECT_TRUE(rules->contentField()->text().startsWith(u"quick.example"_s)) << rules->contentField()->text().toStdString();
    ASSERT_TRUE(waitUntil([this] { return !shown(u"importField"_s); }));
    EXPECT_EQ(rules->importField()->text(), u"a"_s);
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
