// Every control of the shell's screens, pressed on the mounted shell, and the
// operation of the shell state it reaches with its arguments. A page whose
// request nobody handles, or that passes the wrong arguments, fails its row.
// A new control is one more row.
#include "shell_view_fixture.h"

#include "actions/app_container.h"
#include "pages/tovra/home/home_page_model.h"
#include "providers/app_state_cells.h"

#include <QDateTime>
#include <QTest>

#include <algorithm>
#include <QSignalSpy>
#include <QVariantList>

#include <gtest/gtest.h>

using namespace tovra;
using namespace tovra::shell;
using namespace tovra::test;
using namespace Qt::StringLiterals;

namespace {

// Who is signed in when the control is pressed. nodesPlan: an active plan
// and a core with a group of nodes.
enum class Account { signedOut, noPlan, activePlan, expiringPlan, nodesPlan };

struct Row {
    const char* name;
    Account account;
    // The page shown first (ignored while signed out).
    TovraPage page;
    // The control's object name.
    const char* control;
    // What the press reaches: an operation of the state, or "supportChat"
    // for the shell's own support request; "home:" an operation of the home
    // page's model, "page:" a signal of the home page (a request the shell
    // answers), "toast:" a transient message, "opens:" or "closes:" an item
    // of the window that appears or goes.
    const char* operation;
    QVariantList arguments;
    // A control pressed first (it opens what holds the control).
    const char* before = nullptr;
};

void PrintTo(const Row& row, std::ostream* out) { *out << row.name; }

const Row rows[] = {
    // The sign-in view.
    {"SignIn", Account::signedOut, TovraPage::home, "login", "handleLogin", {}},
    {"Register", Account::signedOut, TovraPage::home, "register", "showRegisterDialog", {}},
    {"ForgotPassword", Account::signedOut, TovraPage::home, "forgotPassword", "showForgotDialog", {}},
    {"SignInSupport", Account::signedOut, TovraPage::home, "floatingSupport", "supportChat", {}},
    // The sidebar.
    {"SidebarHome", Account::noPlan, TovraPage::settings, "sidebarPage0", "selectPage", {0}},
    {"SidebarStore", Account::noPlan, TovraPage::home, "sidebarPage1", "selectPage", {1}},
    {"SidebarAccount", Account::noPlan, TovraPage::home, "sidebarPage2", "selectPage", {2}},
    {"SidebarSettings", Account::noPlan, TovraPage::home, "sidebarPage3", "selectPage", {3}},
    {"SidebarSupport", Account::noPlan, TovraPage::home, "sidebarSupport", "supportChat", {}},
    // The home page.
    {"HomeAnnouncements", Account::noPlan, TovraPage::home, "announcements", "showAnnouncementDialog", {false}},
    {"HomeNoPlanNotice", Account::noPlan, TovraPage::home, "openStore", "selectPage", {1}},
    {"HomeRenew", Account::expiringPlan, TovraPage::home, "renew", "selectPage", {1}},
    {"HomeTun", Account::activePlan, TovraPage::home, "tunSwitch", "toggleTun", {true}},
    {"HomeCheckIn", Account::activePlan, TovraPage::home, "checkIn", "checkIn", {}},
    // The connect button: with no plan it leads to the store; with a plan
    // and no nodes it refreshes them, forced and not silent.
    {"HomeConnectNoPlan", Account::noPlan, TovraPage::home, "connectButton", "selectPage", {1}},
    {"HomeConnectNoNodes", Account::activePlan, TovraPage::home, "connectButton", "refreshProfile", {true, false}},
    {"HomeTunTile", Account::activePlan, TovraPage::home, "tunTile", "toggleTun", {true}},
    {"HomeModeGlobal", Account::activePlan, TovraPage::home, "modeGlobal", "home:chooseMode", {u"global"_s}},
    {"HomeModeRule", Account::activePlan, TovraPage::home, "modeRule", "home:chooseMode", {u"rule"_s}},
    {"HomeChainTile", Account::activePlan, TovraPage::home, "chainTile", "updateChainSettings", {true, u""_s, u""_s}},
    {"HomeChainTileWithNodes",
     Account::nodesPlan,
     TovraPage::home,
     "chainSwitch",
     "updateChainSettings",
     {true, u"n1"_s, u"Proxy"_s}},
    {"HomeChainSettingsOpen", Account::activePlan, TovraPage::home, "chainTile", "opens:chainPanel", {}},
    {"ChainSettingsClose", Account::activePlan, TovraPage::home, "closeButton", "closes:chainPanel", {}, "chainTile"},
    // The reset notice's buttons join once the shell loads its plans (the
    // notice needs the account's plan among them).
    // Without nodes the node row opens the recovery dialog.
    {"HomeNodeRowRecovery", Account::activePlan, TovraPage::home, "nodeRow", "opens:recoveryRefresh", {}},
    {"RecoveryRefresh",
     Account::activePlan,
     TovraPage::home,
     "recoveryRefresh",
     "refreshProfile",
     {true, false},
     "nodeRow"},
    {"RecoveryClose", Account::activePlan, TovraPage::home, "recoveryClose", "closes:recoveryRefresh", {}, "nodeRow"},
    // With nodes, the node picker.
    {"HomeNodeRowPicker", Account::nodesPlan, TovraPage::home, "nodeRow", "opens:nodePicker", {}},
    {"PickerChoose", Account::nodesPlan, TovraPage::home, "node-n2", "home:chooseNode", {u"n2"_s}, "nodeRow"},
    {"PickerRefresh", Account::nodesPlan, TovraPage::home, "pickerRefresh", "refreshProfile", {true, false}, "nodeRow"},
    {"PickerTest", Account::nodesPlan, TovraPage::home, "pickerTest", "toast:正在检测节点延迟...", {}, "nodeRow"},
    {"PickerBack", Account::nodesPlan, TovraPage::home, "pickerBack", "closes:nodePicker", {}, "nodeRow"},
    // The store.
    {"StoreRefresh", Account::noPlan, TovraPage::store, "storeRefresh", "refreshClientData", {false}},
    {"StoreBuy", Account::noPlan, TovraPage::store, "buyButton", "createOrder", {u"7"_s}},
    // The account page.
    {"AccountRefresh", Account::noPlan, TovraPage::account, "accountRefresh", "refreshClientData", {false}},
    // The settings page.
    {"SettingsRefresh", Account::noPlan, TovraPage::settings, "settingsRefresh", "refreshClientData", {false}},
    {"ChangePassword", Account::noPlan, TovraPage::settings, "changePassword", "showChangePasswordDialog", {}},
    {"SignOut", Account::noPlan, TovraPage::settings, "signOut", "signOut", {}},
};

Group nodeGroup()
{
    Group g;
    g.name = u"Proxy"_s;
    g.hidden = false;
    for (const char* n : {"n1", "n2"})
        g.all.append(Proxy{QString::fromLatin1(n), u"Shadowsocks"_s, std::nullopt});
    return g;
}

class ShellWiringTest : public ShellViewFixture, public ::testing::WithParamInterface<Row> {
protected:
    void answer(Account account)
    {
        const QByteArray expiring = QByteArray::number(QDateTime::currentSecsSinceEpoch() + 3 * 86400);
        switch (account) {
        case Account::signedOut:
            return;
        case Account::noPlan:
            gateway(0).setData("/client/account", R"({"email":"acc@b.c"})");
            break;
        case Account::nodesPlan:
            nodes = createStateContainer(AppState{}, Config{}, {});
            nodes->set(groupsProvider(), QList<Group>{nodeGroup()});
            globalState().setContainer(nodes.get());
            [[fallthrough]];
        case Account::activePlan:
            gateway(0).setData("/client/account", R"({"email":"acc@b.c","transferEnable":100,"planName":"季卡"})");
            break;
        case Account::expiringPlan:
            gateway(0).setData("/client/account", R"({"email":"acc@b.c","transferEnable":100,"planName":"季卡",)"
                                                  R"("expiredAt":)"
                                                      + expiring + "}");
            break;
        }
        gateway(0).setData("/client/store/plans", R"({"plans":[{"id":7,"name":"Pro","monthPrice":1500}]})");
        storeSession(3600);
    }
    void TearDown() override
    {
        ShellViewFixture::TearDown();
        if (nodes)
            globalState().setContainer(nullptr);
        nodes.reset();
    }
    // Scrolls the flickables around the item until its centre is in view.
    void bringIntoView(QQuickItem* item)
    {
        for (QQuickItem* p = item->parentItem(); p; p = p->parentItem()) {
            if (!p->inherits("QQuickFlickable"))
                continue;
            const QPointF centre = item->mapToItem(p, QPointF(item->width() / 2, item->height() / 2));
            if (centre.y() >= 0 && centre.y() <= p->height())
                continue;
            const double contentY = p->property("contentY").toDouble();
            const double maxY = std::max(0.0, p->property("contentHeight").toDouble() - p->height());
            p->setProperty("contentY", std::clamp(contentY + centre.y() - p->height() / 2, 0.0, maxY));
        }
        QTest::qWait(20);
    }
    void press(QQuickItem* item)
    {
        bringIntoView(item);
        clickItem(item);
    }
    QQuickItem* shownItem(const char* name)
    {
        QQuickItem* found = windowItem(QString::fromLatin1(name));
        return found && found->isVisible() && found->isEnabled() ? found : nullptr;
    }

    struct Reached {
        QString operation;
        QVariantList arguments;
    };
    QList<Reached> reached;
    std::unique_ptr<StateContainer> nodes;
};

TEST_P(ShellWiringTest, TheControlReachesItsOperation)
{
    const Row& row = GetParam();
    answer(row.account);
    load();
    const bool signedIn = row.account != Account::signedOut;
    ASSERT_TRUE(waitUntil([&] {
        return current() == (signedIn ? u"frame"_s : u"loginView"_s) && (!signedIn || shown->fields().account);
    }));
    if (signedIn && row.page != TovraPage::home) {
        shown->selectPage(row.page);
        ASSERT_TRUE(waitUntil([&] { return shown->page() == int(row.page); }));
    }
    if (row.before) {
        QQuickItem* first = nullptr;
        ASSERT_TRUE(waitUntil([&] { return (first = shownItem(row.before)) != nullptr; })) << row.before;
        press(first);
    }
    QQuickItem* control = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (control = shownItem(row.control)) != nullptr; })) << row.control;
    // Let the start-up's own requests settle first, and what opened enter.
    waitUntil([] { return false; }, std::chrono::milliseconds(250));

    QObject::connect(shown, &TovraShellState::operationRequested, [this](const QString& op, const QVariantList& args) {
        reached.append(Reached{op, args});
    });
    QQuickItem* homePage = findItem(root.get(), u"homePage"_s);
    if (auto* home = homePage ? homePage->property("model").value<pages::HomePageModel*>() : nullptr)
        QObject::connect(home, &pages::HomePageModel::operationRequested,
                         [this](const QString& op, const QVariantList& args) {
                             reached.append(Reached{u"home:"_s + op, args});
                         });
    QSignalSpy support(root.get(), SIGNAL(supportRequested()));
    const QString operation = QString::fromUtf8(row.operation);
    std::unique_ptr<QSignalSpy> pageSignal;
    if (operation.startsWith(u"page:"_s)) {
        ASSERT_TRUE(homePage);
        pageSignal = std::make_unique<QSignalSpy>(homePage, ("2" + operation.mid(5) + "()").toLatin1().constData());
    }
    const qsizetype toastsBefore = toasts.shown.size();
    press(control);
    if (operation == u"supportChat"_s) {
        EXPECT_EQ(support.size(), 1);
        EXPECT_TRUE(reached.isEmpty());
        return;
    }
    if (pageSignal) {
        EXPECT_TRUE(waitUntil([&] { return pageSignal->size() == 1; })) << row.control;
        return;
    }
    if (operation.startsWith(u"toast:"_s)) {
        EXPECT_TRUE(waitUntil([&] { return toasts.shown.mid(toastsBefore).contains(operation.mid(6)); }))
            << toasts.shown.join(u'|').toStdString();
        return;
    }
    if (operation.startsWith(u"opens:"_s) || operation.startsWith(u"closes:"_s)) {
        const bool opens = operation.startsWith(u"opens:"_s);
        const QByteArray name = operation.section(u':', 1).toLatin1();
        EXPECT_TRUE(waitUntil([&] { return (shownItem(name.constData()) != nullptr) == opens; })) << name.constData();
        return;
    }
    ASSERT_TRUE(waitUntil([&] { return !reached.isEmpty(); })) << "nothing reached from " << row.control;
    EXPECT_EQ(reached.first().operation, operation);
    EXPECT_EQ(reached.first().arguments, row.arguments);
}

INSTANTIATE_TEST_SUITE_P(Controls, ShellWiringTest, ::testing::ValuesIn(rows),
                         [](const ::testing::TestParamInfo<Row>& info) { return std::string(info.param.name); });

} // namespace
