// The rules pane over a database, driven by keys, presses and the wheel as a
// user drives it: every key reaches the field it was meant for, the focus
// shows wherever the keys take it, and a held list is selected, replaced and
// shown line by line.
#include "rules_pane_scene.h"

#include "database/rules_dao.h"
#include "pages/tovra/settings/rules/custom_rules_model.h"
#include "pages/tovra/settings/rules/rule_text.h"
#include "support/wait_until.h"

#include <QClipboard>
#include <QInputMethodEvent>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

using namespace tovra;
using namespace tovra::test;
using namespace Qt::StringLiterals;

namespace {

QString ruleLines(int count, const QString& host = u"host"_s)
{
    QString text;
    for (int i = 0; i < count; ++i)
        text += u"DOMAIN-SUFFIX,%1-%2.example.com,DIRECT\n"_s.arg(host).arg(i);
    return text;
}

struct RulesPaneKeysTest : RulesPaneScene {
    void storeRules(int count)
    {
        QList<Rule> many;
        for (int i = 0; i < count; ++i)
            many.append(pages::settings::parseRuleText(u"DOMAIN,stored-%1.example,DIRECT"_s.arg(i)));
        QCoro::waitFor(db->rulesDao().putGlobalRules(many));
    }
    // Pastes into the emptied import field a text that makes it held.
    void holdList(const QString& text)
    {
        rules->importField()->setText({});
        ASSERT_TRUE(waitUntil([this] { return shown(u"importField"_s); }));
        press(u"importField"_s);
        QGuiApplication::clipboard()->setText(text);
        QTest::keySequence(&window, QKeySequence::Paste);
        ASSERT_TRUE(waitUntil([this] {
            QQuickItem* input = shown(u"importHeldInput"_s);
            return input && input->hasActiveFocus();
        })) << "the held list takes the keys";
    }
    QQuickItem* contentInput() const { return findItem(shown(u"contentField"_s), u"inputField"_s); }
};

// With thousands of rules stored, the content field keeps the keys after
// each add, by Enter or by 添加规则: the name typed next is the next rule.
TEST_F(RulesPaneKeysTest, TheContentFieldKeepsTheKeysAfterEachAdd)
{
    storeRules(4227);
    loadPane();
    ASSERT_TRUE(waitUntil([this] { return rules->count() == 4227; }));
    window.resize(1200, 880);
    root->setSize(QSizeF(1200, 880));
    rules->setAdvanced(false);
    ASSERT_TRUE(waitUntil([this] { return shown(u"contentField"_s) && !shown(u"importField"_s); }));
    press(u"contentField"_s);
    struct Add {
        const char* name;
        bool byButton;
    };
    const Add adds[] = {{"first.example", false},
                        {"second.example", false},
                        {"third.example", true},
                        {"fourth.example", false},
                        {"fifth.example", true}};
    int count = rules->count();
    for (const Add& add : adds) {
        SCOPED_TRACE(add.name);
        ASSERT_TRUE(contentInput()->hasActiveFocus());
        typeKeys(QString::fromLatin1(add.name));
        if (add.byButton)
            click(shown(u"addRule"_s));
        else
            QTest::keyClick(&window, Qt::Key_Return);
        ASSERT_TRUE(waitUntil([&] { return rules->count() == count + 1 && !rules->writing(); }));
        ++count;
        EXPECT_EQ(shownLines().front(), u"DOMAIN-SUFFIX,%1,GLOBAL"_s.arg(QString::fromLatin1(add.name)));
        ASSERT_TRUE(waitUntil([this] { return rules->contentField()->text().isEmpty(); }));
        // Whatever the list did with the new row is over by now.
        QCoreApplication::sendPostedEvents();
        window.grabWindow();
        EXPECT_TRUE(contentInput()->hasActiveFocus())
            << "the keys left the field for " << window.activeFocusItem()->metaObject()->className();
    }
}

// With thousands of rules stored and each write held back, names typed one
// after the other, each ended by Enter or 添加规则 while the one before is
// still written, are stored one rule each: the field gives up its text at
// the press and keeps what is typed after it, whole.
TEST_F(RulesPaneKeysTest, NamesTypedWhileTheRuleBeforeIsWrittenAreRulesOfTheirOwn)
{
    storeRules(4227);
    loadPane();
    ASSERT_TRUE(waitUntil([this] { return rules->count() == 4227; }));
    rules->setAdvanced(false);
    ASSERT_TRUE(waitUntil([this] { return shown(u"contentField"_s) && !shown(u"importField"_s); }));
    platform->holdAdds = true;
    press(u"contentField"_s);
    typeKeys(u"g0.example.com"_s);
    QTest::keyClick(&window, Qt::Key_Return);
    ASSERT_TRUE(waitUntil([this] { return platform->addWrites == 1; })) << "the first write is under way";
    EXPECT_EQ(textOf(u"inputField"_s), QString()) << "the field gave up the rule at the press";
    typeKeys(u"g1.example.com"_s);
    click(shown(u"addRule"_s));
    press(u"contentField"_s);
    typeKeys(u"g2.example.com"_s);
    QTest::keyClick(&window, Qt::Key_Return);
    typeKeys(u"g3.exa"_s);
    EXPECT_EQ(textOf(u"inputField"_s), u"g3.exa"_s);
    platform->holdAdds = false;
    ASSERT_TRUE(waitUntil([this] { return rules->count() == 4230 && !rules->writing(); }));
    EXPECT_EQ(shownLines().mid(0, 3),
              (QStringList{u"DOMAIN-SUFFIX,g2.example.com,GLOBAL"_s, u"DOMAIN-SUFFIX,g1.example.com,GLOBAL"_s,
                           u"DOMAIN-SUFFIX,g0.example.com,GLOBAL"_s}));
    EXPECT_EQ(rules->contentField()->text(), u"g3.exa"_s);
    EXPECT_EQ(textOf(u"inputField"_s), u"g3.exa"_s);
}

// Select all takes the whole of a held list for copy and cut: Ctrl+C puts
// it on the clipboard and leaves it; Ctrl+X puts it there and empties the
// field. Without select all they take nothing.
TEST_F(RulesPaneKeysTest, SelectAllInAHeldListCopiesAndCutsItWhole)
{
    loadPane();
    const QString held = ruleLines(1200);
    holdList(held);
    QGuiApplication::clipboard()->setText(u"before"_s);
    QTest::keySequence(&window, QKeySequence::Copy);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), u"before"_s) << "nothing selected, nothing copied";
    QTest::keySequence(&window, QKeySequence::SelectAll);
    QTest::keySequence(&window, QKeySequence::Copy);
    EXPECT_TRUE(QGuiApplication::clipboard()->text() == held) << "copy takes the whole list";
    EXPECT_TRUE(rules->importField()->text() == held) << "and leaves it";
    QGuiApplication::clipboard()->setText(u"before"_s);
    QTest::keySequence(&window, QKeySequence::Cut);
    EXPECT_TRUE(QGuiApplication::clipboard()->text() == held) << "cut takes the whole list";
    EXPECT_TRUE(rules->importField()->text().isEmpty()) << "and empties the field";
}

// Select all takes the whole of a held list: what comes next, a paste, a
// typed key, Enter, Backspace or Delete, takes its place; a key that moves the
// caret ends the selection and typing goes on at the end.
TEST_F(RulesPaneKeysTest, SelectAllInAHeldListIsReplacedByWhatComesNext)
{
    loadPane();
    const QString held = ruleLines(1200);
    const QString pasted = ruleLines(1300, u"other"_s);
    struct Case {
        const char* what;
        std::function<void()> next;
        QString left;
    };
    const Case cases[] = {
        {"a paste",
         [&] {
             QGuiApplication::clipboard()->setText(pasted);
             QTest::keySequence(&window, QKeySequence::Paste);
         },
         pasted},
        {"a typed key", [&] { typeKeys(u"D"_s); }, u"D"_s},
        {"Enter", [&] { QTest::keyClick(&window, Qt::Key_Return); }, u"\n"_s},
        {"Backspace", [&] { QTest::keyClick(&window, Qt::Key_Backspace); }, {}},
        {"Delete", [&] { QTest::keyClick(&window, Qt::Key_Delete); }, {}},
        {"a move of the caret, then a key",
         [&] {
             QTest::keyClick(&window, Qt::Key_Right);
             typeKeys(u"D"_s);
         },
         held + u"D"_s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        holdList(held);
        QTest::keySequence(&window, QKeySequence::SelectAll);
        QQuickItem* selection = shown(u"importHeldSelection"_s);
        ASSERT_TRUE(selection);
        EXPECT_TRUE(selection->isVisible()) << "the whole text shows selected";
        c.next();
        EXPECT_EQ(rules->importField()->text().size(), c.left.size());
        EXPECT_TRUE(rules->importField()->text() == c.left);
    }
}

// An input method's composition in a held list is left alone: what it
// commits before the composition ends waits in the input, before the
// composition, and is not taken out from under it (emptying the input while
// it composes resets the input method, which drops the composition); once
// the composition ends, the committed pieces go to the list's end, in order.
TEST_F(RulesPaneKeysTest, AHeldListLeavesAnInputMethodsCompositionAlone)
{
    loadPane();
    const QString held = ruleLines(1200);
    holdList(held);
    QQuickItem* input = window.activeFocusItem();
    ASSERT_TRUE(input);
    QInputMethodEvent first(u"zi"_s, {});
    first.setCommitString(u"例"_s);
    QCoreApplication::sendEvent(input, &first);
    EXPECT_EQ(input->property("preeditText").toString(), u"zi"_s);
    EXPECT_EQ(input->property("text").toString(), u"例"_s) << "the input was emptied under the composition";
    QInputMethodEvent rest;
    rest.setCommitString(u"子"_s);
    QCoreApplication::sendEvent(input, &rest);
    EXPECT_TRUE(rules->importField()->text() == held + u"例子"_s);
    EXPECT_EQ(input->property("text").toString(), QString());
    EXPECT_EQ(input->property("preeditText").toString(), QString());
}

// Tab takes the keys from control to control through the pane, the held
// list's buttons, the rows' actions and the top bar, and wherever they land
// a ring shows it; a press shows none.
TEST_F(RulesPaneKeysTest, KeyboardFocusShowsWhereverItLands)
{
    storeRules(2);
    loadPane();
    ASSERT_TRUE(waitUntil([this] { return rules->count() == 2; }));
    // The window's ring, around the item with the keys or the control it
    // belongs to.
    const auto ringShown = [this](QQuickItem* focused) {
        QQuickItem* ringed = ringedItem(window);
        return ringed && (ringed == focused || ringed->isAncestorOf(focused));
    };
    press(u"importField"_s);
    QQuickItem* area = shown(u"importField"_s);
    ASSERT_TRUE(area && area->hasActiveFocus());
    EXPECT_FALSE(ringShown(area)) << "a press shows no ring";

    holdList(ruleLines(1200));
    // The importer has faded in: what is still fading takes no keys.
    ASSERT_TRUE(waitUntil([this] {
        QQuickItem* clear = shown(u"importClear"_s);
        return clear && pages::brand::KeyFocus::seen(clear);
    }));
    QStringList visited;
    for (int step = 0; step < 14; ++step) {
        QTest::keyClick(&window, Qt::Key_Tab);
        QQuickItem* focused = nullptr;
        const bool ring = waitUntil([&] {
            focused = window.activeFocusItem();
            return focused && ringShown(focused);
        });
        ASSERT_TRUE(focused);
        const QString name = focused->objectName().isEmpty() ? QString::fromLatin1(focused->metaObject()->className())
                                                             : focused->objectName();
        visited += name;
        EXPECT_TRUE(ring) << "no ring shows the keys at step " << step << ": " << name.toStdString();
    }
    EXPECT_TRUE(visited.contains(u"importClear"_s)) << visited.join(u", "_s).toStdString();
    EXPECT_TRUE(visited.contains(u"rulesAddTop"_s)) << visited.join(u", "_s).toStdString();
    EXPECT_TRUE(visited.contains(u"quickMode"_s)) << visited.join(u", "_s).toStdString();
}

// With thousands of rules, after the list was scrolled far down and back
// (its rows kept aside for reuse), Tab goes from row to row on screen: never
// to a row kept aside, and the list follows the keys down.
TEST_F(RulesPaneKeysTest, TabThroughThousandsOfRulesStaysOnRowsInViewAndTheListFollows)
{
    storeRules(2000);
    loadPane();
    ASSERT_TRUE(waitUntil([this] { return rules->count() == 2000; }));
    rules->setAdvanced(false);
    QQuickItem* list = shown(u"ruleList"_s);
    ASSERT_TRUE(list);
    for (const qreal y : {20000.0, 40000.0, 0.0}) {
        list->setProperty("contentY", y);
        ASSERT_TRUE(waitUntil([&] { return !list->property("moving").toBool(); }));
        QTest::qWait(0);
    }
    press(u"quickMode"_s);
    QStringList rowsSeen;
    for (int step = 0; step < 60; ++step) {
        QTest::keyClick(&window, Qt::Key_Tab);
        QQuickItem* ringed = nullptr;
        ASSERT_TRUE(waitUntil([&] { return (ringed = ringedItem(window)) != nullptr; })) << "step " << step;
        EXPECT_TRUE(waitUntil([&] { return inView(ringed); })) << itemName(ringed).toStdString() << " step " << step;
        // The row the stop lies in: the rule it shows.
        for (QQuickItem* up = ringed; up; up = up->parentItem()) {
            const QVariant rule = up->property("rule");
            if (rule.isValid() && up->parentItem() && up->parentItem()->parentItem() == list) {
                rowsSeen += findItem(up, u"ruleMatch"_s)->property("text").toString();
                break;
            }
        }
    }
    // Row after row from the top, each once per stop of it, no row far down
    // taken on the way and none skipped.
    rowsSeen.removeDuplicates();
    ASSERT_GE(rowsSeen.size(), 20) << rowsSeen.join(u", "_s).toStdString();
    for (int i = 0; i < rowsSeen.size(); ++i)
        EXPECT_EQ(rowsSeen[i], u"stored-%1.example"_s.arg(i)) << rowsSeen.join(u", "_s).toStdString();
    EXPECT_GT(list->property("contentY").toReal(), 0) << "the list did not follow the keys: "
                                                      << rowsSeen.join(u", "_s).toStdString();
}

// The rings of 快速 and 高级 show whole, over the list's clip, and a click on
// 高级 takes the ring off 快速.
TEST_F(RulesPaneKeysTest, TheModeButtonsRingsShowWholeAndAClickTakesThemAway)
{
    storeRules(300);
    loadPane();
    ASSERT_TRUE(waitUntil([this] { return rules->count() == 300; }));
    QQuickItem* quick = shown(u"quickMode"_s);
    ASSERT_TRUE(quick);
    quick->forceActiveFocus(Qt::MouseFocusReason);
    EXPECT_EQ(ringedItem(window), nullptr);
    QTest::keyClick(&window, Qt::Key_Tab);
    QQuickItem* ringed = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (ringed = ringedItem(window)) != nullptr; }));
    EXPECT_EQ(itemName(ringed), u"advancedMode"_s);
    QTest::keyClick(&window, Qt::Key_Backtab);
    ASSERT_TRUE(waitUntil([&] { return itemName(ringedItem(window)) == u"quickMode"_s; }));
    click(shown(u"advancedMode"_s));
    EXPECT_TRUE(waitUntil([this] { return rules->advanced(); }));
    EXPECT_EQ(ringedItem(window), nullptr);
}

// A held text of long lines shows each of its lines once: its first lines
// and its last lines, without the gap mark, up to as many as both show;
// beyond that the mark stands for the lines left out.
TEST_F(RulesPaneKeysTest, AHeldTextShowsEachLineOnce)
{
    loadPane();
    const auto heldShown = [this] {
        QStringList seen;
        QQuickItem* preview = shown(u"importPreview"_s);
        if (preview && preview->isVisible())
            seen += preview->property("text").toString().split(u'\n');
        QList<QQuickItem*> tail = findItems(shown(u"importHeld"_s), u"importTailLine"_s);
        std::sort(tail.begin(), tail.end(), [](QQuickItem* a, QQuickItem* b) { return a->y() < b->y(); });
        for (QQuickItem* line : tail)
            seen += line->property("text").toString();
        seen += textOf(u"importHeldLast"_s);
        return seen;
    };
    for (const int count : {1, 2, 5, 11, 12}) {
        SCOPED_TRACE(count);
        QStringList written;
        for (int i = 0; i < count; ++i)
            written += QString(70'000, QChar(u'a' + i));
        holdList(written.join(u'\n'));
        ASSERT_TRUE(textOf(u"importHeldCount"_s).startsWith(u"共 %1 行"_s.arg(count)));
        // Each line shows by its start (first lines) or its end (last lines).
        QString marks;
        for (const QString& line : heldShown())
            marks += line.startsWith(u'…') ? line.back() : line.front();
        QString expected;
        for (int i = 0; i < std::min(count, 11); ++i)
            expected += QChar(u'a' + (count > 11 && i >= 8 ? i + 1 : i));
        EXPECT_EQ(marks, expected);
        QQuickItem* gap = shown(u"importHeldGap"_s);
        EXPECT_EQ(gap && gap->isVisible(), count > 11);
    }
}

// The wheel over the import field, with nothing in it to scroll, scrolls the
// pane.
TEST_F(RulesPaneKeysTest, TheWheelOverAnImportFieldWithNothingToScrollScrollsThePane)
{
    storeRules(60);
    loadPane();
    ASSERT_TRUE(waitUntil([this] { return rules->count() == 60; }));
    QQuickItem* list = shown(u"ruleList"_s);
    QQuickItem* area = shown(u"importField"_s);
    ASSERT_TRUE(list && area);
    const qreal before = list->property("contentY").toReal();
    const QPointF over = area->mapToScene(QPointF(area->width() / 2, area->height() / 2));
    QWheelEvent wheel(over, window.mapToGlobal(over), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(&window, &wheel);
    EXPECT_TRUE(waitUntil([&] { return list->property("contentY").toReal() > before; }))
        << "the pane stayed at " << before;
}

// The notice of when changes take effect carries its information icon in
// its amber, before its text.
TEST_F(RulesPaneKeysTest, TheNoticeCarriesItsInformationIcon)
{
    loadPane();
    QQuickItem* box = shown(u"rulesNotice"_s);
    QQuickItem* icon = shown(u"rulesNoticeIcon"_s);
    QQuickItem* text = shown(u"rulesNoticeText"_s);
    ASSERT_TRUE(box && icon && text);
    EXPECT_TRUE(icon->isVisible());
    EXPECT_EQ(icon->property("text").toString(), u"info"_s);
    EXPECT_EQ(icon->property("font").value<QFont>().family(), u"Material Icons"_s);
    EXPECT_EQ(icon->property("color").value<QColor>(), text->property("color").value<QColor>());
    const QRectF iconAt = icon->mapRectToItem(box, QRectF(0, 0, icon->width(), icon->height()));
    const QRectF textAt = text->mapRectToItem(box, QRectF(0, 0, text->width(), text->height()));
    EXPECT_TRUE(QRectF(0, 0, box->width(), box->height()).contains(iconAt));
    EXPECT_LE(iconAt.right(), textAt.left()) << "the icon stands before the text";
}

} // namespace
