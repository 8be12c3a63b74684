// The stored rules on screen: the list's head and empty note, one row per
// rule, and the details dialog a row opens.
#include "rules_scene.h"

#include "models/rule.h"
#include "pages/tovra/settings/rules/rule_views.h"
#include "support/wait_until.h"

#include <QColor>
#include <QFont>
#include <QQmlContext>
#include <QQmlProperty>
#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace tovra;
using namespace tovra::test;
using namespace Qt::StringLiterals;

namespace {

// QColor::fromRgba reads its number as alpha, red, green, blue, so the leading FF makes each
// colour opaque. Green goes with DIRECT, red with REJECT, and accent with other targets, a missing
// one included. Green and accent differ by only 8, 1 and 15 in their channels, so the tests
// compare exact values.
const QColor green = QColor::fromRgba(0xFF1FC59A);
const QColor red = QColor::fromRgba(0xFFE5484D);
const QColor accent = QColor::fromRgba(0xFF17C48B);

// Each loadRow replaces the scene and points row at the new item. openDetails and popupsOf(row)
// depend on that pointer, so a test loads a row before it uses them.
struct RuleListTest : RulesScene {
    QQuickItem* row = nullptr;

    // The row is created without a rule and gets one through its property afterwards, the same
    // path a test uses to swap the rule of a live row.
    void loadRow(const Rule& rule)
    {
        loadRules(uR"(Item {
            RuleRow { objectName: "row"; width: 640 }
        })"_s);
        row = shown(u"row"_s);
        ASSERT_TRUE(row);
        row->setProperty("rule", pages::settings::ruleViewData(rule));
    }
    // Goes through Rule::parse, not the editor's parseRuleText, so the row is tested with lines as
    // the model reads them.
    void loadRow(const QString& line) { loadRow(Rule::parse(line)); }

    // A missing color property gives an invalid QColor, which equals none of the three constants,
    // so the comparison fails.
    QColor colourOf(const QString& name) const { return shown(name)->property("color").value<QColor>(); }

    // Opens the details with the row's button; the dialog once it is open.
    QObject* openDetails()
    {
        // The row must own exactly one popup after the click. None, several, or one that does not
        // open all give null, which callers check with ASSERT_TRUE.
        click(shown(u"ruleDetailsButton"_s));
        const QList<QObject*> popups = popupsOf(row);
        if (popups.size() != 1 || !waitOpened(popups.first()))
            return nullptr;
        return popups.first();
    }
    QString detail(const char* item) const
    {
        // The type, match and policy entries each hold an item named detailValue, so the search
        // starts at the named entry and not at the row.
        return findItem(shown(QString::fromLatin1(item)), u"detailValue"_s)->property("text").toString();
    }
};

TEST_F(RuleListTest, AFinalRuleReadsAsTheFallbackInEachLanguage)
{
    loadRow(u"MATCH,DIRECT"_s);
    EXPECT_EQ(textOf(u"ruleType"_s), u"MATCH"_s);
    EXPECT_EQ(textOf(u"ruleMatch"_s), u"最终匹配"_s);
    EXPECT_EQ(textOf(u"ruleLine"_s), u"MATCH,DIRECT"_s);
    EXPECT_EQ(textOf(u"ruleTargetLabel"_s), u"直连"_s);
    EXPECT_EQ(colourOf(u"ruleTargetLabel"_s), green);
    EXPECT_EQ(colourOf(u"ruleType"_s), green) << "the badge is lettered in the target colour";
    EXPECT_GE(shown(u"ruleTypeBadge"_s)->width(), 76);

    // The language changes under a row that is already loaded, so its texts have to follow without
    // a reload.
    setLocale(u"en"_s, u"US"_s);
    EXPECT_EQ(textOf(u"ruleMatch"_s), u"Final Match"_s);
    EXPECT_EQ(textOf(u"ruleTargetLabel"_s), u"Direct"_s);

    QObject* dialog = openDetails();
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->property("title").toString(), u"Rule Details"_s);
    EXPECT_EQ(detail("detailType"), u"MATCH"_s);
    EXPECT_EQ(detail("detailMatch"), u"Final Match"_s);
    EXPECT_EQ(detail("detailPolicy"), u"Direct"_s);
    EXPECT_EQ(textOf(u"detailLine"_s), u"MATCH,DIRECT"_s);
    EXPECT_TRUE(shown(u"detailLine"_s)->property("selectByMouse").toBool()) << "the line can be copied";
    EXPECT_EQ(textOf(u"detailExplanation"_s), u"Final fallback: traffic uses Direct when no earlier rule matches."_s);
    EXPECT_EQ(textOf(u"detailClose"_s), u"Close"_s);
    // Drawn with the shell's dialog frame: glass surface, 42 x 42 badge,
    // the title in weight 800.
    EXPECT_TRUE(shown(u"frameSurface"_s));
    ASSERT_TRUE(shown(u"frameBadge"_s));
    EXPECT_EQ(shown(u"frameBadge"_s)->size(), QSizeF(42, 42));
    EXPECT_EQ(textOf(u"frameTitle"_s), u"Rule Details"_s);
    EXPECT_EQ(shown(u"frameTitle"_s)->property("font").value<QFont>().weight(), 800);

    // A tap outside closes it, and it goes away.
    clickAt(QPoint(6, 6));
    EXPECT_TRUE(waitGone(row));
}

TEST_F(RuleListTest, PoliciesTakeTheirColourAndLabelMissingPartsShowADash)
{
    struct Case {
        QString line;
        QString match, label;
        QColor colour;
    };
    // The lower-case reject must get the same label and colour as REJECT, while a name such as
    // Streaming shows as written in accent. The SUB-RULE line is split at every comma: "(NETWORK"
    // becomes the match and the last part, sub-a, the target, with "UDP)" in neither.
    const Case cases[] = {
        {u"DOMAIN-SUFFIX,example.com,reject"_s, u"example.com"_s, u"拒绝"_s, red},
        {u"DOMAIN-KEYWORD,video,Streaming"_s, u"video"_s, u"Streaming"_s, accent},
        {u"RULE-SET,ads,REJECT"_s, u"ads"_s, u"拒绝"_s, red},
        {u"SUB-RULE,(NETWORK,UDP),sub-a"_s, u"(NETWORK"_s, u"sub-a"_s, accent},
    };
    for (const Case& c : cases) {
        loadRow(c.line);
        EXPECT_EQ(textOf(u"ruleMatch"_s), c.match) << c.line.toStdString();
        EXPECT_EQ(textOf(u"ruleTargetLabel"_s), c.label) << c.line.toStdString();
        EXPECT_EQ(colourOf(u"ruleTargetLabel"_s), c.colour) << c.line.toStdString();
    }

    // A DOMAIN rule with neither content nor target.
    Rule bare;
    // Only the action is set, so content and target keep their defaults and the row has to supply
    // the dashes.
    bare.ruleAction = RuleAction::DOMAIN;
    loadRow(bare);
    EXPECT_EQ(textOf(u"ruleMatch"_s), u"-"_s);
    EXPECT_EQ(textOf(u"ruleTargetLabel"_s), u"-"_s);
    EXPECT_EQ(colourOf(u"ruleTargetLabel"_s), accent);
    ASSERT_TRUE(openDetails());
    EXPECT_EQ(detail("detailMatch"), u"-"_s);
    EXPECT_EQ(detail("detailPolicy"), u"-"_s);
    // The explanation puts in the empty texts themselves, not dashes: the gap before the comma is
    // the content's place, and the target's is just before the full stop.
    EXPECT_EQ(textOf(u"detailExplanation"_s), u"只匹配完整域名 ，命中后走。"_s);
    click(shown(u"detailClose"_s));
    EXPECT_TRUE(waitGone(row));
}

TEST_F(RuleListTest, ActionsNameThemselvesInTheirTooltips)
{
    loadRow(u"DOMAIN,a.example,DIRECT"_s);
    // ToolTip.text is an attached property, which a plain property() call does not find.
    // QQmlProperty needs the item's QML context to resolve the name ToolTip.
    const auto tip = [&](const QString& button) {
        QQuickItem* target = shown(button);
        return QQmlProperty(target, u"ToolTip.text"_s, qmlContext(target)).read().toString();
    };
    EXPECT_EQ(tip(u"ruleDetailsButton"_s), u"查看详情"_s);
    EXPECT_EQ(tip(u"ruleDeleteButton"_s), u"删除"_s);
    setLocale(u"en"_s, QString());
    EXPECT_EQ(tip(u"ruleDetailsButton"_s), u"View Details"_s);
    EXPECT_EQ(tip(u"ruleDeleteButton"_s), u"Delete"_s);
}

TEST_F(RuleListTest, DeleteAsksNothingAndOpensNothing)
{
    loadRow(u"GEOIP,CN,DIRECT,no-resolve"_s);
    // The signal is looked up by its text because a QQuickItem pointer has no C++ member for it.
    // The spy has to exist before the click to count it.
    QSignalSpy deletes(row, SIGNAL(deleteRequested()));
    click(shown(u"ruleDeleteButton"_s));
    EXPECT_EQ(deletes.size(), 1);
    EXPECT_TRUE(popupsOf(row).isEmpty());
}

TEST_F(RuleListTest, TheActionsBecomeToolButtonsUnderThePointerOrTheKeyboard)
{
    // A row nobody points at draws its actions' glyphs; the tool buttons,
    // with their hover, press and focus feedback, come with the pointer or
    // the keyboard, and go with them.
    loadRow(u"DOMAIN,a.example,DIRECT"_s);
    // Walks all descendants and matches by class name, which also counts types derived from the
    // tool button.
    const auto toolButtons = [&] {
        int made = 0;
        for (QQuickItem* found : row->findChildren<QQuickItem*>())
            made += found->inherits("QQuickToolButton") ? 1 : 0;
        return made;
    };
    // Parking the pointer first gives a known start. The buttons come and go with events, so each
    // count is polled up to the hang guard.
    QTest::mouseMove(&window, QPoint(700, 600));
    EXPECT_TRUE(QTest::qWaitFor([&] { return toolButtons() == 0; }, int(hangGuard.count())));
    QQuickItem* details = shown(u"ruleDetailsButton"_s);
    QTest::mouseMove(&window, details->mapToScene(QPointF(details->width() / 2, details->height() / 2)).toPoint());
    // Pointing at one action makes the tool buttons of both.
    EXPECT_TRUE(QTest::qWaitFor([&] { return toolButtons() == 2; }, int(hangGuard.count())));
    QTest::mouseMove(&window, QPoint(700, 600));
    EXPECT_TRUE(QTest::qWaitFor([&] { return toolButtons() == 0; }, int(hangGuard.count())));

    // Key focus needs an active window, so Tab is sent only after activation.
    window.requestActivate();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    QTest::keyClick(&window, Qt::Key_Tab);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return window.activeFocusItem() && window.activeFocusItem()->inherits("QQuickToolButton"); },
        int(hangGuard.count())));
    // Focus makes just the button it lands on, unlike the pointer, which makes two. The glyph name
    // checked next tells that it is the details action.
    EXPECT_EQ(toolButtons(), 1);
    EXPECT_EQ(window.activeFocusItem()->property("text").toString(), u"info_outline"_s);
    QTest::keyClick(&window, Qt::Key_Space);
    const QList<QObject*> popups = popupsOf(row);
    ASSERT_EQ(popups.size(), 1) << "the details open from the keyboard";
    EXPECT_TRUE(waitOpened(popups.first()));
}

TEST_F(RuleListTest, HostileRuleTextsShowAsPlainText)
{
    // Markup stays text (no image is fetched, no link drawn); a huge rule
    // shows a prefix in its row and a longer one in its details, where the
    // texts wrap.
    const QString markup = u"<img src=\"http://127.0.0.1:1/x.png\"><b>bold</b>"_s;
    Rule rule;
    rule.ruleAction = RuleAction::DOMAIN;
    rule.content = markup;
    rule.ruleTarget = u"<i>group</i>"_s;
    loadRow(rule);
    for (const QString& name : {u"ruleType"_s, u"ruleMatch"_s, u"ruleLine"_s, u"ruleTargetLabel"_s})
        EXPECT_EQ(shown(name)->property("textFormat").toInt(), Qt::PlainText) << name.toStdString();
    EXPECT_EQ(textOf(u"ruleMatch"_s), markup);
    EXPECT_EQ(textOf(u"ruleTargetLabel"_s), u"<i>group</i>"_s);

    // Four characters repeated 250,000 times make a content of one million characters.
    const QString huge = u"a.b,"_s.repeated(250'000);
    rule.content = huge;
    rule.ruleTarget = u"DIRECT"_s;
    row->setProperty("rule", pages::settings::ruleViewData(rule));
    EXPECT_EQ(textOf(u"ruleMatch"_s), huge.left(300));
    EXPECT_LE(shown(u"ruleMatch"_s)->property("lineCount").toInt(), 1);
    QObject* dialog = openDetails();
    ASSERT_TRUE(dialog);
    // The cut applies to the whole line: 7 characters of "DOMAIN," and 4089 of the content, then
    // the ellipsis.
    EXPECT_EQ(textOf(u"detailLine"_s), (u"DOMAIN,"_s + huge).left(4096) + u"\u2026"_s);
    EXPECT_EQ(shown(u"detailLine"_s)->property("textFormat").toInt(), Qt::PlainText);
    EXPECT_EQ(detail("detailMatch"), huge.left(4096) + u"\u2026"_s);
    // The sentence is composed first and cut afterwards, so its 8 leading characters leave room
    // for 4088 of the content, and the part naming the target falls away.
    EXPECT_EQ(textOf(u"detailExplanation"_s), (u"只匹配完整域名 "_s + huge).left(4096) + u"\u2026"_s);
}

TEST_F(RuleListTest, HeaderCountsTheRulesAndTheEmptyNoteInvitesToAdd)
{
    loadRules(uR"(Column {
        RuleListHeader { objectName: "header"; width: 600 }
        EmptyRuleList { objectName: "empty"; width: 600 }
    })"_s);
    EXPECT_EQ(textOf(u"ruleListTitle"_s), u"已添加规则"_s);
    EXPECT_EQ(textOf(u"ruleCount"_s), u"0 条"_s);
    EXPECT_EQ(textOf(u"emptyRuleText"_s), u"暂无自定义规则，可以用上方快速添加或批量导入。"_s);

    // The count is set before the language changes, so the new text must keep the 12 and translate
    // only the words around it.
    shown(u"header"_s)->setProperty("count", 12);
    setLocale(u"en"_s, QString());
    EXPECT_EQ(textOf(u"ruleCount"_s), u"12 rules"_s);
    EXPECT_EQ(textOf(u"ruleListTitle"_s), u"Added Rules"_s);
    EXPECT_EQ(textOf(u"emptyRuleText"_s), u"No custom rules yet. Use Quick Add or Bulk Import above."_s);
    setLocale(u"zh"_s, u"TW"_s);
    EXPECT_EQ(textOf(u"ruleCount"_s), u"12 條"_s);
    EXPECT_EQ(textOf(u"ruleListTitle"_s), u"已新增規則"_s);
}

} // namespace
