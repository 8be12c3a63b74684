// The rule editor's controls: the mode header, the quick builder with its
// pickers and options dialog, the content and import fields, the no-resolve
// switch. They hold no state: what they show comes in, what the user does
// goes out as signals.
#include "pages/common/key_focus_ring.h"
#include "rules_scene.h"
#include "support/wait_until.h"

#include <QClipboard>
#include <QFont>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QQuickTextDocument>
#include <QSignalSpy>
#include <QTextDocument>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>

using namespace tovra;
using namespace tovra::test;
using namespace Qt::StringLiterals;

namespace {

struct RuleEditorTest : RulesScene {
    // Each character as a key press carrying it, as a keyboard or an input
    // method hands it over.
    void type(const QString& text)
    {
        for (const QChar c : text) {
            QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
            QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
            QGuiApplication::sendEvent(&window, &press);
            QGuiApplication::sendEvent(&window, &release);
        }
    }
    void paste(const QString& clip)
    {
        QGuiApplication::clipboard()->setText(clip);
        QTest::keySequence(&window, QKeySequence::Paste);
    }

    // The quick builder in a column of the given width, with the builder's
    // tables and the kind and policy the test sets.
    QQuickItem* loadBuilder(int width)
    {
        loadRules(uR"(Item {
            property alias builder: builder
            QtObject { id: content; objectName: "controller"; property string text }
            QuickRuleBuilder {
                id: builder
                objectName: "builder"
                width: %1
                kinds: RuleViews.kinds
                policies: RuleViews.policies
                selectedKind: RuleViews.kinds[0]
                selectedPolicy: "GLOBAL"
                noResolve: true
                contentController: content
            }
        })"_s.arg(width));
        return shown(u"builder"_s);
    }
    void selectKind(QQuickItem* builder, int index)
    {
        QJSValue kinds = engine.toScriptValue(builder->property("kinds"));
        builder->setProperty("selectedKind", kinds.property(quint32(index)).toVariant());
    }
    QString shownIn(const QString& picker) const
    {
        return findItem(shown(picker), u"dropdownShown"_s)->property("text").toString();
    }
    QObject* controller() const { return root->findChild<QObject*>(u"controller"_s); }
    // The importer over a controller holding "# mine\n".
    QQuickItem* loadImporter()
    {
        loadRules(uR"(Item {
            QtObject { id: lines; objectName: "controller"; property string text: "# mine\n" }
            AdvancedRuleImporter { objectName: "importer"; width: 600; controller: lines }
        })"_s);
        return shown(u"importer"_s);
    }

    // Opens the picker with a tap; the options dialog once it is open.
    QObject* openPicker(const QString& picker)
    {
        click(shown(picker));
        const QList<QObject*> popups = popupsOf(shown(picker));
        if (popups.size() != 1 || !waitOpened(popups.first()))
            return nullptr;
        return popups.first();
    }
    QList<QQuickItem*> optionRows() const { return findItems(window.contentItem(), u"optionRow"_s); }
    // Which rows show the check mark.
    QList<int> markedRows() const
    {
        QList<int> marked;
        const QList<QQuickItem*> rows = optionRows();
        for (int i = 0; i < rows.size(); ++i) {
            if (rows[i]->property("selected").toBool())
                marked.append(i);
        }
        return marked;
    }
};

TEST_F(RuleEditorTest, HeaderMarksTheModeAndReportsEveryTap)
{
    loadRules(uR"(Item {
        RuleEditorHeader { objectName: "header"; width: 600 }
    })"_s);
    QQuickItem* header = shown(u"header"_s);
    QSignalSpy modes(header, SIGNAL(modeSelected(bool)));
    EXPECT_EQ(textOf(u"editorTitle"_s), u"规则编辑"_s);
    EXPECT_TRUE(shown(u"quickMode"_s)->property("selected").toBool());
    EXPECT_FALSE(shown(u"advancedMode"_s)->property("selected").toBool());

    click(shown(u"advancedMode"_s));
    click(shown(u"quickMode"_s));
    ASSERT_EQ(modes.size(), 2);
    EXPECT_TRUE(modes[0][0].toBool());
    EXPECT_FALSE(modes[1][0].toBool()) << "the current mode reports too";
    EXPECT_TRUE(shown(u"quickMode"_s)->property("selected").toBool()) << "the owner decides the mode";

    header->setProperty("advanced", true);
    EXPECT_FALSE(shown(u"quickMode"_s)->property("selected").toBool());
    EXPECT_TRUE(shown(u"advancedMode"_s)->property("selected").toBool());
    setLocale(u"zh"_s, u"TW"_s);
    EXPECT_EQ(findItem(shown(u"advancedMode"_s), u"modeLabel"_s)->property("text").toString(), u"進階"_s);
    EXPECT_EQ(textOf(u"editorTitle"_s), u"規則編輯"_s);
}

TEST_F(RuleEditorTest, PickersShowKindAndPolicyInTheLocaleAndSitSideBySideWhenWide)
{
    QQuickItem* builder = loadBuilder(640);
    ASSERT_TRUE(builder);
    EXPECT_EQ(shownIn(u"kindPicker"_s), u"域名后缀  DOMAIN-SUFFIX"_s);
    EXPECT_EQ(shownIn(u"policyPicker"_s), u"代理  走当前节点策略"_s);
    EXPECT_EQ(textOf(u"hintTitle"_s), u"域名后缀"_s);
    EXPECT_EQ(textOf(u"hintBody"_s), u"匹配主域名和全部子域名"_s);
    setLocale(u"en"_s, u"GB"_s);
    EXPECT_EQ(shownIn(u"kindPicker"_s), u"Domain Suffix  DOMAIN-SUFFIX"_s);
    EXPECT_EQ(shownIn(u"policyPicker"_s), u"Proxy  Use current node strategy"_s);
    EXPECT_EQ(findItem(shown(u"kindPicker"_s), u"dropdownLabel"_s)->property("text").toString(), u"Rule Type"_s);

    QQuickItem* kind = shown(u"kindPicker"_s);
    QQuickItem* policy = shown(u"policyPicker"_s);
    EXPECT_EQ(kind->y(), policy->y());
    EXPECT_NEAR(kind->width(), (640 - 12) * 3.0 / 5, 0.5);
    EXPECT_NEAR(policy->x() + policy->width(), 640, 0.5);

    builder->setWidth(619);
    EXPECT_EQ(kind->width(), 619);
    EXPECT_EQ(policy->width(), 619);
    EXPECT_GT(policy->y(), kind->y() + kind->height() - 1) << "the policy below the kind";
}

TEST_F(RuleEditorTest, TheKindDecidesBetweenContentFieldFinalCardAndNoResolve)
{
    QQuickItem* builder = loadBuilder(600);
    ASSERT_TRUE(builder);
    struct Case {
        int kind;
        bool content, finalCard, noResolve;
    };
    const Case cases[] = {
        {0, true, false, false}, // DOMAIN-SUFFIX
        {5, true, false, true},  // GEOIP
        {3, true, false, true},  // IP-CIDR
        {6, true, false, false}, // GEOSITE
        {8, false, true, false}, // MATCH
    };
    for (const Case& c : cases) {
        selectKind(builder, c.kind);
        EXPECT_EQ(shown(u"contentField"_s)->isVisible(), c.content) << c.kind;
        EXPECT_EQ(shown(u"finalCard"_s)->isVisible(), c.finalCard) << c.kind;
        EXPECT_EQ(shown(u"noResolveOption"_s)->isVisible(), c.noResolve) << c.kind;
    }
    builder->setProperty("selectedPolicy", u"REJECT"_s);
    EXPECT_EQ(textOf(u"finalText"_s), u"最终规则不需要填写匹配内容，未命中的流量将使用“拒绝”。"_s);
    setLocale(u"en"_s, QString());
    EXPECT_EQ(textOf(u"finalText"_s),
              u"Final rule does not need match content. Unmatched traffic will use \"Reject\"."_s);

    selectKind(builder, 5);
    EXPECT_EQ(shown(u"contentField"_s)->property("hint").toString(), u"CN"_s) << "the example, as written";
    EXPECT_EQ(shown(u"contentField"_s)->property("label").toString(), u"Match Content"_s);
}

TEST_F(RuleEditorTest, PickingReportsEveryChoiceAndCancellingNothing)
{
    QQuickItem* builder = loadBuilder(640);
    ASSERT_TRUE(builder);
    QSignalSpy kinds(builder, SIGNAL(kindPicked(QString)));
    QSignalSpy policies(builder, SIGNAL(policyPicked(QString)));

    QObject* dialog = openPicker(u"policyPicker"_s);
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->property("title").toString(), u"策略"_s);
    ASSERT_EQ(optionRows().size(), 3);
    EXPECT_EQ(markedRows(), QList<int>{0});
    EXPECT_EQ(findItems(window.contentItem(), u"optionCheck"_s)[0]->isVisible(), true);
    EXPECT_EQ(findItems(window.contentItem(), u"optionCheck"_s)[1]->isVisible(), false);
    const QList<QQuickItem*> dividers = findItems(window.contentItem(), u"optionDivider"_s);
    ASSERT_EQ(dividers.size(), 3);
    EXPECT_TRUE(dividers[0]->isVisible());
    EXPECT_FALSE(dividers[2]->isVisible()) << "none after the last row";
    click(optionRows()[0]);
    EXPECT_TRUE(waitGone(shown(u"policyPicker"_s)));
    ASSERT_EQ(policies.size(), 1) << "the current value reports too";
    EXPECT_EQ(policies[0][0].toString(), u"GLOBAL"_s);

    dialog = openPicker(u"kindPicker"_s);
    ASSERT_TRUE(dialog);
    // Drawn with the shell's dialog frame.
    ASSERT_TRUE(shown(u"frameBadge"_s));
    EXPECT_EQ(shown(u"frameBadge"_s)->size(), QSizeF(42, 42));
    EXPECT_EQ(shown(u"frameTitle"_s)->property("font").value<QFont>().weight(), 800);
    ASSERT_EQ(optionRows().size(), 9);
    click(optionRows()[5]);
    EXPECT_TRUE(waitGone(shown(u"kindPicker"_s)));
    ASSERT_EQ(kinds.size(), 1);
    EXPECT_EQ(kinds[0][0].toString(), u"GEOIP"_s);
    EXPECT_EQ(shownIn(u"kindPicker"_s), u"域名后缀  DOMAIN-SUFFIX"_s) << "the owner decides what is selected";

    // Cancel, a tap outside and Escape close without a value.
    ASSERT_TRUE(openPicker(u"policyPicker"_s));
    click(shown(u"optionsCancel"_s));
    EXPECT_TRUE(waitGone(shown(u"policyPicker"_s)));
    ASSERT_TRUE(openPicker(u"policyPicker"_s));
    clickAt(QPoint(4, 4));
    EXPECT_TRUE(waitGone(shown(u"policyPicker"_s)));
    ASSERT_TRUE(openPicker(u"policyPicker"_s));
    QTest::keyClick(&window, Qt::Key_Escape);
    EXPECT_TRUE(waitGone(shown(u"policyPicker"_s)));
    EXPECT_EQ(policies.size(), 1);
    EXPECT_EQ(kinds.size(), 1);

    // A current value that no option has: the first shows, none is marked.
    builder->setProperty("selectedPolicy", u"my-group"_s);
    EXPECT_EQ(shownIn(u"policyPicker"_s), u"代理  走当前节点策略"_s);
    ASSERT_TRUE(openPicker(u"policyPicker"_s));
    EXPECT_EQ(markedRows(), QList<int>());
    setLocale(u"en"_s, QString());
    EXPECT_EQ(textOf(u"optionsCancel"_s), u"Cancel"_s);
}

// Both pickers by the keys alone: Tab reaches the picker, Space opens it
// with the current row holding the keys; the arrows, Home and End move them
// (a ring on the row, the body scrolled to show it, no move past either
// end), Enter or Space picks that row. Tab goes on to 取消 and round the
// dialog, never out of it; Escape closes it with nothing picked, and the
// keys are back on the picker.
TEST_F(RuleEditorTest, APickerIsChosenByTheKeysAlone)
{
    QQuickItem* builder = loadBuilder(640);
    ASSERT_TRUE(builder);
    selectKind(builder, 2);
    QSignalSpy kinds(builder, SIGNAL(kindPicked(QString)));
    QSignalSpy policies(builder, SIGNAL(policyPicked(QString)));
    const QJSValue kindTable = engine.toScriptValue(builder->property("kinds"));
    const auto openByKeys = [&](const QString& name) -> QObject* {
        QQuickItem* picker = shown(name);
        for (int step = 0; step < 12 && window.activeFocusItem() != picker; ++step)
            QTest::keyClick(&window, Qt::Key_Tab);
        if (window.activeFocusItem() != picker)
            return nullptr;
        QTest::keyClick(&window, Qt::Key_Space);
        const QList<QObject*> popups = popupsOf(picker);
        return popups.size() == 1 && waitOpened(popups.first()) ? popups.first() : nullptr;
    };
    const auto inView = [this](QQuickItem* row) {
        QQuickItem* body = shown(u"frameBody"_s);
        const QRectF view = body->mapRectToScene(QRectF(0, 0, body->width(), body->height()));
        return view.contains(row->mapRectToScene(QRectF(0, 0, row->width(), row->height())));
    };
    const std::unique_ptr<QQuickItem> ring = addFocusRing(engine, window);
    ASSERT_TRUE(ring);
    const auto ringOn = [this](QQuickItem* row) { return ringedItem(window) == row; };

    ASSERT_TRUE(openByKeys(u"kindPicker"_s));
    QList<QQuickItem*> rows = optionRows();
    ASSERT_EQ(rows.size(), 9);
    ASSERT_TRUE(waitUntil([&] { return rows[2]->hasActiveFocus(); })) << "the current row has the keys";
    struct Step {
        Qt::Key key;
        int row;
    };
    for (const Step step : {Step{Qt::Key_Down, 3}, Step{Qt::Key_End, 8}, Step{Qt::Key_Down, 8},
                            Step{Qt::Key_Home, 0}, Step{Qt::Key_Up, 0}, Step{Qt::Key_End, 8}, Step{Qt::Key_Up, 7}}) {
        QTest::keyClick(&window, step.key);
        SCOPED_TRACE(QKeySequence(step.key).toString().toStdString());
        ASSERT_TRUE(rows[step.row]->hasActiveFocus()) << step.row;
        EXPECT_TRUE(waitUntil([&] { return inView(rows[step.row]); })) << "row " << step.row << " out of view";
        EXPECT_TRUE(waitUntil([&] { return ringOn(rows[step.row]); })) << "the ring on row " << step.row;
    }
    QTest::keyClick(&window, Qt::Key_Return);
    EXPECT_TRUE(waitGone(shown(u"kindPicker"_s)));
    ASSERT_EQ(kinds.size(), 1);
    EXPECT_EQ(kinds[0][0].toString(), kindTable.property(7).property(u"type"_s).toString());
    EXPECT_EQ(window.activeFocusItem(), shown(u"kindPicker"_s)) << "the keys are back on the picker";

    QObject* dialog = openByKeys(u"policyPicker"_s);
    ASSERT_TRUE(dialog);
    rows = optionRows();
    ASSERT_EQ(rows.size(), 3);
    ASSERT_TRUE(waitUntil([&] { return rows[0]->hasActiveFocus(); }));
    QQuickItem* frame = dialog->property("contentItem").value<QQuickItem*>();
    bool cancelReached = false;
    for (int step = 0; step < 8; ++step) {
        QTest::keyClick(&window, Qt::Key_Tab);
        QQuickItem* at = window.activeFocusItem();
        bool within = false;
        for (QQuickItem* up = at; up && !within; up = up->parentItem())
            within = up == frame;
        ASSERT_TRUE(within) << "Tab left the dialog at step " << step;
        cancelReached = cancelReached || at == shown(u"optionsCancel"_s);
    }
    EXPECT_TRUE(cancelReached);
    QTest::keyClick(&window, Qt::Key_Escape);
    EXPECT_TRUE(waitGone(shown(u"policyPicker"_s)));
    EXPECT_TRUE(policies.isEmpty());
    EXPECT_EQ(window.activeFocusItem(), shown(u"policyPicker"_s));

    ASSERT_TRUE(openByKeys(u"policyPicker"_s));
    rows = optionRows();
    ASSERT_TRUE(waitUntil([&] { return rows[0]->hasActiveFocus(); }));
    QTest::keyClick(&window, Qt::Key_Down);
    QTest::keyClick(&window, Qt::Key_Space);
    EXPECT_TRUE(waitGone(shown(u"policyPicker"_s)));
    ASSERT_EQ(policies.size(), 1);
    EXPECT_EQ(policies[0][0].toString(), rows.isEmpty() ? QString() : u"DIRECT"_s);
}

TEST_F(RuleEditorTest, APickerThatGoesAwayTakesItsDialogAlong)
{
    loadRules(uR"(Item {
        property alias picker: picker
        RuleDropdown { id: picker; objectName: "picker"; width: 300; label: "策略"; value: "A"
                       options: [{value: "A", label: "a", description: "x"}] }
    })"_s);
    QPointer<QObject> dialog = openPicker(u"picker"_s);
    ASSERT_TRUE(dialog);
    QSignalSpy picks(shown(u"picker"_s), SIGNAL(picked(QVariant)));
    delete shown(u"picker"_s);
    EXPECT_TRUE(dialog.isNull());
    EXPECT_TRUE(optionRows().isEmpty());
}

TEST_F(RuleEditorTest, ContentFieldKeepsEveryCharacterInItsControllerAndEnterAdds)
{
    QQuickItem* builder = loadBuilder(600);
    ASSERT_TRUE(builder);
    QSignalSpy adds(builder, SIGNAL(addRequested()));
    QQuickItem* field = findItem(shown(u"contentField"_s), u"inputField"_s);
    field->forceActiveFocus();
    // Typed a character at a time, as an input method commits it, and
    // pasted: every character stays as it came, for the check on adding.
    type(u"例子.example.caf\u00E9"_s);
    EXPECT_EQ(controller()->property("text").toString(), u"例子.example.caf\u00E9"_s);
    paste(u"\u3000a b\u200B"_s);
    EXPECT_EQ(controller()->property("text").toString(), u"例子.example.caf\u00E9\u3000a b\u200B"_s);

    QTest::keyClick(&window, Qt::Key_Return);
    EXPECT_EQ(adds.size(), 1);
    click(shown(u"addRule"_s));
    EXPECT_EQ(adds.size(), 2);

    // The owner clears or fills the field through its controller.
    controller()->setProperty("text", QString());
    EXPECT_EQ(field->property("text").toString(), QString());
    controller()->setProperty("text", u"kept.example"_s);
    EXPECT_EQ(field->property("text").toString(), u"kept.example"_s);
}

TEST_F(RuleEditorTest, NoResolveSwitchShowsTheOwnersValue)
{
    loadRules(uR"(Item {
        RuleNoResolveSwitch { objectName: "option"; width: 400; value: true }
    })"_s);
    QQuickItem* option = shown(u"option"_s);
    QQuickItem* toggle = shown(u"noResolveSwitch"_s);
    QSignalSpy switched(option, SIGNAL(switched(bool)));
    EXPECT_TRUE(toggle->property("checked").toBool());
    click(toggle);
    ASSERT_EQ(switched.size(), 1);
    EXPECT_FALSE(switched[0][0].toBool());
    EXPECT_TRUE(toggle->property("checked").toBool()) << "until the owner changes the value";
    option->setProperty("value", false);
    EXPECT_FALSE(toggle->property("checked").toBool());
    click(toggle);
    ASSERT_EQ(switched.size(), 2);
    EXPECT_TRUE(switched[1][0].toBool());
}

TEST_F(RuleEditorTest, ImporterKeepsWhatIsTypedOrPastedAsItCame)
{
    QQuickItem* importer = loadImporter();
    QSignalSpy imports(importer, SIGNAL(importRequested()));
    QQuickItem* area = shown(u"importField"_s);
    EXPECT_EQ(area->property("text").toString(), u"# mine\n"_s);
    EXPECT_EQ(
        area->property("placeholderText").toString(),
        u"DOMAIN-SUFFIX,example.com,PROXY\nDOMAIN-KEYWORD,github,PROXY\nGEOIP,CN,DIRECT,no-resolve\nFINAL,PROXY"_s);
    const qreal sixLines = area->parentItem()->parentItem()->height();

    area->forceActiveFocus();
    QTest::keyClick(&window, Qt::Key_End, Qt::ControlModifier);
    paste(u"DOMAIN,例子.com,DIRECT\r\nGEOIP,CN,DIRECT,no-resolve\n\u2028FINAL,\u00A0PROXY"_s);
    type(u"\u00E9x"_s);
    EXPECT_EQ(controller()->property("text").toString(),
              u"# mine\nDOMAIN,例子.com,DIRECT\nGEOIP,CN,DIRECT,no-resolve\n\nFINAL, PROXY\u00E9x"_s)
        << "the field's document reads a line separator as a line end and a no-break space as a blank, "
           "as it shows them";
    EXPECT_EQ(area->property("cursorPosition").toInt(), area->property("length").toInt());
    EXPECT_EQ(area->parentItem()->parentItem()->height(), sixLines) << "six lines at least";

    // The layout follows at the next polish.
    const auto frameHeight = [&] { return area->parentItem()->parentItem()->height(); };
    const qreal lineHeight = (sixLines - 20) / 6;
    paste(u"\nline"_s.repeated(2)); // seven lines
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return qAbs(frameHeight() - (sixLines + lineHeight)) < 1; }, int(hangGuard.count())))
        << frameHeight();
    paste(u"\nline"_s.repeated(30));
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return qAbs(frameHeight() - (sixLines + 4 * lineHeight)) < 1; }, int(hangGuard.count())))
        << "ten lines at most: " << frameHeight();

    click(shown(u"importRules"_s));
    EXPECT_EQ(imports.size(), 1);
    controller()->setProperty("text", QString());
    EXPECT_EQ(area->property("text").toString(), QString());
}

// Rule lines hold no tab: in the import field Tab moves on to 导入规则 (with
// its ring) and Shift+Tab back, and then on to what stands before the
// field; the text keeps no tab character.
TEST_F(RuleEditorTest, TabInTheImportFieldMovesOn)
{
    loadRules(uR"(Column {
        QtObject { id: lines; objectName: "controller"; property string text }
        Button { objectName: "before"; text: "before" }
        AdvancedRuleImporter { objectName: "importer"; width: 600; controller: lines }
    })"_s);
    const std::unique_ptr<QQuickItem> ring = addFocusRing(engine, window);
    ASSERT_TRUE(ring);
    QSignalSpy imports(shown(u"importer"_s), SIGNAL(importRequested()));
    QQuickItem* area = shown(u"importField"_s);
    click(area);
    ASSERT_TRUE(area->hasActiveFocus());
    type(u"GEOIP,CN,DIRECT"_s);
    QTest::keyClick(&window, Qt::Key_Tab);
    QQuickItem* import = shown(u"importRules"_s);
    EXPECT_EQ(window.activeFocusItem(), import);
    EXPECT_TRUE(import->property("visualFocus").toBool());
    EXPECT_EQ(ringedItem(window), import);
    QTest::keyClick(&window, Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(window.activeFocusItem(), area);
    QTest::keyClick(&window, Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(window.activeFocusItem(), shown(u"before"_s));
    EXPECT_EQ(controller()->property("text").toString(), u"GEOIP,CN,DIRECT"_s) << "no tab kept";
    QTest::keyClick(&window, Qt::Key_Tab);
    QTest::keyClick(&window, Qt::Key_Tab);
    ASSERT_EQ(window.activeFocusItem(), import);
    QTest::keyClick(&window, Qt::Key_Space);
    EXPECT_EQ(imports.size(), 1);
}

// A text beyond the import's bounds never reaches the field's document,
// which would take seconds to lay it out: a paste of it, or the owner
// setting it, is refused (the importer says so) and the field keeps its text.
TEST_F(RuleEditorTest, ImporterKeepsOutATextBeyondTheImportBounds)
{
    QQuickItem* importer = loadImporter();
    QSignalSpy refusals(importer, SIGNAL(textRefused()));
    QQuickItem* area = shown(u"importField"_s);
    area->forceActiveFocus();

    QString million;
    million.reserve(22'000'000);
    for (int i = 0; i < 1'000'000; ++i)
        million += u"DOMAIN,a"_s + QString::number(i) + u",DIRECT\n"_s;
    // Within the length but past the number of rules.
    const QString manyRules = u"a\n"_s.repeated(150'000);
    for (const QString& text : {million, manyRules}) {
        refusals.clear();
        paste(text);
        EXPECT_EQ(refusals.size(), 1);
        EXPECT_EQ(area->property("text").toString(), u"# mine\n"_s);
        EXPECT_EQ(controller()->property("text").toString(), u"# mine\n"_s);

        controller()->setProperty("text", text);
        EXPECT_EQ(refusals.size(), 2);
        EXPECT_EQ(area->property("text").toString(), u"# mine\n"_s);
        controller()->setProperty("text", u"# mine\n"_s);
    }

    // A paste that fits goes in.
    QTest::keyClick(&window, Qt::Key_End, Qt::ControlModifier);
    paste(u"DOMAIN,a.example,DIRECT"_s);
    EXPECT_EQ(controller()->property("text").toString(), u"# mine\nDOMAIN,a.example,DIRECT"_s);
    EXPECT_EQ(refusals.size(), 2);
}

// A text edit draws every line of its text, each frame, unless it observes
// its viewport, which it sets itself only for a long text set whole: a list
// pasted into the field, or typed, was drawn whole (gigabytes and minutes a
// frame for 100,000 lines). The field observes it whatever put its text there.
TEST_F(RuleEditorTest, TheImportFieldDrawsOnlyWhatIsInViewWhateverPutItsTextThere)
{
    loadImporter();
    QQuickItem* area = shown(u"importField"_s);
    ASSERT_TRUE(area);
    area->forceActiveFocus();
    const auto observes = [&] { return area->flags().testFlag(QQuickItem::ItemObservesViewport); };
    // Near as many lines as the field edits.
    QString list;
    for (int i = 0; i < 990; ++i)
        list += u"DOMAIN-SUFFIX,d0-%1.example.com,DIRECT\n"_s.arg(i);
    paste(list);
    type(u"x"_s);
    QCoreApplication::processEvents();
    EXPECT_TRUE(observes()) << "pasted";
    controller()->setProperty("text", u"# short\n"_s);
    QCoreApplication::processEvents();
    EXPECT_TRUE(observes()) << "set whole, short";
    controller()->setProperty("text", list);
    QCoreApplication::processEvents();
    EXPECT_TRUE(observes()) << "set whole, long";
}

// A field of a whole import holds a laid-out block per line, and deleting
// them took the thread that draws for tens of milliseconds: emptied, the
// field is made anew and the old one's document is deleted on a worker. The
// new field follows the owner's text.
TEST_F(RuleEditorTest, AnEmptiedLongImportFieldIsLetGoOfOffTheDrawingThread)
{
    loadImporter();
    // As many lines as the field edits.
    controller()->setProperty("text", u"DOMAIN,a.example,DIRECT\n"_s.repeated(999));
    const QPointer<QQuickItem> area = shown(u"importField"_s);
    ASSERT_TRUE(area);
    auto* wrapper = area->property("textDocument").value<QQuickTextDocument*>();
    ASSERT_TRUE(wrapper && wrapper->textDocument());
    ASSERT_EQ(wrapper->textDocument()->blockCount(), 1000);
    auto deletedOn = std::make_shared<std::atomic<QThread*>>(nullptr);
    QObject::connect(wrapper->textDocument(), &QObject::destroyed,
                     [deletedOn] { deletedOn->store(QThread::currentThread()); });

    controller()->setProperty("text", QString());
    ASSERT_TRUE(QTest::qWaitFor([&] { return deletedOn->load() != nullptr; }, int(hangGuard.count())));
    EXPECT_TRUE(area.isNull());
    EXPECT_NE(deletedOn->load(), QThread::currentThread());

    QQuickItem* fresh = shown(u"importField"_s);
    ASSERT_TRUE(fresh);
    EXPECT_EQ(fresh->property("text").toString(), QString());
    controller()->setProperty("text", u"# again\n"_s);
    EXPECT_EQ(fresh->property("text").toString(), u"# again\n"_s);
}

} // namespace
