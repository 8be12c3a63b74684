// The list rows of the kit offscreen: the joined rows' corners and dividers,
// the dragged copy, the delegates of ListItem with the options dialog and the
// open behaviour.
#include "enum/enum.h"
#include "kit_scene.h"
#include "l10n/app_localizations.h"
#include "support/test_locale_cell.h"
#include "views/localized_texts.h"

#include <QQuickItem>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using namespace tovra;
using namespace tovra::test;
using namespace Qt::StringLiterals;

namespace {

// Fixture for the row tests, and the base of the list input page's fixture further down. It pins
// the language to English, because tests compare shown texts such as "No data" or "Confirm"
// literally.
class ListItemsTest : public KitScene {
protected:
    void SetUp() override
    {
        // The base set-up runs first. The locale and the texts singleton follow before a test
        // calls load(), so the bindings of a scene find both on their first evaluation.
        KitScene::SetUp();
        state.set(testLocaleCell(), Locale{u"en"_s, {}, QString()});
        provideSingleton(engine, texts);
    }

    // Reads from the scene's root object, where the QML handlers leave their counters and answers.
    // QObject::property() gives an invalid QVariant for an unknown name, so a misspelt one reads
    // as 0 or false instead of failing by itself.
    QVariant prop(const char* name) const { return root->property(name); }
    // True once the topmost route of the navigator has fully faded in. With no route yet it is
    // false, so it can be polled straight after the tap that opens a dialog. The scene needs an
    // object named "nav".
    bool routeSettled() const
    {
        const QVariantList routes = findItem(root.get(), u"nav"_s)->property("routes").toList();
        return !routes.isEmpty() && routes.last().value<QQuickItem*>()->opacity() == 1.0;
    }

    // Takes the state on construction. As a member of the derived fixture it is built after the
    // base's members and destroyed before them.
    LocalizedTexts texts{state, testLocaleCell()};
};

// Position reaches the rows as a bare number: 3 is the only row of a block, 0 its first, 1 a
// middle one and 2 its last. The model lists them as 3, 0, 1, 2, which makes a block of one
// followed by a block of three.
TEST_F(ListItemsTest, AJoinedBlockRoundsOnlyItsOuterCornersAndTheLastRowHasNoDivider)
{
    load(R"(
        import QtQuick
        import QtQuick.Controls
        import Tovra.Views
        Column {
            width: 300
            Repeater {
                model: [[3], [0], [1], [2]]
                delegate: ItemPositionProvider {
                    required property var modelData
                    width: 300
                    position: modelData[0]
                    DecorationListItem { objectName: "row"; title: Label { text: "row" } }
                }
            }
            DecorationListItem { objectName: "loose"; width: 300; title: Label { text: "alone" } }
        }
    )");
    const QList<QQuickItem*> rows = findAll(u"row"_s);
    // The cases below are matched to the rows by index, so their order has to follow the model's.
    // A wrong count stops the test before rows[i] could run past the end.
    ASSERT_EQ(rows.size(), 4);
    struct Case {
        double top, bottom;
        bool divider;
    };
    // A block of one row, then a block of three.
    const QList<Case> cases = {{24, 24, false}, {24, 0, true}, {0, 0, true}, {0, 24, false}};
    for (int i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(rows[i]->property("topRadius").toDouble(), cases[i].top);
        EXPECT_EQ(rows[i]->property("bottomRadius").toDouble(), cases[i].bottom);
        EXPECT_EQ(findItem(rows[i], u"decorationDivider"_s)->isVisible(), cases[i].divider);
        EXPECT_GE(rows[i]->height(), 54);
        // The card reaches beyond a square edge and is cut there.
        QQuickItem* card = findItem(rows[i], u"decorationCard"_s);
        QQuickItem* frame = findItem(rows[i], u"decorationFrame"_s);
        // A square top moves the card up by one radius, so that its rounded corners fall outside
        // the frame.
        EXPECT_EQ(card->y(), cases[i].top ? 0 : -24);
        // Compares the bottom edges. In a middle row 54 high the card starts at -24 and is 102
        // high, so it ends at 78, which is 24 below the frame. With a rounded bottom both edges
        // coincide.
        EXPECT_EQ(card->height() + card->y(), frame->height() + (cases[i].bottom ? 0 : 24));
        // The card has a single radius for its corners. A first or last row therefore keeps 24 and
        // relies on the cut to square its other end; only the middle row, square at both ends, has
        // 0.
        EXPECT_EQ(card->property("cornerRadius").toDouble(), cases[i].top || cases[i].bottom ? 24 : 0);
    }
    QQuickItem* loose = find(u"loose"_s);
    EXPECT_EQ(loose->property("topRadius").toDouble(), 0);
    EXPECT_EQ(loose->property("bottomRadius").toDouble(), 0);
    EXPECT_TRUE(findItem(loose, u"decorationDivider"_s)->isVisible()) << "no provider: square, with a divider";
}

// The decorator around the row is what turns it into a proxy: the row itself is declared as in a
// normal list, with handlers and a start position, and these must have no effect here.
TEST_F(ListItemsTest, TheDraggedCopyHasNoOutlineNoDividerTakesNoTapsAndGrowsTo102)
{
    load(R"(
        import QtQuick
        import QtQuick.Controls
        import Tovra.Views
        Item {
            property int presses: 0
            property int selections: 0
            property real progress: 0
            ProxyDecorator {
                objectName: "proxy"
                y: 100; width: 300; height: 60
                animationValue: parent.progress
                ItemPositionProvider {
                    position: Enums.ItemPosition.start
                    SelectedDecorationListItem {
                        objectName: "row"
                        title: Label { text: "a.com" }
                        onPressed: presses++
                        onSelected: selections++
                    }
                }
            }
        }
    )");
    QQuickItem* proxy = find(u"proxy"_s);
    QQuickItem* row = find(u"row"_s);
    ASSERT_TRUE(proxy && row);
    EXPECT_TRUE(row->property("isProxy").toBool());
    EXPECT_FALSE(findItem(row, u"decorationDivider"_s)->isVisible());
    QQuickItem* card = findItem(row, u"decorationCard"_s);
    EXPECT_EQ(card->y(), 0) << "the card's own shape, uncut";
    // A start position gives a radius of 24 outside a proxy, so 14 shows that being a proxy
    // outranks the position from the provider.
    EXPECT_EQ(card->property("cornerRadius").toDouble(), 14);
    EXPECT_FALSE(card->property("button").value<QQuickItem*>()->isEnabled());
    // Two ways in are tried: a real tap, which the disabled button has to stop, and a direct call
    // of the row's own press function, which gets past the button.
    click(card);
    QMetaObject::invokeMethod(row, "press");
    // The sum covers both signals at once: neither may have been sent by either attempt.
    EXPECT_EQ(prop("presses").toInt() + prop("selections").toInt(), 0);

    struct Case {
        double progress, scale;
    };
    // Progress runs from 0 to 1 and is clamped outside that range: 2 gives the same 1.02 as 1, and
    // -1 the same scale as 0.
    for (const Case& c : {Case{0, 1}, Case{0.5, 1.01}, Case{1, 1.02}, Case{2, 1.02}, Case{-1, 1}}) {
        root->setProperty("progress", c.progress);
        EXPECT_NEAR(proxy->scale(), c.scale, 1e-6) << c.progress;
    }
    root->setProperty("progress", 0.25);
    // Linear growth would give 1 + 0.02 * 0.25 = 1.005 here. The value at 0.5 can't tell the two
    // apart, since the curve passes through the linear midpoint of 1.01.
    EXPECT_LT(proxy->scale(), 1.005) << "eases in";
}

// The same tap on the card is made twice, before and after isSelecting is switched on, and the two
// counters show which signal it ended in.
TEST_F(ListItemsTest, ASelectingRowTogglesOnATapAndAnIdleOneOpens)
{
    load(R"(
        import QtQuick
        import QtQuick.Controls
        import Tovra.Views
        Column {
            property int presses: 0
            property int selections: 0
            property bool selecting: false
            width: 300
            ItemPositionProvider {
                width: 300
                position: Enums.ItemPosition.startAndEnd
                SelectedDecorationListItem {
                    objectName: "row"
                    isSelecting: selecting
                    title: Label { text: "a.com" }
                    onPressed: presses++
                    onSelected: selections++
                }
            }
        }
    )");
    QQuickItem* row = find(u"row"_s);
    QQuickItem* card = findItem(row, u"decorationCard"_s);
    QQuickItem* box = findItem(row, u"selectionBox"_s);
    ASSERT_TRUE(card && box);
    click(card);
    EXPECT_EQ(prop("presses").toInt(), 1);
    // The box selects even while the row is idle; that is how a selection can begin.
    click(box);
    EXPECT_EQ(prop("selections").toInt(), 1);
    // The scene's handler only counts and leaves the row's selected state alone, so a box that
    // flipped itself on a tap would show up here.
    EXPECT_FALSE(box->property("checked").toBool()) << "the box shows the row's state, not its own";
    root->setProperty("selecting", true);
    click(card);
    // Presses stays at 1 while selections goes from 1 to 2: when selecting, the tap is redirected
    // and doesn't send both signals.
    EXPECT_EQ(prop("presses").toInt(), 1);
    EXPECT_EQ(prop("selections").toInt(), 2);
    // A radius of half the width makes the indicator a circle.
    EXPECT_DOUBLE_EQ(box->property("indicator").value<QQuickItem*>()->property("radius").toDouble(),
                     box->property("indicator").value<QQuickItem*>()->width() / 2);
}

// Scene shared by the delegate tests, one row for each kind of delegate. The answers start as
// "unset" and have a counter beside them, so a callback that ran with undefined can be told from
// one that didn't run. The long list test swaps the declarations of options and current by their
// literal text, so a change of their wording here has to be made there too.
const QByteArray kRowsScene = R"(
    import QtQuick
    import QtQuick.Controls
    import Tovra.Views
    Item {
        id: scene
        property bool on: false
        property int switchCalls: 0
        property var chosen: "unset"
        property int choices: 0
        property int taps: 0
        property var opened: "unset"
        property int openResults: 0
        property var options: ["gvisor", "system", "mixed"]
        property var current: "system"
        KitNavigator {
            id: nav
            objectName: "nav"
            anchors.fill: parent
            initialItem: Column {
                objectName: "home"
                ListItem {
                    objectName: "switchRow"; width: 400; title: "TUN"
                    delegate: ({ type: "switch", value: scene.on, onChanged: function (v) { scene.switchCalls++; scene.on = v } })
                }
                ListItem {
                    objectName: "radioRow"; width: 400; title: "Radio"
                    delegate: ({ type: "radio", value: 1, groupValue: 2, onTap: function () { scene.taps++ } })
                }
                ListItem {
                    objectName: "optionsRow"; width: 400; title: "Stack"
                    delegate: ({ type: "options", title: "Stack", options: scene.options, value: scene.current,
                                 textBuilder: function (o) { return "stack " + o },
                                 onChanged: function (v) { scene.chosen = v; scene.choices++ } })
                }
                ListItem {
                    objectName: "openRow"; width: 400; title: "Bypass"
                    delegate: ({ type: "open", page: detail, onChanged: function (v) { scene.opened = v; scene.openResults++ } })
                }
                ListItem { objectName: "plainRow"; width: 400; title: "Plain"; delegate: ({ type: "other" }) }
            }
        }
        Component {
            id: detail
            Item {
                id: detailPage
                objectName: "detailPage"
                function finish(value) { Kit.safeNestedPop(detailPage, value) }
            }
        }
    }
)";

// The switch doesn't keep the value itself: a tap calls onChanged, the handler writes scene.on,
// and the delegate's value comes back from there. Checking the call count, scene.on and the
// checked state covers that whole loop.
TEST_F(ListItemsTest, ASwitchRowFlipsThroughItsCallbackByRowAndBySwitch)
{
    load(kRowsScene);
    QQuickItem* row = find(u"switchRow"_s);
    QQuickItem* toggle = findItem(row, u"listItemSwitch"_s);
    ASSERT_TRUE(row && toggle);
    EXPECT_TRUE(toggle->isVisible());
    // Taps 40 pixels from the left edge, on the row and away from the switch, to show that the row
    // as a whole flips it. The click on the switch itself comes next and must count once, not
    // twice.
    QTest::mouseClick(&window, Qt::LeftButton, {}, row->mapToScene(QPointF(40, row->height() / 2)).toPoint());
    EXPECT_EQ(prop("switchCalls").toInt(), 1);
    EXPECT_TRUE(prop("on").toBool());
    EXPECT_TRUE(toggle->property("checked").toBool());
    click(toggle);
    EXPECT_EQ(prop("switchCalls").toInt(), 2);
    EXPECT_FALSE(prop("on").toBool());
    EXPECT_FALSE(toggle->property("checked").toBool());

    QQuickItem* radioRow = find(u"radioRow"_s);
    EXPECT_TRUE(findItem(radioRow, u"listItemRadio"_s)->isVisible());
    // The delegate's value is 1 and its groupValue 2, so the radio is off. The tap below only
    // raises the counter, as onTap changes neither of them.
    EXPECT_FALSE(findItem(radioRow, u"listItemRadio"_s)->property("checked").toBool());
    click(radioRow);
    EXPECT_EQ(prop("taps").toInt(), 1);

    // A row without a known delegate ignores taps and shows no control.
    QQuickItem* plain = find(u"plainRow"_s);
    EXPECT_FALSE(findItem(plain, u"listItemTile"_s)->isEnabled());
    EXPECT_FALSE(findItem(plain, u"listItemSwitch"_s)->isVisible());
    EXPECT_FALSE(findItem(plain, u"listItemRadio"_s)->isVisible());
}

TEST_F(ListItemsTest, TheOptionsDialogAnswersWithTheTappedOptionOrNoneWhenDismissed)
{
    load(kRowsScene);
    click(find(u"optionsRow"_s));
    // The 20 seconds are only an upper limit; the wait ends as soon as the condition holds.
    ASSERT_TRUE(QTest::qWaitFor([&] { return routeSettled(); }, 20000));
    const QList<QQuickItem*> rows = findAll(u"optionRow"_s);
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(findItem(rows[0], u"listItemTitle"_s)->property("text").toString(), u"stack gvisor"_s);
    // The scene's current value is "system", the option at index 1, so that radio alone is
    // expected to be on.
    EXPECT_TRUE(findItem(rows[1], u"listItemRadio"_s)->property("checked").toBool());
    EXPECT_FALSE(findItem(rows[0], u"listItemRadio"_s)->property("checked").toBool());
    EXPECT_EQ(find(u"dialogActions"_s)->isVisible(), false) << "no action row";
    click(findItem(rows[2], u"listItemTitle"_s));
    // Waits on the counter and not on the answer, because the counter also moves when the answer
    // is undefined, as in the dismissal below.
    ASSERT_TRUE(QTest::qWaitFor([&] { return prop("choices").toInt() == 1; }, 20000));
    EXPECT_EQ(prop("chosen").toString(), u"mixed"_s);

    click(find(u"optionsRow"_s));
    ASSERT_TRUE(QTest::qWaitFor([&] { return routeSettled(); }, 20000));
    // A point in the window's corner lies outside the dialog, so the tap hits the barrier.
    QTest::mouseClick(&window, Qt::LeftButton, {}, QPoint(5, 5));
    ASSERT_TRUE(QTest::qWaitFor([&] { return prop("choices").toInt() == 2; }, 20000));
    // An undefined from QML arrives as an invalid QVariant. Until then chosen held "mixed", so
    // this also shows that the old answer was overwritten.
    EXPECT_FALSE(prop("chosen").isValid()) << "dismissed: onChanged with none";

    // A change of the radios closes it with the new value as well.
    click(find(u"optionsRow"_s));
    ASSERT_TRUE(QTest::qWaitFor([&] { return routeSettled(); }, 20000));
    // The handler records the answer in chosen but leaves current at "system". Option 0 is
    // therefore still off in this third dialog, and tapping its radio is a real change.
    click(findItem(findAll(u"optionRow"_s)[0], u"listItemRadio"_s));
    ASSERT_TRUE(QTest::qWaitFor([&] { return prop("choices").toInt() == 3; }, 20000));
    EXPECT_EQ(prop("chosen").toString(), u"gvisor"_s);
}

// Sixty options don't fit into a window 600 high, so option 50 can only be seen if the dialog
// scrolls to it on opening.
TEST_F(ListItemsTest, TheCurrentOptionOfALongListIsScrolledIntoView)
{
    QByteArray scene = kRowsScene;
    // QByteArray::replace() does nothing when the text isn't found. The row count of 60 below
    // catches that for the options, and the wait for a scrolled area for the current value.
    scene.replace(R"(property var options: ["gvisor", "system", "mixed"])",
                  "property var options: Array.from({ length: 60 }, (_, i) => i)");
    scene.replace(R"(property var current: "system")", "property var current: 50");
    load(scene, 800, 600);
    click(find(u"optionsRow"_s));
    ASSERT_TRUE(QTest::qWaitFor([&] { return routeSettled(); }, 20000));
    QQuickItem* area = find(u"dialogContent"_s);
    const QList<QQuickItem*> rows = findAll(u"optionRow"_s);
    ASSERT_EQ(rows.size(), 60);
    // The options are the numbers 0 to 59, so the value 50 is also the index of its row.
    QQuickItem* current = rows[50];
    ASSERT_TRUE(QTest::qWaitFor([&] { return area->property("contentY").toDouble() > 0; }, 20000));
    // Mapped to the area itself and not to its content, so 0 is the upper edge of what is visible
    // and the area's height the lower one. The half pixel in the checks allows for fractional
    // positions.
    const double top = current->mapToItem(area, QPointF(0, 0)).y();
    EXPECT_GE(top, -0.5);
    EXPECT_LE(top + current->height(), area->height() + 0.5);
}

// At a width of 900 the detail page goes onto the page stack; the test after this one does the
// same at 500 and finds a route instead. The depth and the number of routes tell the two apart.
TEST_F(ListItemsTest, OutsideTheMobileViewAnOpenRowPushesAFullPageAndPassesItsResult)
{
    load(kRowsScene, 900, 600);
    QQuickItem* nav = find(u"nav"_s);
    click(find(u"openRow"_s));
    QQuickItem* page = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] { return (page = find(u"detailPage"_s)) != nullptr; }, 20000));
    EXPECT_EQ(nav->property("routes").toList().size(), 0) << "a page, not a sheet";
    // Home and the detail page make two.
    EXPECT_EQ(nav->property("depth").toInt(), 2);
    // Ends the page from inside, through its own finish(), which hands the value to
    // Kit.safeNestedPop; the row's onChanged then has to receive it unchanged.
    QMetaObject::invokeMethod(page, "finish", Q_ARG(QVariant, QVariant(QStringList{u"a.com"_s})));
    ASSERT_TRUE(QTest::qWaitFor([&] { return prop("openResults").toInt() == 1; }, 20000));
    EXPECT_EQ(prop("opened").toStringList(), QStringList{u"a.com"_s});

    QQuickItem* stack = find(u"kitPageStack"_s);
    // The arrival of the result doesn't say that the page transition is over, so the next tap
    // waits until the stack is idle.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !stack->property("busy").toBool(); }, 20000));
    // On this second visit the navigator pops the page from outside, with an empty value.
    click(find(u"openRow"_s));
    ASSERT_TRUE(QTest::qWaitFor([&] { return nav->property("depth").toInt() == 2; }, 20000));
    QMetaObject::invokeMethod(nav, "pop", Q_RETURN_ARG(QVariant, *new QVariant), Q_ARG(QVariant, QVariant()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return prop("openResults").toInt() == 2; }, 20000));
    EXPECT_FALSE(prop("opened").isValid()) << "none reaches onChanged too";
}

// The narrow window selects the mobile form, where the page is held by a route and the row's
// onChanged still gets the value given to finish().
TEST_F(ListItemsTest, InTheMobileViewAnOpenRowGrowsThePageOutOfItself)
{
    load(kRowsScene, 500, 700);
    QQuickItem* nav = find(u"nav"_s);
    click(find(u"openRow"_s));
    QQuickItem* page = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] { return (page = find(u"detailPage"_s)) != nullptr; }, 20000));
    EXPECT_EQ(nav->property("routes").toList().size(), 1) << "the open container's surface";
    // Leaves the page time to grow before it is closed again.
    QTest::qWait(350);
    QMetaObject::invokeMethod(page, "finish", Q_ARG(QVariant, QVariant(u"done"_s)));
    ASSERT_TRUE(QTest::qWaitFor([&] { return prop("openResults").toInt() == 1; }, 20000));
    EXPECT_EQ(prop("opened").toString(), u"done"_s);
}

} // namespace

namespace {

// A navigator with the list input page pushed on it over a home page, and the
// message dialogs over both.
const QByteArray kPageScene = R"(
    import QtQuick
    import QtQuick.Controls
    import Tovra.Views
    Item {
        id: scene
        property var given: ["a.com", "b.com", "c.com"]
        property var answer: "unset"
        property int answers: 0
        property Item page: null
        KitNavigator {
            id: nav
            objectName: "nav"
            anchors.fill: parent
            initialItem: Item { objectName: "home" }
        }
        DialogLayer { objectName: "dialogs"; anchors.fill: parent }
        Component { id: listPage; ListInputPage { objectName: "listPage" } }
        function open() {
            page = nav.push(listPage, { title: "Bypass", items: given }, function (list) { answer = list; answers++ })
        }
        function back() { nav.maybePop(undefined) }
    }
)";

// Fixture for the list input page. A test calls open() first: until then model is null, and
// items() and selection() would go through it. Rows, buttons and dialogs are looked up anew on
// each call, since they come and go as the list changes.
class ListInputPageTest : public ListItemsTest {
protected:
    void open(const QStringList& items)
    {
        load(kPageScene, 800, 600);
        // Has to come after load(), which creates the root, and before the call, because the
        // scene's open() reads given at the moment it pushes the page.
        root->setProperty("given", items);
        call("open");
        // Waits for the page and also for the end of the push transition, so that the first taps
        // meet a page at rest.
        ASSERT_TRUE(QTest::qWaitFor([&] { return page() && !stackBusy(); }, 20000));
        model = page()->property("model").value<QObject*>();
        ASSERT_TRUE(model);
    }
    QQuickItem* page() const { return item(u"page"_s); }
    bool stackBusy() const { return find(u"kitPageStack"_s)->property("busy").toBool(); }
    // Reads the page's model and not the rows on screen, so a change shows here at once, while
    // rows() may need a wait until the view has caught up.
    QStringList items() const { return model->property("items").toStringList(); }
    QStringList selection() const { return model->property("selection").toStringList(); }
    // Rows as the user sees them, from top to bottom. The dragged copy has the same object name
    // and is left out by its isProxy flag. Sorting by the position in the window makes rows()[1]
    // the second row whatever order the lookup returns.
    QList<QQuickItem*> rows() const
    {
        QList<QQuickItem*> shown;
        for (QQuickItem* row : findAll(u"listInputRow"_s))
            if (row->isVisible() && !row->property("isProxy").toBool())
                shown.append(row);
        std::sort(shown.begin(), shown.end(), [](QQuickItem* a, QQuickItem* b) {
            return a->mapToScene(QPointF()).y() < b->mapToScene(QPointF()).y();
        });
        return shown;
    }
    // The visible button of that name in the page's title bar, or null; the
    // bar is laid out anew first (a frame), as a user would see it.
    QQuickItem* action(const QString& name)
    {
        // The spy is set up before the frame is asked for, so its swap can't be missed. If none
        // comes within 500 ms the lookup goes ahead all the same.
        QSignalSpy swapped(&window, &QQuickWindow::frameSwapped);
        window.contentItem()->update();
        swapped.wait(500);
        QQuickItem* found = find(name);
        return found && found->isVisible() ? found : nullptr;
    }
    // The topmost route, or null without one; the tests take null to mean that the add or edit
    // dialog has closed.
    QQuickItem* dialog() const
    {
        const QVariantList routes = find(u"nav"_s)->property("routes").toList();
        return routes.isEmpty() ? nullptr : routes.last().value<QQuickItem*>();
    }
    // Opens the add (or, with a row, the edit) dialog and waits for it.
    void openDialog(QQuickItem* row = nullptr)
    {
        // Both ways need an empty selection: while selecting, a tap on a row toggles it, and the
        // add button is not shown.
        if (row)
            click(row);
        else
            click(action(u"listInputAdd"_s));
        ASSERT_TRUE(QTest::qWaitFor([&] { return dialog() && dialog()->opacity() == 1.0; }, 20000));
    }
    // Types with key events sent to the window, so the text goes wherever the focus is; the check
    // above the loop makes sure that is the dialog's field. Keep to plain ASCII, since toLatin1()
    // turns characters outside Latin-1 into 0.
    void type(const QString& text)
    {
        QQuickItem* field = findItem(dialog(), u"addDialogField"_s);
        ASSERT_TRUE(field->hasActiveFocus());
        for (const QChar c : text)
            QTest::keyClick(&window, c.toLatin1());
    }
    // Empties the field with a key press, as a user would, instead of setting its text. An edit
    // dialog opens with the entry's text in it, so this comes before type() there.
    void clearField()
    {
        QQuickItem* field = findItem(dialog(), u"addDialogField"_s);
        QMetaObject::invokeMethod(field, "selectAll");
        QTest::keyClick(&window, Qt::Key_Backspace);
    }
    // An error counts only while its label is visible; a hidden one gives an empty string,
    // whatever text it still holds.
    QString dialogError() const
    {
        QQuickItem* error = findItem(dialog(), u"addDialogError"_s);
        return error->isVisible() ? error->property("text").toString() : QString();
    }
    void confirm() { click(findItem(dialog(), u"addDialogConfirm"_s)); }
    bool dialogGone() const { return dialog() == nullptr; }

    // Set by open() from the page's property; the fixture doesn't delete it.
    QObject* model = nullptr;
};

// The reset button depends on a comparison with the list the page was given: hidden while both are
// empty, shown once "a.com" has been added.
TEST_F(ListInputPageTest, AnEmptyListShowsNoDataAndTheFirstEntryIsARowOfItsOwn)
{
    open({});
    EXPECT_TRUE(find(u"listInputEmpty"_s)->isVisible());
    EXPECT_FALSE(find(u"listInputList"_s)->isVisible());
    EXPECT_EQ(findItem(find(u"listInputEmpty"_s), u"nullStatusLabel"_s)->property("text").toString(), u"No data"_s);
    EXPECT_FALSE(action(u"listInputReset"_s));
    openDialog();
    EXPECT_EQ(findItem(dialog(), u"dialogTitle"_s)->property("text").toString(), u"Add"_s);
    EXPECT_EQ(findItem(dialog(), u"addDialogLabel"_s)->property("text").toString(), u"Value"_s);
    type(u"a.com"_s);
    // The Return key confirms just as the button does.
    QTest::keyClick(&window, Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return dialogGone(); }, 20000));
    EXPECT_EQ(items(), QStringList{u"a.com"_s});
    EXPECT_FALSE(find(u"listInputEmpty"_s)->isVisible());
    // The model already has the entry at this point, but the view may still have to create its
    // row.
    ASSERT_TRUE(QTest::qWaitFor([&] { return rows().size() == 1; }, 20000));
    // A single row is both the first and the last of its block.
    EXPECT_EQ(rows()[0]->property("position").toInt(), int(ItemPosition::startAndEnd));
    EXPECT_TRUE(action(u"listInputReset"_s)) << "the list differs from the given one";
}

TEST_F(ListInputPageTest, TheDialogRefusesATextInTheListAndAnEmptyOneButTakesBlanksAndAnUnchangedEdit)
{
    open({u"a.com"_s, u"b.com"_s});
    openDialog();
    type(u"a.com"_s);
    EXPECT_EQ(dialogError(), u"Current Value already exists"_s) << "checked as the user types";
    confirm();
    // Nothing is expected to happen, so there is no condition to poll; the short pause gives a
    // dialog that wrongly accepted the text a chance to close.
    QTest::qWait(50);
    EXPECT_FALSE(dialogGone());
    clearField();
    EXPECT_EQ(dialogError(), u"Value cannot be empty"_s);
    QTest::keyClick(&window, Qt::Key_Return);
    QTest::qWait(50);
    EXPECT_FALSE(dialogGone());
    // Blanks aren't trimmed: two spaces count as a value of their own and are stored as typed.
    type(u"  "_s);
    EXPECT_EQ(dialogError(), QString());
    confirm();
    ASSERT_TRUE(QTest::qWaitFor([&] { return dialogGone(); }, 20000));
    EXPECT_EQ(items(), (QStringList{u"a.com"_s, u"b.com"_s, u"  "_s}));

    // Editing a row: its text is offered, and confirming it unchanged is fine.
    ASSERT_TRUE(QTest::qWaitFor([&] { return rows().size() == 3; }, 20000));
    openDialog(rows()[1]);
    EXPECT_EQ(findItem(dialog(), u"dialogTitle"_s)->property("text").toString(), u"Edit"_s);
    EXPECT_EQ(findItem(dialog(), u"addDialogField"_s)->property("text").toString(), u"b.com"_s);
    // The duplicate check has to leave out the entry being edited, or "b.com" would be refused
    // because of itself.
    confirm();
    ASSERT_TRUE(QTest::qWaitFor([&] { return dialogGone(); }, 20000));
    EXPECT_EQ(items(), (QStringList{u"a.com"_s, u"b.com"_s, u"  "_s}));
    openDialog(rows()[1]);
    clearField();
    type(u"B.com"_s);
    confirm();
    ASSERT_TRUE(QTest::qWaitFor([&] { return dialogGone(); }, 20000));
    // The edited text takes the old one's place at index 1; nothing is appended.
    EXPECT_EQ(items(), (QStringList{u"a.com"_s, u"B.com"_s, u"  "_s}));

    // A barrier tap leaves everything as it was.
    openDialog();
    type(u"c.com"_s);
    QTest::mouseClick(&window, Qt::LeftButton, {}, QPoint(5, 5));
    ASSERT_TRUE(QTest::qWaitFor([&] { return dialogGone(); }, 20000));
    // Still three entries: the "c.com" typed before the tap was dropped.
    EXPECT_EQ(items().size(), 3);
}

// One back action does one thing: with rows selected it only clears the selection, and without any
// it leaves the page.
TEST_F(ListInputPageTest, ABackActionClearsASelectionFirstAndThenLeavesWithTheList)
{
    open({u"a.com"_s, u"b.com"_s, u"c.com"_s});
    click(findItem(rows()[1], u"selectionBox"_s));
    EXPECT_EQ(selection(), QStringList{u"b.com"_s});
    EXPECT_TRUE(action(u"listInputDelete"_s));
    EXPECT_TRUE(action(u"listInputSelectAll"_s));
    EXPECT_FALSE(action(u"listInputAdd"_s));
    // While selecting, a tap on a row toggles it instead of editing it.
    click(rows()[0]);
    // The second entry was selected first, yet the selection is reported in the order of the list
    // and not in that of the taps.
    EXPECT_EQ(selection(), (QStringList{u"a.com"_s, u"b.com"_s}));
    EXPECT_FALSE(dialog());
    click(action(u"listInputSelectAll"_s));
    EXPECT_EQ(selection().size(), 3);
    click(action(u"listInputSelectAll"_s));
    EXPECT_TRUE(selection().isEmpty()) << "all selected: select all clears";
    EXPECT_TRUE(action(u"listInputAdd"_s));

    // Reaches the box through the row's checkBox property this time. It selects one row, so that
    // the first back action has something to clear.
    click(rows()[2]->property("checkBox").value<QQuickItem*>());
    call("back");
    QTest::qWait(50);
    EXPECT_TRUE(selection().isEmpty());
    EXPECT_EQ(root->property("answers").toInt(), 0) << "the page stays";
    EXPECT_EQ(find(u"nav"_s)->property("depth").toInt(), 2);
    // The scene's back() hands over undefined, yet the callback gets the entries: the page puts
    // its list in place of the value it was popped with.
    call("back");
    ASSERT_TRUE(QTest::qWaitFor([&] { return root->property("answers").toInt() == 1; }, 20000));
    EXPECT_EQ(root->property("answer").toStringList(), (QStringList{u"a.com"_s, u"b.com"_s, u"c.com"_s}));
}

TEST_F(ListInputPageTest, ResetAsksFirstAndRestoresTheGivenList)
{
    open({u"a.com"_s, u"b.com"_s});
    EXPECT_FALSE(action(u"listInputReset"_s));
    openDialog();
    type(u"c.com"_s);
    confirm();
    ASSERT_TRUE(QTest::qWaitFor([&] { return dialogGone() && action(u"listInputReset"_s); }, 20000));
    // Answers the open message dialog, 0 for cancel and any other number for confirm. It returns
    // only after the buttons are gone, so a second call can't pick up those of the previous
    // dialog.
    auto answerMessage = [&](int button) {
        QList<QQuickItem*> buttons;
        ASSERT_TRUE(QTest::qWaitFor([&] { return (buttons = findAll(u"dialogButton"_s)).size() == 2; }, 20000));
        // The row is laid out from the right: find the button by its text.
        const QString label = button == 0 ? u"Cancel"_s : u"Confirm"_s;
        auto it = std::find_if(buttons.begin(), buttons.end(),
                               [&](QQuickItem* b) { return b->property("text").toString() == label; });
        ASSERT_NE(it, buttons.end());
        click(*it);
        ASSERT_TRUE(QTest::qWaitFor([&] { return findAll(u"dialogButton"_s).isEmpty(); }, 20000));
    };
    click(action(u"listInputReset"_s));
    answerMessage(0);
    EXPECT_EQ(items(), (QStringList{u"a.com"_s, u"b.com"_s, u"c.com"_s})) << "cancelled: the changes stay";
    click(action(u"listInputReset"_s));
    answerMessage(1);
    // The reset takes effect some time after the button was tapped, so the list is polled.
    ASSERT_TRUE(QTest::qWaitFor([&] { return items() == QStringList({u"a.com"_s, u"b.com"_s}); }, 20000));
    // The list equals the given one again, which hides the button.
    EXPECT_FALSE(action(u"listInputReset"_s));
}

TEST_F(ListInputPageTest, DeletingEveryEntryLeavesTheEmptyStateAndNoSelection)
{
    open({u"a.com"_s, u"b.com"_s});
    click(findItem(rows()[0], u"selectionBox"_s));
    // One of two rows is selected, so this completes the selection; it would clear it only if both
    // were selected already.
    click(action(u"listInputSelectAll"_s));
    click(action(u"listInputDelete"_s));
    // Deleting works at once and, unlike a reset, without a message to confirm.
    EXPECT_TRUE(items().isEmpty());
    EXPECT_TRUE(selection().isEmpty());
    EXPECT_TRUE(find(u"listInputEmpty"_s)->isVisible());
    EXPECT_TRUE(action(u"listInputAdd"_s));
    EXPECT_TRUE(action(u"listInputReset"_s));
}

// Holds the button down until the copy appears, drags it over the last row and lets go there. The
// order of the entries is checked only after the release.
TEST_F(ListInputPageTest, ALongPressAndADragMoveTheFirstEntryToTheEnd)
{
    open({u"1"_s, u"2"_s, u"3"_s});
    const QList<QQuickItem*> shown = rows();
    ASSERT_EQ(shown.size(), 3);
    const QPoint start = shown[0]->mapToScene(QPointF(40, shown[0]->height() / 2)).toPoint();
    // Nine tenths down the last row, well past its middle, so that the drop lands behind it and
    // not in front.
    const QPoint below = shown[2]->mapToScene(QPointF(40, shown[2]->height() * 0.9)).toPoint();
    QTest::mousePress(&window, Qt::LeftButton, {}, start);
    QQuickItem* proxy = nullptr;
    // No move is sent before the copy exists: it is the long press alone that has to bring it up.
    ASSERT_TRUE(QTest::qWaitFor([&] { return (proxy = find(u"listInputProxy"_s)) != nullptr; }, 20000));
    QQuickItem* copy = findItem(proxy, u"listInputRow"_s);
    ASSERT_TRUE(copy);
    EXPECT_TRUE(copy->property("isProxy").toBool());
    EXPECT_EQ(findItem(copy, u"listItemTitle"_s), nullptr);
    // The full scale is 1.02, so 1.019 means the growth is practically finished before the pointer
    // moves.
    ASSERT_TRUE(QTest::qWaitFor([&] { return proxy->scale() > 1.019; }, 20000)) << "the copy grows while dragged";
    // Multiplying before dividing makes the fifth step land exactly on the end point.
    for (int step = 1; step <= 5; ++step)
        QTest::mouseMove(&window, start + (below - start) * step / 5);
    // The original row serves as the origin: the copy's distance from it must match the way of the
    // pointer, within two pixels.
    EXPECT_NEAR(proxy->mapToScene(QPointF()).y() - shown[0]->mapToScene(QPointF()).y(), below.y() - start.y(), 2)
        << "the copy follows the pointer";
    QTest::mouseRelease(&window, Qt::LeftButton, {}, below);
    // Taking "1" out and putting it at the end gives 2, 3, 1.
    EXPECT_EQ(items(), (QStringList{u"2"_s, u"3"_s, u"1"_s}));
    EXPECT_EQ(find(u"listInputProxy"_s), nullptr);
    EXPECT_FALSE(dialog()) << "the press that dragged opens nothing";
}

} // namespace

namespace {

// A section's entries are its rows with a divider between two neighbours, so n rows have n - 1
// dividers: three rows make five entries, one row stays alone, and an empty section has none.
TEST_F(ListItemsTest, ASectionPutsAZeroHighDividerBetweenNeighboursOnly)
{
    load(R"(
        import QtQuick
        import Tovra.Views
        Column {
            ListSection { objectName: "none"; width: 300 }
            ListSection { objectName: "one"; width: 300; rows: [ListItem { objectName: "a"; title: "A" }] }
            ListSection {
                objectName: "three"; width: 300
                rows: [ListItem { objectName: "a"; title: "A" }, ListItem { objectName: "b"; title: "B" },
                       ListItem { objectName: "c"; title: "C" }]
            }
        }
    )");
    // Lists the object names of a section's entries in order, so that rows and dividers can be
    // compared in one go.
    auto names = [&](const QString& section) {
        QStringList out;
        for (const QVariant& entry : find(section)->property("entries").toList())
            out.append(entry.value<QQuickItem*>()->objectName());
        return out;
    };
    EXPECT_EQ(names(u"none"_s), QStringList());
    EXPECT_EQ(names(u"one"_s), QStringList{u"a"_s});
    const QString d = u"sectionDivider"_s;
    EXPECT_EQ(names(u"three"_s), (QStringList{u"a"_s, d, u"b"_s, d, u"c"_s}));
    // The lookups below start from this section, because a row named "a" also exists in the
    // section with one row.
    QQuickItem* three = find(u"three"_s);
    const QList<QQuickItem*> dividers = findItems(three, d);
    ASSERT_EQ(dividers.size(), 2);
    for (QQuickItem* divider : dividers) {
        EXPECT_EQ(divider->height(), 0);
        EXPECT_EQ(divider->width(), 300);
    }
    // Laid out in that order, the dividers taking no room.
    QQuickItem* a = findItem(three, u"a"_s);
    QQuickItem* b = findItem(three, u"b"_s);
    QQuickItem* c = findItem(three, u"c"_s);
    EXPECT_EQ(b->y(), a->y() + a->height());
    EXPECT_EQ(c->y(), b->y() + b->height());
    EXPECT_EQ(three->height(), a->height() + b->height() + c->height());
}

// The view is given components and not finished rows, so it can create a row when it is needed.
// The counter goes up with the completion of each row.
TEST_F(ListItemsTest, ASectionViewBuildsOnlyTheRowsInView)
{
    load(R"(
        import QtQuick
        import Tovra.Views
        Item {
            property int built: 0
            Component { id: row; ListItem { title: "row"; minTileHeight: 50; Component.onCompleted: built++ } }
            ListSectionView {
                objectName: "view"
                width: 300; height: 200
                rows: Array.from({ length: 1000 }, () => row)
            }
        }
    )");
    QQuickItem* view = find(u"view"_s);
    EXPECT_EQ(view->property("count").toInt(), 1000);
    // At least 50 pixels a row in a view 200 high means about four visible rows. The limit of 20
    // leaves room for some built in advance while still ruling out the whole list.
    const int built = root->property("built").toInt();
    EXPECT_GT(built, 0);
    EXPECT_LT(built, 20) << "lazily, not all thousand";
}

} // namespace
