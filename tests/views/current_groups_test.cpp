// The groups as the state holds them at the moment of the call.
#include "views/proxies/current_groups.h"

#include "providers/app_state_cells.h"
#include "providers/global_state.h"

#include <gtest/gtest.h>

using namespace tovra;
using namespace Qt::StringLiterals;

namespace {

// The name runs through to the contents as well: "B" yields one node called "B-node", so two
// groups made here differ in more than their own name when lists are compared.
Group group(const QString& name)
{
    Group g;
    g.name = name;
    g.all = {Proxy{name + u"-node"_s, u"Shadowsocks"_s, std::nullopt}};
    return g;
}

class CurrentGroupsTest : public ::testing::Test {
protected:
    void SetUp() override { globalState().setContainer(&cells); }
    void TearDown() override { globalState().setContainer(nullptr); }
    StateContainer cells;
};

} // namespace

TEST_F(CurrentGroupsTest, EmptyBeforeTheCoreReportsGroupsAndWithoutAState)
{
    EXPECT_TRUE(getGroups().isEmpty());
    // Taking the container away covers a call made with no state at all, which must give an empty
    // list too rather than fail.
    globalState().setContainer(nullptr);
    EXPECT_TRUE(getGroups().isEmpty());
}

TEST_F(CurrentGroupsTest, EachCallTakesTheGroupsOfItsMomentInTheirOrder)
{
    // B stands before A on purpose: a result sorted by name would pass with A, B but fails here.
    cells.set(groupsProvider(), QList<Group>{group(u"B"_s), group(u"A"_s)});
    const QList<Group> before = getGroups();
    cells.set(groupsProvider(), QList<Group>{group(u"C"_s)});
    const QList<Group> after = getGroups();

    EXPECT_EQ(before, (QList<Group>{group(u"B"_s), group(u"A"_s)}));
    EXPECT_EQ(after, QList<Group>{group(u"C"_s)});
    // Taking the groups subscribes to nothing: the cell may go unwatched.
    cells.set(groupsProvider(), QList<Group>{});
    // The list taken earlier must keep C although the cell is now empty, so the result is a value
    // of its own and not a view into the cell.
    EXPECT_EQ(after, QList<Group>{group(u"C"_s)});
    EXPECT_TRUE(getGroups().isEmpty());
}
