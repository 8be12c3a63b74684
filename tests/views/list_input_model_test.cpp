// The working list of the list input page: every edit by a table of cases,
// with the item-model checker attached from construction, and what QML may
// hand in wrongly (unknown texts, indices out of range, repeated texts).
#include "enum/enum.h"
#include "l10n/app_localizations.h"
#include "views/kit/list_input_model.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <functional>

using namespace tovra;
using namespace Qt::StringLiterals;

namespace {

class ListInputModelTest : public ::testing::Test {
protected:
    // Fixes the language, because the errors of the text field are compared with their English
    // wording.
    void SetUp() override { AppLocalizations::load(Locale{u"en"_s, {}, QString()}); }

    // A model over the list, checked by the item-model tester throughout.
    std::unique_ptr<ListInputModel> make(const QStringList& items)
    {
        auto model = std::make_unique<ListInputModel>();
        // Attached before the list is set, so the signals of that first filling are checked too.
        // In this mode the first broken model rule ends the run instead of leaving a message in
        // the log.
        tester_ = std::make_unique<QAbstractItemModelTester>(model.get(),
                                                             QAbstractItemModelTester::FailureReportingMode::Fatal);
        model->setOriginItems(items);
        return model;
    }

    // Goes through data() as a view does. Comparing this with items() shows that the rows and the
    // list behind them agree.
    static QStringList rows(const ListInputModel& model)
    {
        QStringList texts;
        for (int row = 0; row < model.rowCount(); ++row)
            texts.append(model.data(model.index(row), ListInputModel::TextRole).toString());
        return texts;
    }

    // Lives in the fixture and so longer than the model, which the test body owns. Each make()
    // replaces it, so one model at a time is being checked.
    std::unique_ptr<QAbstractItemModelTester> tester_;
};

TEST_F(ListInputModelTest, EditsChangeTheWorkingListAndNeverTheGivenOne)
{
    using Edit = std::function<void(ListInputModel&)>;
    // items and selection are what is expected after the edit. The selection is compared in the
    // order of the list, not in that of the toggling.
    struct Case {
        const char* name;
        QStringList start;
        Edit edit;
        QStringList items;
        QStringList selection;
    };
    // The target of move() is a gap, counted before the row is taken out: in a list of three, 0 is
    // before the first row and 3 after the last. move(0, 3) therefore takes the first row to the
    // end, and move(1, 3) takes the middle one down by one.
    const QList<Case> cases = {
        {"add appends", {u"a"_s}, [](ListInputModel& m) { EXPECT_TRUE(m.add(u"b"_s)); }, {u"a"_s, u"b"_s}, {}},
        {"add refuses a text in the list",
         {u"a"_s, u"b"_s},
         [](ListInputModel& m) { EXPECT_FALSE(m.add(u"b"_s)); },
         {u"a"_s, u"b"_s},
         {}},
        {"a differently written text is another entry",
         {u"a"_s},
         [](ListInputModel& m) {
             // Texts are compared as they stand, with no folding of case and no trimming, so even
             // blanks make an entry.
             EXPECT_TRUE(m.add(u"A"_s));
             EXPECT_TRUE(m.add(u" a"_s));
             EXPECT_TRUE(m.add(u"  "_s));
         },
         {u"a"_s, u"A"_s, u" a"_s, u"  "_s},
         {}},
        {"edit replaces in place",
         {u"a"_s, u"b"_s, u"c"_s},
         [](ListInputModel& m) { EXPECT_TRUE(m.edit(u"b"_s, u"x"_s)); },
         {u"a"_s, u"x"_s, u"c"_s},
         {}},
        {"edit to itself is allowed",
         {u"a"_s},
         [](ListInputModel& m) { EXPECT_TRUE(m.edit(u"a"_s, u"a"_s)); },
         {u"a"_s},
         {}},
        {"edit to another entry is refused",
         {u"a"_s, u"b"_s},
         [](ListInputModel& m) { EXPECT_FALSE(m.edit(u"a"_s, u"b"_s)); },
         {u"a"_s, u"b"_s},
         {}},
        {"edit of an unknown entry is refused",
         {u"a"_s},
         [](ListInputModel& m) { EXPECT_FALSE(m.edit(u"z"_s, u"y"_s)); },
         {u"a"_s},
         {}},
        {"an edited selected entry stays selected",
         {u"a"_s, u"b"_s},
         [](ListInputModel& m) {
             // The selection is a list of texts, so an edit has to replace the text there as well,
             // or the entry would drop out of it.
             m.toggleSelected(u"b"_s);
             m.edit(u"b"_s, u"c"_s);
         },
         {u"a"_s, u"c"_s},
         {u"c"_s}},
        {"first to the end",
         {u"1"_s, u"2"_s, u"3"_s},
         [](ListInputModel& m) { EXPECT_TRUE(m.move(0, 3)); },
         {u"2"_s, u"3"_s, u"1"_s},
         {}},
        {"last to the front",
         {u"1"_s, u"2"_s, u"3"_s},
         [](ListInputModel& m) { EXPECT_TRUE(m.move(2, 0)); },
         {u"3"_s, u"1"_s, u"2"_s},
         {}},
        {"middle down by one",
         {u"1"_s, u"2"_s, u"3"_s},
         [](ListInputModel& m) { EXPECT_TRUE(m.move(1, 3)); },
         {u"1"_s, u"3"_s, u"2"_s},
         {}},
        {"dropped where it was",
         {u"1"_s, u"2"_s, u"3"_s},
         [](ListInputModel& m) {
             // The gaps 1 and 2 lie directly before and after row 1, so a drop in either leaves
             // the order as it was and is reported as no move.
             EXPECT_FALSE(m.move(1, 1));
             EXPECT_FALSE(m.move(1, 2));
         },
         {u"1"_s, u"2"_s, u"3"_s},
         {}},
        {"indices out of range change nothing",
         {u"1"_s, u"2"_s},
         [](ListInputModel& m) {
             // With two rows the source may be 0 or 1 and the target 0 to 2. The last pair could
             // overflow if an index were adjusted before its range is checked.
             EXPECT_FALSE(m.move(-1, 0));
             EXPECT_FALSE(m.move(2, 0));
             EXPECT_FALSE(m.move(0, 3));
             EXPECT_FALSE(m.move(0, -1));
             EXPECT_FALSE(m.move(INT_MAX, INT_MIN));
         },
         {u"1"_s, u"2"_s},
         {}},
        {"select toggles",
         {u"a"_s, u"b"_s},
         [](ListInputModel& m) {
             // The second toggle of the first entry takes it out again, which leaves the other
             // one.
             m.toggleSelected(u"a"_s);
             m.toggleSelected(u"b"_s);
             m.toggleSelected(u"a"_s);
         },
         {u"a"_s, u"b"_s},
         {u"b"_s}},
        {"an unknown text is not selected",
         {u"a"_s},
         [](ListInputModel& m) { m.toggleSelected(u"zz"_s); },
         {u"a"_s},
         {}},
        {"select all selects every entry",
         {u"a"_s, u"b"_s, u"c"_s},
         [](ListInputModel& m) {
             // A partial selection is filled up and not cleared, and the result follows the list
             // although the middle entry was chosen first.
             m.toggleSelected(u"b"_s);
             m.selectAll();
         },
         {u"a"_s, u"b"_s, u"c"_s},
         {u"a"_s, u"b"_s, u"c"_s}},
        {"select all with all selected clears",
         {u"a"_s, u"b"_s},
         [](ListInputModel& m) {
             m.selectAll();
             m.selectAll();
         },
         {u"a"_s, u"b"_s},
         {}},
        {"select all of nothing selects nothing", {}, [](ListInputModel& m) { m.selectAll(); }, {}, {}},
        {"delete drops the selected in order",
         {u"a"_s, u"b"_s, u"c"_s, u"d"_s},
         [](ListInputModel& m) {
             // Chosen from back to front, to show that the order of choosing has no effect on what
             // remains.
             m.toggleSelected(u"c"_s);
             m.toggleSelected(u"a"_s);
             m.deleteSelected();
         },
         {u"b"_s, u"d"_s},
         {}},
        {"delete of all leaves nothing",
         {u"a"_s, u"b"_s},
         [](ListInputModel& m) {
             m.selectAll();
             m.deleteSelected();
         },
         {},
         {}},
        {"delete without a selection changes nothing",
         {u"a"_s},
         [](ListInputModel& m) { m.deleteSelected(); },
         {u"a"_s},
         {}},
        {"reset restores the given list",
         {u"a"_s, u"b"_s},
         [](ListInputModel& m) {
             // The list goes from a, b to a, b, c, then b, c, a, then x, c, a, so the reset has to
             // undo an addition, a move and an edit together.
             m.add(u"c"_s);
             m.move(0, 3);
             m.edit(u"b"_s, u"x"_s);
             m.reset();
         },
         {u"a"_s, u"b"_s},
         {}},
        {"a repeated given text is kept once", {u"a"_s, u"b"_s, u"a"_s}, [](ListInputModel&) {}, {u"a"_s, u"b"_s}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto model = make(c.start);
        // Asked of the model and not taken from the case, so that the checks below measure against
        // the list the model itself holds as its origin, also when a text was given twice.
        const QStringList given = model->originItems();
        c.edit(*model);
        EXPECT_EQ(model->items(), c.items);
        EXPECT_EQ(rows(*model), c.items);
        EXPECT_EQ(model->selection(), c.selection);
        // Selecting is not a mode of its own: it holds exactly while something is selected.
        EXPECT_EQ(model->isSelecting(), !c.selection.isEmpty());
        EXPECT_EQ(model->originItems(), given);
        // What counts is the content and not whether an edit was made: replacing an entry by
        // itself leaves the list unchanged.
        EXPECT_EQ(model->isChanged(), c.items != given);
        for (int row = 0; row < model->rowCount(); ++row)
            EXPECT_EQ(model->data(model->index(row), ListInputModel::SelectedRole).toBool(),
                      c.selection.contains(rows(*model)[row]));
    }
}

TEST_F(ListInputModelTest, RowsKnowTheirPlaceInTheBlockAfterEveryChange)
{
    // Plain integers, because the model hands positions out as numbers, with -1 for no position.
    const int start = int(ItemPosition::start), middle = int(ItemPosition::middle), end = int(ItemPosition::end),
              single = int(ItemPosition::startAndEnd);
    struct Case {
        int index, count, position;
    };
    // An index outside the list gives -1, and so does any index into an empty list. A single row
    // is start and end at once.
    for (const Case& c : QList<Case>{{0, 1, single},
                                     {0, 2, start},
                                     {1, 2, end},
                                     {0, 3, start},
                                     {1, 3, middle},
                                     {2, 3, end},
                                     {-1, 3, -1},
                                     {3, 3, -1},
                                     {0, 0, -1}}) {
        EXPECT_EQ(ListInputModel::positionOf(c.index, c.count), c.position) << c.index << " of " << c.count;
    }

    auto model = make({});
    auto positions = [&] {
        QList<int> all;
        for (int row = 0; row < model->rowCount(); ++row)
            all.append(model->data(model->index(row), ListInputModel::PositionRole).toInt());
        return all;
    };
    // Set up before the first row is added, so no change is missed.
    QSignalSpy changed(model.get(), &QAbstractItemModel::dataChanged);
    model->add(u"a"_s);
    EXPECT_EQ(positions(), (QList<int>{single}));
    model->add(u"b"_s);
    EXPECT_EQ(positions(), (QList<int>{start, end}));
    // The insertion itself announces just the new row. The old one goes from single to start, and
    // a view learns that only from a change of its data.
    EXPECT_GE(changed.count(), 1) << "the former last row is told it is no longer the end";
    model->add(u"c"_s);
    // The order becomes c, a, b, and every row has a new place in the block.
    model->move(2, 0);
    EXPECT_EQ(positions(), (QList<int>{start, middle, end}));
    // With three rows, index(5) is an invalid index, and data() answers it with an invalid
    // variant.
    EXPECT_FALSE(model->data(model->index(5), ListInputModel::TextRole).isValid());
}

TEST_F(ListInputModelTest, TheFieldRefusesAnExistingTextThenAnEmptyOne)
{
    auto model = make({u"a.com"_s, u"b.com"_s});
    // editing is the text of the entry being changed; an invalid variant means that a new one is
    // being added. An empty error means that the text is accepted.
    struct Case {
        QString text;
        QVariant editing;
        QString error;
    };
    const QString exists = u"Current Value already exists"_s;
    const QString empty = u"Value cannot be empty"_s;
    // An entry's own text is allowed while that entry is edited, but the text of another entry is
    // not. Length is no reason for refusal.
    const QList<Case> cases = {
        {u"c.com"_s, {}, {}},
        {u"a.com"_s, {}, exists},
        {u"a.com"_s, u"a.com"_s, {}}, // confirming an entry unchanged
        {u"b.com"_s, u"a.com"_s, exists},
        {u"A.com"_s, {}, {}},
        {u" a.com"_s, {}, {}},
        {u"   "_s, {}, {}}, // blanks are a text
        {QString(), {}, empty},
        {QString(), u"a.com"_s, empty},
        {QString(100000, u'x'), {}, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(model->fieldError(c.text, c.editing), c.error) << c.text.left(20).toStdString();
    // A null from QML arrives as a valid variant that holds a null pointer, so asking only whether
    // the variant is valid would take it for an edit.
    EXPECT_EQ(model->fieldError(u"a.com"_s, QVariant::fromValue(nullptr)), exists) << "null is adding";
}

TEST_F(ListInputModelTest, ABackActionFirstClearsTheSelection)
{
    auto model = make({u"a"_s, u"b"_s});
    model->toggleSelected(u"a"_s);
    QSignalSpy selection(model.get(), &ListInputModel::selectionChanged);
    // False means that the action was used up on the selection and the page has to stay.
    EXPECT_FALSE(model->backAttempt());
    EXPECT_FALSE(model->isSelecting());
    EXPECT_EQ(selection.count(), 1);
    // With nothing selected any more, the same action is let through.
    EXPECT_TRUE(model->backAttempt());
    EXPECT_EQ(model->items(), (QStringList{u"a"_s, u"b"_s}));
}

TEST_F(ListInputModelTest, ALongListAndLongTextsStayWhole)
{
    QStringList many;
    for (int i = 0; i < 5000; ++i)
        many.append(u"host-%1.example"_s.arg(i));
    auto model = make(many);
    // 1 << 20 is 1048576 characters.
    const QString huge(1 << 20, u'd');
    EXPECT_TRUE(model->add(huge));
    EXPECT_EQ(model->items().last().size(), huge.size());
    // The 5000 hosts take the rows 0 to 4999, so the long text is row 5000.
    EXPECT_TRUE(model->move(5000, 0));
    EXPECT_EQ(model->items().first(), huge);
    model->selectAll();
    // The 5000 hosts and the long text.
    EXPECT_EQ(model->selection().size(), 5001);
    model->deleteSelected();
    EXPECT_EQ(model->count(), 0);
}

} // namespace
