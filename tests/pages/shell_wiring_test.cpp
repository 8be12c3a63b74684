// Every control of the shell's screens, pressed on the mounted shell, and the
// operation of the shell state it reaches with its arguments. A page whose
// request nobody handles, or that passes the wrong arguments, fails its row.
// A new control is one more row.
#include "shell_view_fixture.h"

#include <QDateTime>
#include <QSignalSpy>
#include <QVariantList>

#include <gtest/gtest.h>

using namespace tovra;
using namespace tovra::shell;
using namespace tovra::test;
using namespace Qt::StringLiterals;

namespace {

// Who is signed in when the control is pressed.
enum class Account { signedOut, noPlan, activePlan, expiringPlan };

struct Row {
    const char* name;
    Account account;
    // The page shown first (ignored while signed out).
    TovraPage page;
    // The control's object name.
    const char* control;
    // What the press reaches: an operation of the state, or "supportChat"
    // for the shell's own support request.
    const char* operation;
    QVariantList arguments;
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

    struct Reached {
        QString operation;
        QVariantList arguments;
    };
    QList<Reached> reached;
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
    QQuickItem* control = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        control = findItem(root.get(), QString::fromLatin1(row.control));
        return control && control->isVisible() && control->isEnabled();
    })) << row.control;
    // Let the start-up's own requests settle first.
    waitUntil([] { return false; }, std::chrono::milliseconds(100));

    QObject::connect(shown, &TovraShellState::operationRequested, [this](const QString& op, const QVariantList& args) {
        reached.append(Reached{op, args});
    });
    QSignalSpy support(root.get(), SIGNAL(supportRequested()));
    clickItem(control);
    if (QString::fromLatin1(row.operation) == u"supportChat"_s) {
        EXPECT_EQ(support.size(), 1);
        EXPECT_TRUE(reached.isEmpty());
        return;
    }
    ASSERT_TRUE(waitUntil([&] { return !reached.isEmpty(); })) << "nothing reached from " << row.control;
    EXPECT_EQ(reached.first().operation, QString::fromLatin1(row.operation));
    EXPECT_EQ(reached.first().arguments, row.arguments);
}

INSTANTIATE_TEST_SUITE_P(Controls, ShellWiringTest, ::testing::ValuesIn(rows),
                         [](const ::testing::TestParamInfo<Row>& info) { return std::string(info.param.name); });

} // namespace
