// A page added as ARCHITECTURE.md says, by an entry in the shell's list of
// pages alone: its sidebar entry shows after the others, choosing it shows
// its page and starts its loads, and the shell's warm-up of the page shown
// reaches it too.
#include "shell_view_fixture.h"

#include "pages/tovra/account/shell_page.h"
#include "pages/tovra/account/shell_page_list.h"
#include "pages/tovra/account/tovra_shell_client_data.h"

#include <gtest/gtest.h>

using namespace tovra;
using namespace tovra::pages::account;
using namespace tovra::test;
using namespace Qt::StringLiterals;

namespace {

// The tests' own page: what it was asked to load, and why.
struct LabPage : ShellPage {
    using ShellPage::ShellPage;
    void load(TovraShellState&, ShellPageLoad why) override { loads.append(why); }
    QList<ShellPageLoad> loads;
};

using AddedPageTest = ShellViewFixture;

TEST_F(AddedPageTest, AnEntryInTheShellsListIsInTheSidebarIsShownAndLoads)
{
    answerAccount();
    storeSession(3600);
    load();
    ASSERT_TRUE(waitUntil([this] { return current() == u"frame"_s && shown->accountState()->current(); }));

    auto* view = new QQmlComponent(&engine, root.get());
    view->setData("import QtQuick\nItem { objectName: \"labPage\" }", QUrl(u"lab.qml"_s));
    ASSERT_TRUE(view->isReady()) << view->errorString().toStdString();
    auto* lab = new LabPage;
    lab->setIcon(u"science"_s);
    lab->setLabel(u"Lab"_s);
    lab->setComponent(view);
    ShellPageList* pages = shown->pages();
    ASSERT_TRUE(pages);
    ASSERT_EQ(pages->count(), 4);
    pages->add(lab);

    // After the four pages the client ships with, which keep their places.
    QQuickItem* entry = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (entry = findItem(root.get(), u"sidebarPage4"_s)) != nullptr; }));
    EXPECT_EQ(findItem(entry, u"navIcon"_s)->property("text").toString(), u"science"_s);
    EXPECT_EQ(findItem(entry, u"navLabel"_s)->property("text").toString(), u"Lab"_s);
    const QStringList shipped{u"首页"_s, u"商城"_s, u"个人中心"_s, u"设置"_s};
    for (int page = 0; page < 4; ++page)
        EXPECT_EQ(findItem(findItem(root.get(), u"sidebarPage"_s + QString::number(page)), u"navLabel"_s)
                      ->property("text")
                      .toString(),
                  shipped[page]);
    EXPECT_FALSE(entry->property("selected").toBool());

    click("sidebarPage4");
    ASSERT_TRUE(waitUntil([this] { return findItem(root.get(), u"labPage"_s) != nullptr; }));
    EXPECT_EQ(shown->page(), TovraPage(4));
    EXPECT_EQ(page(), QString()) << "the page shown is the lab's alone";
    EXPECT_TRUE(findItem(root.get(), u"sidebarPage4"_s)->property("selected").toBool());
    EXPECT_EQ(lab->loads, QList{ShellPageLoad::chosen});

    shown->session()->warmCurrentPageData(false);
    EXPECT_EQ(lab->loads, (QList{ShellPageLoad::chosen, ShellPageLoad::warmUp}));

    // A number past the list is still no page.
    shown->selectPage(5);
    EXPECT_EQ(shown->page(), TovraPage(4));
    EXPECT_EQ(lab->loads.size(), 2);
}

} // namespace
