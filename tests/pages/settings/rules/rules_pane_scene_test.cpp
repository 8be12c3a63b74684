// The rules pane as the settings page shows it, over a database: a large
// import is read on a worker and stored while the window keeps turning, and
// the longest time the window did not turn is printed; what is asked while
// an import is written waits for it.
#include "rules_pane_scene.h"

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
#include <QImage>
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

struct RulesPaneTest : RulesPaneScene {
    // A paste with the keys into the import field, as a user pastes.
    void pasteIntoImportField(const QString& text)
    {
        press(u"importField"_s);
        QGuiApplication::clipboard()->setText(text);
        QTest::keySequence(&window, QKeySequence::Paste);
    }
    // A paste with the keys into the field named so, of what `clipboard`
    // holds.
    void pasteInto(const QString& field, QMimeData* clipboard)
    {
        press(field);
        QGuiApplication::clipboard()->setMimeData(clipboard);
        QTest::keySequence(&window, QKeySequence::Paste);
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
            })) << platform->messages.join(u'/').toStdString()
                << platform->toasts.join(u'/').toStdString();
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

// A clipboard holding an image and no text.
QMimeData* imageData()
{
    auto* data = new QMimeData;
    QImage image(4, 4, QImage::Format_RGB32);
    image.fill(Qt::green);
    data->setImageData(image);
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
                     editor ? editor->mapToScene({}).y() : -1, pressed ? pressed->mapToScene({}).y() : -1};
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
    // The empty field's placeholder starts where typed text would: at the
    // field's padding inside its box, each time the field is made anew
    // (emptied, imported).
    const auto placeholderOff = [this]() -> std::optional<qreal> {
        QQuickItem* field = shown(u"importField"_s);
        if (!field)
            return std::nullopt;
        const QString wanted = field->property("placeholderText").toString();
        for (QQuickItem* child : field->childItems())
            if (child->isVisible() && child->property("text").toString() == wanted)
                return child->mapToScene({0, 0}).x() - field->property("leftPadding").toReal()
                       - shown(u"importFieldStage"_s)->mapToScene({0, 0}).x();
        return std::nullopt;
    };
    ASSERT_EQ(placeholderOff(), std::optional<qreal>(0));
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
    })) << "the last line is cut: "
        << preview->height() << " of " << preview->property("contentHeight").toReal();
    EXPECT_TRUE(textOf(u"importHeldCount"_s).startsWith(u"共 3000 行"_s)) << textOf(u"importHeldCount"_s).toStdString();
    EXPECT_EQ(textOf(u"importHeldLast"_s), QString()) << "the list ends with a line end";

    press(u"importRules"_s);
    ASSERT_TRUE(waitUntil([this] { return !platform->messages.isEmpty() && !rules->writing(); }));
    EXPECT_EQ(platform->messages.first(),
              u"第 2500 行规则格式错误 | 未知规则类型：NOPE\n该行内容：NOPE,host-2499.example.com,DIRECT"_s);
    EXPECT_EQ(rules->importField()->text(), bad);
    EXPECT_TRUE(shown(u"importHeld"_s));

    press(u"importClear"_s);
    ASSERT_TRUE(waitUntil([this] { return shown(u"importField"_s) && !shown(u"importHeld"_s); }));
    EXPECT_TRUE(rules->importField()->text().isEmpty());
    QTest::qWait(50);
    EXPECT_EQ(placeholderOff(), std::optional<qreal>(0)) << "emptied";

    const QString good = lines(3000);
    pasteIntoImportField(good);
    ASSERT_TRUE(waitUntil([this] { return shown(u"importHeld"_s); }));
    press(u"importRules"_s);
    ASSERT_TRUE(waitUntil([this] { return rules->count() == 3000 && !rules->writing(); }));
    EXPECT_EQ(platform->toasts, QStringList{u"已导入 3000 条规则"_s});
    EXPECT_TRUE(rules->importField()->text().isEmpty());
    ASSERT_TRUE(waitUntil([this] { return shown(u"importField"_s) && !shown(u"importHeld"_s); }));
    EXPECT_EQ(textOf(u"importField"_s), QString());
    QTest::qWait(50);
    EXPECT_EQ(placeholderOff(), std::optional<qreal>(0)) << "imported";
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
// invalid UTF-8 refused for the replacement character it reads as, what is
// beyond the bounds refused, a paste that brings nothing said so, a held list
// whose lines end in CR alone read line by line.
TEST_F(RulesPaneTest, APastedImportIsStoredAsWrittenOrRefusedWithItsReason)
{
    loadPane();
    const QString tooLarge = u"导入内容过多 | 一次最多导入 100000 条规则，文本最长 16777216 个字符"_s;
    const QString nothing =
        u"剪贴板里没有文本 | 没有从剪贴板取到文本（剪贴板是空的，或者传送没有完成），输入框没有改变。"_s;
    QString crOnly = lines(3000);
    crOnly.replace(u'\n', u'\r');
    QStringList crLines = lines(3000).split(u'\n');
    crLines.removeLast();
    // A line separator where the field ends a line, in a text it edits and in
    // one it holds.
    const QString separated = u"DOMAIN,a.com,DIRECT"_s + QChar(QChar::LineSeparator) + u"DOMAIN,b.com,DIRECT"_s;
    QString heldSeparated = lines(1200);
    heldSeparated.replace(u"DOMAIN-SUFFIX,host-9.example.com,DIRECT\n"_s,
                          u"DOMAIN-SUFFIX,host-9.example.com,DIRECT"_s + QChar(QChar::LineSeparator));
    QStringList heldLines = lines(1200).split(u'\n');
    heldLines.removeLast();
    const PasteCase cases[] = {
        {"a domain in another script",
         [] { return textData(u"DOMAIN-SUFFIX,例子.com,REJECT\n例子.com"_s); },
         {u"DOMAIN-SUFFIX,xn--fsqu00a.com,REJECT"_s, u"DOMAIN-SUFFIX,xn--fsqu00a.com,GLOBAL"_s},
         {},
         u"已导入 2 条规则"_s},
        {"invalid UTF-8",
         [] {
             return byteData(QByteArray("DOMAIN-SUFFIX,utf0.\xC3\x28"
                                        "example.com,DIRECT\n")
                                 .repeated(1200));
         },
         {},
         u"第 1 行规则格式错误 | 规则含有替换字符 U+FFFD：这里原来的字符无法读取，已经丢失\n"
         u"该行内容：DOMAIN-SUFFIX,utf0.<U+FFFD>(example.com,DIRECT"_s,
         {}},
        {"a content of 10 MiB",
         [] {
             return textData(u"DOMAIN,a.com,DIRECT\nDOMAIN-SUFFIX,"_s + QString(10 * 1024 * 1024, u'x') + u",DIRECT"_s);
         },
         {},
         u"第 2 行规则格式错误 | 域名过长：最多 253 个字符\n该行内容：DOMAIN-SUFFIX,"_s + QString(186, u'x') + u"…"_s,
         {}},
        {"a held list with CR line ends", [&] { return textData(crOnly); }, crLines, {}, u"已导入 3000 条规则"_s},
        {"a paste beyond the import's length",
         [] { return textData(QString(pages::settings::kMaxImportTextLength + 1, u'a')); },
         {},
         tooLarge,
         u"没有可导入的规则"_s},
        {"a paste whose transfer is lost", [] { return new LostTransfer; }, {}, nothing, u"没有可导入的规则"_s},
        {"an empty clipboard", [] { return textData({}); }, {}, nothing, u"没有可导入的规则"_s},
        {"a clipboard of an image only", [] { return imageData(); }, {}, nothing, u"没有可导入的规则"_s},
        {"a cleared clipboard", [] { return static_cast<QMimeData*>(nullptr); }, {}, nothing, u"没有可导入的规则"_s},
        {"a line separator in an edited text",
         [&] { return textData(separated); },
         {u"DOMAIN,a.com,DIRECT"_s, u"DOMAIN,b.com,DIRECT"_s},
         {},
         u"已导入 2 条规则"_s},
        {"a line separator in a held list",
         [&] { return textData(heldSeparated); },
         heldLines,
         {},
         u"已导入 1200 条规则"_s},
    };
    pasteAndTap(u"importField"_s, rules->importField(), u"importRules"_s, cases);
}

// The quick builder's field takes a pasted content whole or says why not: it
// never cuts one at its own limit, a domain in another script is stored as
// its ACE form, invalid UTF-8 is refused for the replacement character it
// reads as, and a paste that brings nothing says so.
TEST_F(RulesPaneTest, TheQuickBuildersFieldTakesAContentWholeOrSaysWhy)
{
    loadPane();
    press(u"quickMode"_s);
    ASSERT_TRUE(waitUntil([this] { return shown(u"contentField"_s) && !shown(u"importField"_s); }));
    const PasteCase cases[] = {
        {"a domain in another script",
         [] { return textData(u"例子.com"_s); },
         {u"DOMAIN-SUFFIX,xn--fsqu00a.com,GLOBAL"_s},
         {},
         u"规则已添加"_s},
        {"a content of 1 MiB",
         [] { return textData(QString(1024 * 1024, u'a') + u".com"_s); },
         {},
         u"匹配内容过长 | 匹配内容最多 4096 个字符，粘贴的内容没有放入输入框。"_s,
         u"请先填写匹配内容"_s},
        {"invalid UTF-8",
         [] { return byteData("exa\xC3mple.com"); },
         {},
         u"规则格式错误 | 规则含有替换字符 U+FFFD：这里原来的字符无法读取，已经丢失"_s,
         {}},
        {"no domain", [] { return textData(u".com"_s); }, {}, u"规则格式错误 | 域名格式错误：.com"_s, {}},
        {"a content with a comma",
         [] { return textData(u"a,b.exe"_s); },
         {},
         u"规则格式错误 | 匹配内容不能含有逗号：每行规则在逗号处分成类型、匹配内容和策略，内容里的逗号会把它拆开：a,b.exe"_s,
         {}},
        {"a clipboard of an image only",
         [] { return imageData(); },
         {},
         u"剪贴板里没有文本 | 没有从剪贴板取到文本（剪贴板是空的，或者传送没有完成），输入框没有改变。"_s,
         u"请先填写匹配内容"_s},
        {"a cleared clipboard",
         [] { return static_cast<QMimeData*>(nullptr); },
         {},
         u"剪贴板里没有文本 | 没有从剪贴板取到文本（剪贴板是空的，或者传送没有完成），输入框没有改变。"_s,
         u"请先填写匹配内容"_s},
        {"an empty clipboard",
         [] { return textData({}); },
         {},
         u"剪贴板里没有文本 | 没有从剪贴板取到文本（剪贴板是空的，或者传送没有完成），输入框没有改变。"_s,
         u"请先填写匹配内容"_s},
    };
    pasteAndTap(u"contentField"_s, rules->contentField(), u"addRule"_s, cases);
}

// Each line of an import is checked as written: a domain in another script
// (DOMAIN, DOMAIN-SUFFIX, a line without a comma) is stored in its ASCII
// form, made by IDNA from the domain as a whole; every other content, every
// policy and a keyword holding a character outside printable ASCII is
// refused, naming it, with the line quoted, and nothing of the import is
// stored; so is a character that cannot be seen, wherever it stands, and a
// kind whose content holds commas of its own, which no line gives whole.
TEST_F(RulesPaneTest, EachImportedLineIsStoredAsWrittenInAsciiOrRefusedWithItsReason)
{
    loadPane();
    const auto stored = [](const char* what, const QString& line, const QString& as) {
        return PasteCase{what, [line] { return textData(line); }, {as}, {}, u"已导入 1 条规则"_s};
    };
    // After a good line, which is not stored either.
    const auto refused = [](const char* what, const QString& line, const QString& reason, QString quoted = {}) {
        if (quoted.isEmpty())
            quoted = line;
        return PasteCase{what,
                         [line] { return textData(u"DOMAIN,ok.example,DIRECT\n"_s + line); },
                         {},
                         u"第 2 行规则格式错误 | "_s + reason + u"\n该行内容："_s + quoted,
                         {}};
    };
    const auto unseen = [](const QString& code) {
        return u"规则含有看不见的字符 "_s + code + u"（控制字符、零宽字符、方向标记或特殊空白）"_s;
    };
    QString held = lines(1200);
    held.replace(u"DOMAIN-SUFFIX,host-699.example.com,DIRECT"_s, u"PROCESS-NAME,微信.exe,DIRECT"_s);
    const PasteCase cases[] = {
        stored("a domain in another script, with ASCII after it", u"DOMAIN-SUFFIX,例子abc.com,DIRECT"_s,
               u"DOMAIN-SUFFIX,xn--abc-uc0e315c.com,DIRECT"_s),
        stored("a host name, its dots written as ideographic full stops", u"DOMAIN,www。例子。COM,direct"_s,
               u"DOMAIN,www.xn--fsqu00a.com,DIRECT"_s),
        stored("a line without a comma", u"例子.com"_s, u"DOMAIN-SUFFIX,xn--fsqu00a.com,GLOBAL"_s),
        refused("a process name", u"PROCESS-NAME,微信.exe,DIRECT"_s,
                u"进程名只能使用 ASCII 字符，不能含有“微”（U+5FAE）"_s),
        refused("a rule set", u"GEOSITE,geolocation-中国,DIRECT"_s,
                u"规则集名称只能使用 ASCII 字符，不能含有“中”（U+4E2D）"_s),
        refused("a process path", u"PROCESS-PATH,C:\\Program Files\\腾讯\\WeChat.exe,DIRECT"_s,
                u"匹配内容只能使用 ASCII 字符，不能含有“腾”（U+817E）"_s),
        refused("a character outside the basic plane", u"PROCESS-NAME,app\U0001F600.exe,DIRECT"_s,
                u"进程名只能使用 ASCII 字符，不能含有“\U0001F600”（U+1F600）"_s),
        refused("a control and a tab", u"PROCESS-NAME,a\u0001b\tc.exe,DIRECT"_s, unseen(u"U+0001"_s),
                u"PROCESS-NAME,a<U+0001>b<U+0009>c.exe,DIRECT"_s),
        refused("a zero-width space in a domain", u"DOMAIN,例\u200B子.com,DIRECT"_s, unseen(u"U+200B"_s),
                u"DOMAIN,例<U+200B>子.com,DIRECT"_s),
        refused("a direction mark before the type", u"\u202EDOMAIN,a.com,DIRECT"_s, unseen(u"U+202E"_s),
                u"<U+202E>DOMAIN,a.com,DIRECT"_s),
        refused("the replacement character", u"DOMAIN,a\uFFFD.com,DIRECT"_s,
                u"规则含有替换字符 U+FFFD：这里原来的字符无法读取，已经丢失"_s, u"DOMAIN,a<U+FFFD>.com,DIRECT"_s),
        // No configuration is at hand here: only the built-in policies.
        refused("a group name without a configuration", u"DOMAIN,a.com,香港节点01"_s,
                u"策略“香港节点01"
                u"”在当前配置里不存在，核心无法使用它。可以写的策略：PROXY（代理）、DIRECT（直连）、REJECT（拒绝）；"
                u"现在没有已加载的配置，策略组要在配置加载后才能写"_s),
        refused("a policy with a content's tail", u"PROCESS-NAME,a,b.exe"_s,
                u"策略“b.exe"
                u"”在当前配置里不存在，核心无法使用它。可以写的策略：PROXY（代理）、DIRECT（直连）、REJECT（拒绝）；"
                u"现在没有已加载的配置，策略组要在配置加载后才能写。"
                u"每行规则在逗号处拆开：匹配内容里的逗号会把内容拆开，逗号后面的部分被当成了策略"_s),
        refused("a type whose letter upper-cases to ASCII", u"\u0131p-c\u0131dr,1.1.1.1/32,direct"_s,
                u"未知规则类型：\u0131P-C\u0131DR"_s),
        refused("a keyword in another script", u"DOMAIN-KEYWORD,谷歌,DIRECT"_s,
                u"域名关键词只能使用 ASCII 字符，不能含有“谷”（U+8C37）："
                u"其他文字的域名按 ASCII 形式匹配，关键词对应不到它的一部分"_s),
        refused(
            "a line without a comma that is no domain", u"【广告拦截】"_s,
            u"“【广告拦截】”不是一条规则：没有逗号的一行按域名后缀读，而它不能是域名（域名不能含有“【”（U+3010））"_s),
        refused("a heading without a comma", u"国内直连"_s,
                u"“国内直连”不是一条规则：没有逗号的一行按域名后缀读，而一个没有点的词会成为整个顶级域名，"
                u"所有以它结尾的网站都会走代理。如果要的就是这个顶级域名，请写成 DOMAIN-SUFFIX,国内直连,策略"_s),
        stored("a top-level domain written as a rule", u"DOMAIN-SUFFIX,中国,DIRECT"_s,
               u"DOMAIN-SUFFIX,xn--fiqs8s,DIRECT"_s),
        stored("a joiner after a virama",
               u"DOMAIN-SUFFIX,\u0DC1\u0DCA\u200D\u0DBB\u0DD3.\u0DBD\u0D82\u0D9A\u0DCF,DIRECT"_s,
               u"DOMAIN-SUFFIX,xn--10cl1a0b660p.xn--fzc2c9e2c,DIRECT"_s),
        stored("a middle dot between two l", u"DOMAIN,l\u00B7l.cat,DIRECT"_s, u"DOMAIN,xn--ll-0ea.cat,DIRECT"_s),
        refused("a domain that mixes directions", u"DOMAIN,a\u05D0.com,DIRECT"_s,
                u"域名不符合从右到左文字的规则：含有希伯来文、阿拉伯文等从右到左文字的域名，每一段都要以字母开头，"
                u"同一段里不能把从右到左的字母和从左到右的字母混用：a\u05D0.com"_s),
        refused("a domain IDNA refuses", u"DOMAIN,例子..com,DIRECT"_s, u"域名没有有效的 ASCII 形式：例子..com"_s),
        refused("a domain too long in ASCII", u"DOMAIN,"_s + u"例子."_s.repeated(23) + u"com,DIRECT"_s,
                u"域名过长：最多 253 个字符"_s),
        refused("a logic rule", u"AND,((DOMAIN,a.com),(NETWORK,UDP)),REJECT"_s,
                u"编辑器不支持 AND 规则：它的内容本身含有逗号，而每行规则都在逗号处拆分"_s),
        refused("a sub-rule", u"SUB-RULE,(NETWORK,TCP),sub"_s,
                u"编辑器不支持 SUB-RULE 规则：它的内容本身含有逗号，而每行规则都在逗号处拆分"_s),
        refused("a repetition of a regular expression", u"DOMAIN-REGEX,^ad{1,3}\\.example$,REJECT"_s,
                u"编辑器不支持含有 {m,n} 的正则表达式：其中的逗号会把规则在这里拆开"_s),
        stored("a regular expression without one", u"DOMAIN-REGEX,^ad{2}\\.example$,REJECT"_s,
               u"DOMAIN-REGEX,^ad{2}\\.example$,REJECT"_s),
        {"a held list with a line in another script",
         [&] { return textData(held); },
         {},
         u"第 700 行规则格式错误 | 进程名只能使用 ASCII 字符，不能含有“微”（U+5FAE）\n"
         u"该行内容：PROCESS-NAME,微信.exe,DIRECT"_s,
         {}},
    };
    pasteAndTap(u"importField"_s, rules->importField(), u"importRules"_s, cases);
    // The last refusal's text is kept.
    EXPECT_EQ(rules->importField()->text(), held);
}

// An input method commits a word in pieces: each is kept as it comes, so
// the next keys go after the characters the user sees, in 高级 and in the
// quick builder, and the line is converted or refused only when it is added.
TEST_F(RulesPaneTest, AnInputMethodsPiecesStayAsTypedUntilTheRuleIsAdded)
{
    loadPane();
    const auto compose = [this](const QString& reading, const QString& word) {
        QQuickItem* focused = window.activeFocusItem();
        ASSERT_TRUE(focused);
        QInputMethodEvent composing(reading, {});
        QCoreApplication::sendEvent(focused, &composing);
        QInputMethodEvent commit;
        commit.setCommitString(word);
        QCoreApplication::sendEvent(focused, &commit);
    };
    press(u"importField"_s);
    compose(u"li"_s, u"例"_s);
    compose(u"zi"_s, u"子"_s);
    typeKeys(u"abc.com"_s);
    EXPECT_EQ(rules->importField()->text(), u"例子abc.com"_s);
    press(u"importRules"_s);
    ASSERT_TRUE(waitUntil([this] { return !rules->writing() && !platform->toasts.isEmpty(); }));
    EXPECT_EQ(shownLines(), QStringList{u"DOMAIN-SUFFIX,xn--abc-uc0e315c.com,GLOBAL"_s});

    press(u"quickMode"_s);
    ASSERT_TRUE(waitUntil([this] { return shown(u"contentField"_s) && !shown(u"importField"_s); }));
    press(u"contentField"_s);
    compose(u"li"_s, u"例"_s);
    compose(u"zi"_s, u"子"_s);
    typeKeys(u"xyz.org"_s);
    EXPECT_EQ(rules->contentField()->text(), u"例子xyz.org"_s);
    press(u"addRule"_s);
    ASSERT_TRUE(waitUntil([this] { return !rules->writing() && rules->count() == 2; }));
    EXPECT_TRUE(shownLines().contains(u"DOMAIN-SUFFIX,xn--xyz-uc0e315c.org,GLOBAL"_s));
    EXPECT_TRUE(rules->contentField()->text().isEmpty());

    rules->pickKind(u"PROCESS-NAME"_s);
    press(u"contentField"_s);
    compose(u"weixin"_s, u"微信"_s);
    typeKeys(u".exe"_s);
    EXPECT_EQ(textOf(u"inputField"_s), u"微信.exe"_s) << "the field shows what was typed";
    platform->messages.clear();
    press(u"addRule"_s);
    ASSERT_TRUE(waitUntil([this] { return !platform->messages.isEmpty(); }));
    EXPECT_EQ(platform->messages, QStringList{u"规则格式错误 | 进程名只能使用 ASCII 字符，不能含有“微”（U+5FAE）"_s});
    EXPECT_EQ(rules->count(), 2);
    EXPECT_EQ(rules->contentField()->text(), u"微信.exe"_s) << "the field keeps its text";
}

// Keys typed into a held list go at its end, where its last lines show them
// with the caret after them: line ends, letters, a key that erases, a paste;
// the import takes them. Erased below the size the field edits, a held list
// turns into the field, the caret at the end, typing on; 清空 leaves the keys
// in the emptied field.
TEST_F(RulesPaneTest, KeysTypedIntoAHeldListGoAtItsEnd)
{
    loadPane();
    const auto pasteOverAll = [this](const QString& text) {
        QTest::keySequence(&window, QKeySequence::SelectAll);
        QGuiApplication::clipboard()->setText(text);
        QTest::keySequence(&window, QKeySequence::Paste);
    };
    const auto fieldTakesKeys = [this] {
        return waitUntil([this] { return shown(u"importField"_s) && shown(u"importField"_s)->hasActiveFocus(); });
    };

    // As many line ends as make a list held: erasing the last one makes it
    // the field's.
    const QString thousand = lines(1000);
    pasteIntoImportField(thousand);
    ASSERT_TRUE(waitUntil([this] { return shown(u"importHeld"_s) && !shown(u"importField"_s); }));
    QTest::keyClick(&window, Qt::Key_Backspace);
    ASSERT_TRUE(fieldTakesKeys());
    typeKeys(u"X"_s);
    EXPECT_EQ(rules->importField()->text(), thousand.chopped(1) + u"X"_s);

    const QString list = lines(1200);
    pasteOverAll(list);
    ASSERT_TRUE(waitUntil([this] { return shown(u"importHeld"_s) && !shown(u"importField"_s); }));
    press(u"importClear"_s);
    ASSERT_TRUE(fieldTakesKeys()) << "清空 leaves the keys in the field";
    typeKeys(u"DOMAIN,d.com,DIRECT"_s);
    EXPECT_EQ(rules->importField()->text(), u"DOMAIN,d.com,DIRECT"_s);

    pasteOverAll(list);
    ASSERT_TRUE(waitUntil([this] { return shown(u"importHeld"_s) && !shown(u"importField"_s); }));
    QQuickItem* input = shown(u"importHeldInput"_s);
    ASSERT_TRUE(input);
    ASSERT_TRUE(waitUntil([&] { return input->hasActiveFocus(); })) << "the caret went with the paste";
    EXPECT_TRUE(input->property("cursorVisible").toBool());
    QTest::keyClick(&window, Qt::Key_Return);
    typeKeys(u"DOMAIN,a.com,DIRECT"_s);
    QTest::keyClick(&window, Qt::Key_Return);
    typeKeys(u"DOMAIN,b.com,DIRECTT"_s);
    QTest::keyClick(&window, Qt::Key_Backspace);
    QTest::keyClick(&window, Qt::Key_Return);
    QGuiApplication::clipboard()->setText(u"DOMAIN,c.com,DIRECT"_s);
    QTest::keySequence(&window, QKeySequence::Paste);
    EXPECT_EQ(rules->importField()->text(),
              list + u"\nDOMAIN,a.com,DIRECT\nDOMAIN,b.com,DIRECT\nDOMAIN,c.com,DIRECT"_s);
    EXPECT_TRUE(textOf(u"importHeldCount"_s).startsWith(u"共 1204 行"_s)) << textOf(u"importHeldCount"_s).toStdString();
    EXPECT_EQ(textOf(u"importHeldLast"_s), u"DOMAIN,c.com,DIRECT"_s);
    EXPECT_TRUE(input->hasActiveFocus());

    press(u"importRules"_s);
    ASSERT_TRUE(waitUntil([this] { return rules->count() == 1203 && !rules->writing(); }));
    const QStringList stored = shownLines();
    for (const QString& line : {u"DOMAIN,a.com,DIRECT"_s, u"DOMAIN,b.com,DIRECT"_s, u"DOMAIN,c.com,DIRECT"_s})
        EXPECT_TRUE(stored.contains(line)) << line.toStdString();
    EXPECT_EQ(platform->toasts, QStringList{u"已导入 1203 条规则"_s});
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
    EXPECT_TRUE(rules->contentField()->text().startsWith(u"quick.example"_s))
        << rules->contentField()->text().toStdString();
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
