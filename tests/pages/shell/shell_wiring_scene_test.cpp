// Every control of the shell's screens, pressed on the mounted shell, and the
// operation of the shell state it reaches with its arguments. A page whose
// request nobody handles, or that passes the wrong arguments, fails its row.
// A new control is one more row.
#include "shell_view_fixture.h"

#include "actions/app_container.h"
#include "pages/tovra/account_page/account_page_model.h"
#include "pages/tovra/home/home_page_model.h"
#include "pages/tovra/settings/diagnostics/diagnostics_pane_model.h"
#include "pages/tovra/settings/page/settings_page_model.h"
#include "pages/tovra/settings/rules/custom_rules_model.h"
#include "providers/app_state_cells.h"

#include <QDateTime>
#include <QTest>

#include <algorithm>
#include <QSignalSpy>
#include <QVariantList>

#include <gtest/gtest.h>

using namespace tovra;
using namespace tovra::pages::account;
using namespace tovra::pages::settings;
using namespace tovra::test;
using namespace Qt::StringLiterals;

namespace {

// Who is signed in when the control is pressed. nodesPlan: an active plan
// and a core with a group of nodes; nearLimitPlan: a plan on sale with a
// reset pack, its traffic used up (the next period may start early).
enum class Account { signedOut, noPlan, activePlan, expiringPlan, nodesPlan, nearLimitPlan };

struct Row {
    const char* name;
    Account account;
    // The page shown first (ignored while signed out).
    TovraPage page;
    // The control's object name.
    const char* control;
    // What the press reaches: an operation of the state or of a page's
    // backend, or "supportChat" for the shell's own support request; "home:"
    // an operation of the home page's model, "page:" a signal of the home
    // page (a request the shell answers), "toast:" a transient message,
    // "opens:" or "closes:" an item of the window that appears or goes; empty
    // for a control that only closes what it is on.
    const char* operation;
    QVariantList arguments;
    // Pressed first, in order, when the control sits behind them (a pane,
    // a dialog, the picker).
    QList<const char*> openers = {};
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
    {"ChainSettingsClose", Account::activePlan, TovraPage::home, "closeButton", "closes:chainPanel", {}, {"chainTile"}},
    // The reset notice (the account's plan is among the plans the shell loads).
    {"HomeResetCheckIn", Account::nearLimitPlan, TovraPage::home, "resetCheckIn", "checkIn", {}},
    {"HomeResetBuy", Account::nearLimitPlan, TovraPage::home, "buyResetTraffic", "buyResetTraffic", {u"7"_s}},
    {"HomeResetNewPeriod", Account::nearLimitPlan, TovraPage::home, "startNewPeriod", "openNewPeriod", {}},
    {"HomeResetDismiss", Account::nearLimitPlan, TovraPage::home, "dismissReset", "dismissResetNotice", {}},
    // Without nodes the node row opens the recovery dialog.
    {"HomeNodeRowRecovery", Account::activePlan, TovraPage::home, "nodeRow", "opens:recoveryRefresh", {}},
    {"RecoveryRefresh",
     Account::activePlan,
     TovraPage::home,
     "recoveryRefresh",
     "refreshProfile",
     {true, false},
     {"nodeRow"}},
    {"RecoveryClose", Account::activePlan, TovraPage::home, "recoveryClose", "closes:recoveryRefresh", {}, {"nodeRow"}},
    // With nodes, the node picker.
    {"HomeNodeRowPicker", Account::nodesPlan, TovraPage::home, "nodeRow", "opens:nodePicker", {}},
    {"PickerChoose", Account::nodesPlan, TovraPage::home, "node-n2", "home:chooseNode", {u"n2"_s}, {"nodeRow"}},
    {"PickerRefresh",
     Account::nodesPlan,
     TovraPage::home,
     "pickerRefresh",
     "refreshProfile",
     {true, false},
     {"nodeRow"}},
    {"PickerTest", Account::nodesPlan, TovraPage::home, "pickerTest", "toast:正在检测节点延迟...", {}, {"nodeRow"}},
    {"PickerBack", Account::nodesPlan, TovraPage::home, "pickerBack", "closes:nodePicker", {}, {"nodeRow"}},
    // The store.
    {"StoreRefresh", Account::noPlan, TovraPage::store, "storeRefresh", "refreshClientData", {false}},
    {"StoreBuy", Account::noPlan, TovraPage::store, "buyButton", "createOrder", {u"7"_s}},
    // The account page.
    {"AccountRefresh", Account::noPlan, TovraPage::account, "accountRefresh", "refreshClientData", {false}},
    {"AccountInvite", Account::noPlan, TovraPage::account, "openInvite", "setPane", {u"invite"_s}},
    {"AccountTraffic", Account::noPlan, TovraPage::account, "openTraffic", "setPane", {u"traffic"_s}},
    {"AccountOrders", Account::noPlan, TovraPage::account, "openOrders", "setPane", {u"orders"_s}},
    {"AccountWalletTransfer",
     Account::noPlan,
     TovraPage::account,
     "transferConfirm",
     "transferCommission",
     {QVariant()},
     {"walletTransfer"}},
    {"AccountGenerateInvite",
     Account::noPlan,
     TovraPage::account,
     "generateInviteCode",
     "generateInviteCode",
     {},
     {"openInvite"}},
    {"AccountInviteTransfer",
     Account::noPlan,
     TovraPage::account,
     "transferCancel",
     "",
     {},
     {"openInvite", "inviteTransfer"}},
    {"AccountTrafficRefresh",
     Account::noPlan,
     TovraPage::account,
     "trafficRefresh",
     "loadTrafficRecords",
     {false},
     {"openTraffic"}},
    {"AccountOrdersRefresh",
     Account::noPlan,
     TovraPage::account,
     "ordersRefresh",
     "loadOrders",
     {false},
     {"openOrders"}},
    // The settings page.
    {"SettingsRefresh", Account::noPlan, TovraPage::settings, "settingsRefresh", "refreshClientData", {false}},
    {"OfficialWebsite", Account::noPlan, TovraPage::settings, "officialWebsite", "openConfiguredUrl", {u""_s}},
    {"SettingsLanguage", Account::noPlan, TovraPage::settings, "languageRow", "setPane", {u"language"_s}},
    {"SettingsLanguageChoice",
     Account::noPlan,
     TovraPage::settings,
     "languageChoice2",
     "setLocale",
     {u"en"_s},
     {"languageRow"}},
    {"SettingsAppearance", Account::noPlan, TovraPage::settings, "appearanceRow", "setPane", {u"appearance"_s}},
    {"SettingsThemeChoice",
     Account::noPlan,
     TovraPage::settings,
     "themeChoice2",
     "setThemeMode",
     {2},
     {"appearanceRow"}},
    {"SettingsAutostart", Account::noPlan, TovraPage::settings, "autoLaunchSwitch", "toggleAutoLaunch", {true}},
    {"SettingsDnsOverride", Account::noPlan, TovraPage::settings, "dnsOverrideSwitch", "toggleDnsOverride", {true}},
    {"SettingsAllowLan", Account::noPlan, TovraPage::settings, "allowLanSwitch", "setAllowLan", {true}},
    {"SettingsCopyLan", Account::noPlan, TovraPage::settings, "copyLanAddress", "copyLanAddress", {}},
    {"SettingsJoinGroup", Account::noPlan, TovraPage::settings, "joinGroup", "openConfiguredUrl", {u""_s}},
    {"SettingsRules", Account::noPlan, TovraPage::settings, "customRules", "setPane", {u"rules"_s}},
    {"RulesBack", Account::noPlan, TovraPage::settings, "rulesBack", "setPane", {u"main"_s}, {"customRules"}},
    {"RulesAddTop", Account::noPlan, TovraPage::settings, "rulesAddTop", "addQuickRule", {}, {"customRules"}},
    {"RulesAdd", Account::noPlan, TovraPage::settings, "addRule", "addQuickRule", {}, {"customRules"}},
    {"RulesAdvanced", Account::noPlan, TovraPage::settings, "advancedMode", "setAdvanced", {true}, {"customRules"}},
    {"SettingsDiagnostics", Account::noPlan, TovraPage::settings, "windowsDiagnostics", "setPane", {u"diagnostics"_s}},
    {"DiagnosticsRefresh",
     Account::noPlan,
     TovraPage::settings,
     "refreshDiagnostics",
     "refreshDiagnostics",
     {},
     {"windowsDiagnostics"}},
    {"ChangePassword", Account::noPlan, TovraPage::settings, "changePassword", "showChangePasswordDialog", {}},
    {"SignOut", Account::noPlan, TovraPage::settings, "logoutConfirm", "signOut", {}, {"signOut"}},
    {"SignOutCancelled", Account::noPlan, TovraPage::settings, "logoutCancel", "", {}, {"signOut"}},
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
        const QByteArray later = QByteArray::number(QDateTime::currentSecsSinceEpoch() + 20 * 86400);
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
        case Account::nearLimitPlan:
            gateway(0).setData("/client/account", R"({"email":"acc@b.c","transferEnable":100,"upload":50,)"
                                                  R"("download":50,"planId":7,"planName":"Pro","allowNewPeriod":true,)"
                                                  R"("resetDay":12,"expiredAt":)"
                                                      + later + "}");
            gateway(0).setData("/client/store/plans",
                               R"({"plans":[{"id":7,"name":"Pro","monthPrice":1500,"resetPrice":500}]})");
            storeSession(3600);
            return;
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
        return current() == (signedIn ? u"frame"_s : u"loginView"_s) && (!signedIn || shown->accountState()->current());
    }));
    if (signedIn && row.page != TovraPage::home) {
        shown->selectPage(row.page);
        ASSERT_TRUE(waitUntil([&] { return shown->page() == row.page; }));
    }
    for (const char* name : row.openers) {
        QQuickItem* opener = nullptr;
        ASSERT_TRUE(waitUntil([&] { return (opener = shownItem(name)) != nullptr; })) << name;
        // The page's entrance ends first: the control is where it stays.
        waitUntil([] { return false; }, std::chrono::milliseconds(400));
        press(opener);
    }
    QQuickItem* control = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (control = shownItem(row.control)) != nullptr; })) << row.control;
    // Let the start-up's own requests settle first, and what opened enter.
    waitUntil([] { return false; }, std::chrono::milliseconds(250));
    // The account page ignores its refresh while the account it shows still
    // loads: the press waits for that load, however long a loaded machine
    // makes it.
    for (QObject* object : root->findChildren<QObject*>() + window.contentItem()->findChildren<QObject*>())
        if (auto* account = qobject_cast<pages::account_page::AccountPageModel*>(object))
            ASSERT_TRUE(waitUntil([&] { return !account->refreshing(); })) << "the account page still loads";

    QObject::connect(shown, &TovraShellState::operationRequested, [this](const QString& op, const QVariantList& args) {
        reached.append(Reached{op, args});
    });
    QQuickItem* homePage = findItem(root.get(), u"homePage"_s);
    if (auto* home = homePage ? homePage->property("model").value<pages::home::HomePageModel*>() : nullptr)
        QObject::connect(home, &pages::home::HomePageModel::operationRequested,
                         [this](const QString& op, const QVariantList& args) {
                             reached.append(Reached{u"home:"_s + op, args});
                         });
    // The pages' backends report what reached them too.
    const auto record = [this](const QString& op, const QVariantList& args) { reached.append(Reached{op, args}); };
    // The shell is no QObject child of the window: both trees are searched.
    for (QObject* object : root->findChildren<QObject*>() + window.contentItem()->findChildren<QObject*>()) {
        if (auto* settings = qobject_cast<pages::settings::SettingsPageModel*>(object))
            QObject::connect(settings, &pages::settings::SettingsPageModel::operationRequested, record);
        else if (auto* rules = qobject_cast<pages::settings::CustomRulesModel*>(object))
            QObject::connect(rules, &pages::settings::CustomRulesModel::operationRequested, record);
        else if (auto* diagnostics = qobject_cast<pages::settings::DiagnosticsPaneModel*>(object))
            QObject::connect(diagnostics, &pages::settings::DiagnosticsPaneModel::operationRequested, record);
        else if (auto* account = qobject_cast<pages::account_page::AccountPageModel*>(object))
            QObject::connect(account, &pages::account_page::AccountPageModel::operationRequested, record);
    }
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
    if (QString::fromLatin1(row.operation).isEmpty()) {
        // A control that only closes what it is on reaches nothing.
        waitUntil([] { return false; }, std::chrono::milliseconds(100));
        EXPECT_TRUE(reached.isEmpty()) << reached.first().operation.toStdString();
        EXPECT_TRUE(waitUntil([&] {
            QQuickItem* left = findItem(window.contentItem(), QString::fromLatin1(row.control));
            return !left || !left->isVisible();
        })) << "it closed";
        return;
    }
    // The page's backend and the shell both report; the row's operation is
    // the one that counts.
    const auto found = [&] {
        return std::find_if(reached.cbegin(), reached.cend(),
                            [&](const Reached& r) { return r.operation == QString::fromLatin1(row.operation); });
    };
    ASSERT_TRUE(waitUntil([&] { return found() != reached.cend(); }))
        << "nothing reached from " << row.control << (reached.isEmpty() ? "" : ", first ")
        << (reached.isEmpty() ? QString() : reached.first().operation).toStdString();
    EXPECT_EQ(found()->arguments, row.arguments);
}

INSTANTIATE_TEST_SUITE_P(Controls, ShellWiringTest, ::testing::ValuesIn(rows),
                         [](const ::testing::TestParamInfo<Row>& info) { return std::string(info.param.name); });

} // namespace
