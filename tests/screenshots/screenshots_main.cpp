// The screenshot harness: runs the client's own start-up and view in a fresh
// home (Chinese texts, light theme, the stand-in core as the client's child),
// puts each screen of the table below on the X screen through the client's
// own calls, and writes each as a PNG grabbed from the screen and cropped to
// the window or menu. A separate run of the client executable gives the
// start-up error screen. Fails when a picture is blank or the CJK fonts are
// missing.
//
//   tovra_screenshots <folder> [picture ...]   (under an X server: xvfb-run, or a
//                                              desktop; only the pictures named)
#include "client_run.h"
#include "common/app_path.h"
#include "common/wait_for_task.h"
#include "core/core_controller.h"
#include "display/display_kit.h"
#include "l10n/current_app_localizations.h"
#include "managers/system_tray.h"
#include "pages/tovra/account/tovra_shell_state.h"
#include "pages/tovra/account_page/account_page_model.h"
#include "pages/tovra/checkout/checkout_page_model.h"
#include "pages/tovra/checkout/order_flow.h"
#include "pages/tovra/checkout/payment_web_dialog_state.h"
#include "pages/tovra/home/home_page_model.h"
#include "pages/tovra/settings/page/settings_page_model.h"
#include "pages/tovra/settings/rules/custom_rules_model.h"
#include "providers/global_state.h"
#include "providers/service_cells.h"
#include "providers/settings_cells.h"
#include "providers/state_container.h"
#include "screenshots/screen_grab.h"
#include "screenshots/separate_client.h"
#include "support/wait_until.h"
#include "views/dialog_host.h"
#include "views/status_manager.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <stdexcept>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace tovra::screenshots {
namespace {

// What a screen needs: the client running in this process, and a folder for
// homes of separate runs.
struct Stage {
    ClientRun& run;
    QString scratch;
};

// A screen on display: the area to grab and how to take it down again.
struct Shown {
    QRect area;
    std::function<void()> takeDown;
};

[[noreturn]] void fail(const QString& why) { throw std::runtime_error(why.toStdString()); }

// A screen that cannot be taken in this run, and why (not a failure).
struct Skipped : std::runtime_error {
    using std::runtime_error::runtime_error;
};

using test::hangGuard;

void waitFor(const std::function<bool()>& condition, const QString& what, std::chrono::milliseconds limit = hangGuard)
{
    if (!QTest::qWaitFor(condition, int(limit.count())))
        fail(what + u" did not happen within %1 ms"_s.arg(limit.count()));
}

// Fails unless the screen shows what its picture is meant to; takes it down
// first, so the next screen starts clean.
void check(const Shown& shown, bool holds, const QString& what)
{
    if (holds)
        return;
    if (shown.takeDown)
        shown.takeDown();
    fail(u"not shown as meant: "_s + what);
}

QRect windowArea(QQuickWindow* window)
{
    if (!window || !window->isVisible())
        fail(u"the main window is not shown"_s);
    return window->frameGeometry();
}

// The branded shell's state, through the shell the window shows.
pages::account::TovraShellState* shellState(Stage& stage)
{
    QQuickWindow* window = stage.run.window();
    auto* view = window ? window->findChild<QQuickItem*>(u"TovraShell"_s) : nullptr;
    auto* state = view ? view->property("shellState").value<pages::account::TovraShellState*>() : nullptr;
    if (!state)
        fail(u"the window shows no shell"_s);
    return state;
}

// A visible item of the window by name, the dialogs over it included.
QQuickItem* shownItem(Stage& stage, const QString& name)
{
    QQuickWindow* window = stage.run.window();
    for (QQuickItem* item : window ? window->findChildren<QQuickItem*>(name) : QList<QQuickItem*>())
        if (item->isVisible())
            return item;
    return nullptr;
}

// The demo gateway's accounts (any e-mail signs in to the first with the
// demo's password; the second's plan is near its limit and ends soon).
constexpr const char* demoEmail = "demo@tovra.test";
constexpr const char* renewalEmail = "renew@tovra.test";
constexpr const char* demoPassword = "demo1234";

bool besideGateway() { return !qEnvironmentVariableIsEmpty("TOVRA_SCREENSHOTS_GATEWAY"); }

void requireGateway()
{
    if (!besideGateway())
        throw Skipped("no demo gateway beside this run (scripts/screenshots.sh starts one)");
}

// Ends the dialog (a TovraModalDialog) that holds the named item with
// `result`, and waits for the item to go.
void finishDialogOf(Stage& stage, const QString& name, const QVariant& result)
{
    QPointer<QObject> popup = shownItem(stage, name);
    while (popup && !popup->inherits("QQuickPopup"))
        popup = popup->parent();
    if (popup)
        QMetaObject::invokeMethod(popup, "finish", Q_ARG(QVariant, result));
    if (!QTest::qWaitFor([&stage, name] { return !shownItem(stage, name); }, int(hangGuard.count())))
        std::fprintf(stderr, "%s did not close\n", qUtf8Printable(name));
}

// Signs in as `email` (signing out whoever else is signed in) and waits for
// the account.
void signInAs(Stage& stage, const char* email)
{
    pages::account::TovraShellState* state = shellState(stage);
    const QString wanted = QString::fromLatin1(email);
    pages::account::TovraShellSession* session = state->session();
    if (session->signedIn() && session->email().toString() == wanted)
        return;
    if (session->signedIn()) {
        session->signOut();
        waitFor([session] { return !session->signedIn() && !session->loginBusy(); }, u"the sign-out"_s);
    }
    session->handleLogin(wanted, QString::fromLatin1(demoPassword));
    waitFor([state] { return state->session()->signedIn() && !state->accountState()->homeAccountLoading(); },
            u"the sign-in"_s);
    // The demo's notice pops up once a run, after its first sign-in (it may
    // take long to come, and must not cover a later picture): "今日不再提示".
    static bool noticeSeen = false;
    if (noticeSeen)
        return;
    noticeSeen = true;
    if (QTest::qWaitFor([&stage] { return shownItem(stage, u"noticeBody"_s) != nullptr; }, int(hangGuard.count())))
        finishDialogOf(stage, u"noticeBody"_s, true);
    else
        std::fprintf(stderr, "the demo's notice did not show after the first sign-in\n");
}

// The backend a shown item of the window holds in `property`.
template <class T>
T* shownBackend(Stage& stage, const char* property)
{
    // Dialogs are popups, which are not items: every visible object counts.
    QQuickWindow* window = stage.run.window();
    for (QObject* object : window ? window->findChildren<QObject*>() : QList<QObject*>())
        if (object->property("visible").toBool())
            if (T* backend = qobject_cast<T*>(object->property(property).value<QObject*>()))
                return backend;
    return nullptr;
}

Shown signIn(Stage& stage)
{
    pages::account::TovraShellState* state = shellState(stage);
    waitFor([state] { return !state->booting(); }, u"the end of the boot view"_s);
    Shown shown{windowArea(stage.run.window()), {}};
    check(shown, !state->session()->signedIn() && shownItem(stage, u"loginCard"_s), u"the sign-in view"_s);
    return shown;
}

// The registration dialog over the sign-in view, its settings read.
Shown registration(Stage& stage)
{
    pages::account::TovraShellState* state = shellState(stage);
    state->session()->showRegisterDialog();
    waitFor([&stage] { return shownItem(stage, u"authBody"_s) != nullptr; }, u"the registration dialog"_s);
    QPointer<QObject> popup = shownItem(stage, u"authBody"_s);
    while (popup && !popup->inherits("QQuickPopup"))
        popup = popup->parent();
    waitFor([popup] { return popup && popup->property("opened").toBool(); }, u"the dialog's entrance"_s);
    return {windowArea(stage.run.window()), [popup, &stage] {
                if (popup)
                    QMetaObject::invokeMethod(popup, "close");
                if (!QTest::qWaitFor([&stage] { return !shownItem(stage, u"authBody"_s); }, int(hangGuard.count())))
                    std::fprintf(stderr, "the registration dialog did not close\n");
            }};
}

// A sign-in the gateway refuses: a wrong password. Without a gateway beside
// the run (the test command) the request itself fails; either way the
// failure dialog shows.
Shown signInFailure(Stage& stage)
{
    pages::account::TovraShellState* state = shellState(stage);
    DialogHost* dialogs = stage.run.dialogs();
    if (!dialogs)
        fail(u"the client has no dialog host"_s);
    state->session()->handleLogin(QString::fromLatin1(demoEmail), u"not-the-password"_s);
    waitFor([dialogs] { return !dialogs->dialogs().isEmpty(); }, u"the failure dialog"_s);
    const QVariantMap dialog = dialogs->dialogs().constLast().toMap();
    const int id = dialog.value(u"id"_s).toInt();
    Shown shown{windowArea(stage.run.window()), [dialogs, id, state] {
                    dialogs->answer(id, 0);
                    if (!QTest::qWaitFor([state] { return !state->session()->loginBusy(); }, int(hangGuard.count())))
                        std::fprintf(stderr, "the sign-in stayed busy\n");
                }};
    check(shown, dialog.value(u"title"_s) == u"登录失败"_s, u"the dialog titled \"登录失败\""_s);
    if (besideGateway())
        check(shown, dialog.value(u"body"_s) == u"邮箱或密码不正确"_s,
              u"the wrong password's text \"邮箱或密码不正确\", not "_s + dialog.value(u"body"_s).toString());
    return shown;
}

// The home page after a sign-in to the demo gateway, connected through the
// stand-in core, with the chosen node's delay; runs only beside it.
pages::home::HomePageModel* homeModel(Stage& stage)
{
    auto* state = shellState(stage);
    state->selectPage(pages::account::TovraPage::home);
    waitFor([&stage] { return shownItem(stage, u"connectButton"_s) != nullptr; }, u"the home page"_s);
    pages::home::HomePageModel* model = nullptr;
    waitFor([&] { return (model = shownBackend<pages::home::HomePageModel>(stage, "model")) != nullptr; },
            u"the home page's model"_s);
    return model;
}

Shown home(Stage& stage)
{
    requireGateway();
    signInAs(stage, demoEmail);
    pages::home::HomePageModel* model = homeModel(stage);
    if (!QTest::qWaitFor([model] { return model->hasNodes() && !model->connectBusy(); }, int(hangGuard.count())))
        fail(u"no nodes within %1 s (plan %2, group \"%3\", status \"%4\")"_s
                 .arg(std::chrono::duration_cast<std::chrono::seconds>(hangGuard).count())
                 .arg(model->active())
                 .arg(model->displayGroupName(), model->header()->statusText()));
    if (!model->connected())
        model->tapConnect();
    waitFor([model] { return model->connected() && !model->connectBusy(); }, u"the connection"_s);
    QQuickItem* delay = nullptr;
    waitFor(
        [&] {
            delay = shownItem(stage, u"rowDelay"_s);
            const QString text = delay ? delay->property("text").toString() : QString();
            return text.endsWith(u" ms"_s) || text == u"超时"_s;
        },
        u"the node's delay"_s);
    // The entrance of the button, the meter and the card.
    QTest::qWait(600);
    Shown shown{windowArea(stage.run.window()), {}};
    check(shown, model->card()->mode() == u"rule"_s, u"rule mode"_s);
    return shown;
}

// Shows a message in the client's queue, long enough for the picture, and
// gives how to take it down again, the queue's own time back.
std::function<void()> showToast(Stage& stage, const QString& text, QVariantMap& card)
{
    StatusManagerState* toasts = stage.run.toasts();
    if (!toasts)
        fail(u"the client has no toast queue"_s);
    const auto usual = toasts->duration;
    toasts->duration = 60s;
    toasts->message(text, std::nullopt);
    waitFor([toasts] { return !toasts->shown().isEmpty(); }, u"the toast's showing"_s);
    card = toasts->shown().constFirst().toMap();
    return [toasts, id = card.value(u"id"_s).toString(), usual] {
        toasts->cancelMessage(id);
        toasts->duration = usual;
    };
}

// The client in the dark theme and in English, once the home page's connect
// button speaks English; `restore` brings back the theme and language it had.
void darkInEnglish(Stage& stage, std::function<void()>& restore)
{
    StateContainer* cells = stage.run.cells();
    const ThemeProps theme = cells->read(themeSettingProvider());
    const AppSettingProps app = cells->read(appSettingProvider());
    restore = [cells, theme, app] {
        cells->set(themeSettingProvider(), theme);
        cells->set(appSettingProvider(), app);
    };
    cells->update(themeSettingProvider(), [](ThemeProps props) {
        props.themeMode = ThemeMode::dark;
        return props;
    });
    cells->update(appSettingProvider(), [](AppSettingProps props) {
        props.locale = u"en"_s;
        return props;
    });
    waitFor([] { return globalState().theme().scheme().dark; }, u"the dark theme"_s);
    waitFor(
        [&stage] {
            QQuickItem* hint = shownItem(stage, u"connectHint"_s);
            return hint && hint->property("text").toString().startsWith(u"Tap to"_s);
        },
        u"the connect button in English"_s);
    QTest::qWait(600);
}

// The connected home page in the dark theme and in English at the default
// window size, a message over it: the disc's lines whole, the card frosted.
Shown homeDarkEnglish(Stage& stage)
{
    Shown shown = home(stage);
    std::function<void()> restore;
    darkInEnglish(stage, restore);
    QVariantMap card;
    const std::function<void()> dismiss =
        showToast(stage, u"Node delay test finished: the fastest node is chosen"_s, card);
    // The card's entrance, and its blurred backdrop made off the UI thread.
    QTest::qWait(1500);
    shown.takeDown = [dismiss, restore] {
        dismiss();
        restore();
    };
    QQuickItem* notifier = shownItem(stage, u"notifierCard"_s);
    QQuickItem* hint = shownItem(stage, u"connectHint"_s);
    check(shown, notifier && notifier->property("frosted").toBool(), u"the dark card frosted"_s);
    check(shown, hint && !hint->property("truncated").toBool(), u"the disc's hint whole"_s);
    return shown;
}

// The chain proxy settings over the connected home page.
Shown chainSettings(Stage& stage)
{
    requireGateway();
    signInAs(stage, demoEmail);
    homeModel(stage)->openChainSettings();
    waitFor([&stage] { return shownItem(stage, u"chainPanel"_s) != nullptr; }, u"the chain settings"_s);
    QTest::qWait(500);
    return {windowArea(stage.run.window()), [&stage] { finishDialogOf(stage, u"chainPanel"_s, {}); }};
}

// The signed-in demo home page with what its function `open` shows, once
// the item named `shownName` is there.
void openOnHomePage(Stage& stage, const char* open, const QString& shownName, const QString& what)
{
    requireGateway();
    signInAs(stage, demoEmail);
    homeModel(stage);
    QQuickItem* page = shownItem(stage, u"homePage"_s);
    if (!page || !QMetaObject::invokeMethod(page, open))
        fail(u"the home page cannot open "_s + what);
    waitFor([&stage, shownName] { return shownItem(stage, shownName) != nullptr; }, what);
}

// The dialog the home page offers when the service's profile gave no node.
Shown nodeRecovery(Stage& stage)
{
    openOnHomePage(stage, "openNodeRecovery", u"recoveryRefresh"_s, u"the node recovery dialog"_s);
    QTest::qWait(500);
    return {windowArea(stage.run.window()), [&stage] { finishDialogOf(stage, u"recoveryRefresh"_s, {}); }};
}

// The node picker over the connected home page: the demo's nodes with their
// delays, the chosen one checked.
Shown nodePicker(Stage& stage)
{
    openOnHomePage(stage, "openNodePicker", u"nodeList"_s, u"the node picker"_s);
    QTest::qWait(1500);
    return {windowArea(stage.run.window()), [&stage] {
                if (QQuickItem* shown = shownItem(stage, u"homePage"_s))
                    QMetaObject::invokeMethod(shown, "closeNodePicker");
                if (!QTest::qWaitFor([&stage] { return !shownItem(stage, u"nodeList"_s); }, int(hangGuard.count())))
                    std::fprintf(stderr, "the node picker did not close\n");
            }};
}

// The second demo account's home page, 600 wide: its plan ends within days
// and 93 % of its traffic is used, so the expiring and reset notices show.
Shown homeNotices(Stage& stage)
{
    requireGateway();
    signInAs(stage, renewalEmail);
    pages::home::HomePageModel* model = homeModel(stage);
    waitFor([model] { return model->notices()->planExpiring() && model->notices()->showResetNotice(); },
            u"both notices"_s);
    QQuickWindow* window = stage.run.window();
    const QSize usual = window->size();
    window->resize(600, usual.height());
    waitFor([window] { return window->width() == 600; }, u"the narrow window"_s);
    QTest::qWait(700);
    return {windowArea(window), [window, usual] { window->resize(usual); }};
}

// The tray menu as a click on the icon pops it, at a fixed point.
Shown trayMenu(Stage& stage)
{
    SystemTray* tray = stage.run.tray();
    QMenu* menu = tray ? tray->menu() : nullptr;
    if (!menu)
        fail(u"the client has no tray menu"_s);
    menu->popup(QPoint(900, 120));
    waitFor([menu] { return menu->isVisible(); }, u"the tray menu's popping up"_s);
    return {menu->geometry(), [menu] { menu->hide(); }};
}

Shown toast(Stage& stage)
{
    QVariantMap card;
    Shown shown{windowArea(stage.run.window()), showToast(stage, u"延迟检测完成"_s, card)};
    check(shown, card.value(u"icon"_s) == u"bolt"_s && card.value(u"accent"_s) == u"success"_s,
          u"the toast's lightning icon and green accent"_s);
    return shown;
}

Shown commonDialog(Stage& stage)
{
    DialogHost* dialogs = stage.run.dialogs();
    if (!dialogs)
        fail(u"the client has no dialog host"_s);
    const AppLocalizations& texts = currentAppLocalizations();
    MessageOptions options;
    options.title = texts.tip();
    auto asking = std::make_shared<QCoro::Task<std::optional<bool>>>(
        globalState().showMessage(texts.resetPageChangesTip(), options));
    waitFor([dialogs] { return !dialogs->dialogs().isEmpty(); }, u"the dialog's showing"_s);
    const QVariantMap dialog = dialogs->dialogs().constLast().toMap();
    const int id = dialog.value(u"id"_s).toInt();
    Shown shown{windowArea(stage.run.window()), [dialogs, id, asking] {
                    dialogs->answer(id, 0);
                    if (!QTest::qWaitFor([asking] { return asking->isReady(); }, int(hangGuard.count())))
                        std::fprintf(stderr, "the dialog's answer did not arrive\n");
                }};
    QStringList labels;
    for (const QVariant& button : dialog.value(u"buttons"_s).toList())
        labels.append(button.toMap().value(u"label"_s).toString());
    check(shown, dialog.value(u"title"_s) == u"提示"_s && labels == QStringList{u"取消"_s, u"确定"_s},
          u"the dialog's title \"提示\" and its buttons \"取消\" and \"确定\""_s);
    return shown;
}

// A real start-up failure in a separate run of the executable: the key store
// cannot be written where a regular file stands in for its folder. The
// client of this process steps aside meanwhile.
Shown initError(Stage& stage)
{
    QPointer<QQuickWindow> own = stage.run.window();
    if (own)
        own->hide();
    const QString home = QDir(stage.scratch).filePath(u"init-error"_s);
    QDir().mkpath(home);
    const QString blocker = QDir(home).filePath(u"not-a-folder"_s);
    QFile file(blocker);
    if (!file.open(QIODevice::WriteOnly) || file.write("a regular file\n") < 0)
        fail(u"cannot write "_s + blocker);
    file.close();
    auto client =
        std::make_shared<SeparateClient>(QCoreApplication::applicationDirPath() + u"/tovra"_s, home,
                                         QStringList{u"TOVRA_REGISTRY_FILE="_s + blocker + u"/registry.json"_s});
    const auto area = client->waitForWindow(u"Init Failed"_s, hangGuard);
    if (!area)
        fail(u"the start-up error screen did not show; the client "_s + client->report());
    return {*area, [client, own] {
                if (own)
                    own->show();
            }};
}

// Signed in to the demo gateway (as the home screen leaves it), on `page`;
// runs only beside the demo gateway.
pages::account::TovraShellState* onPage(Stage& stage, pages::account::TovraPage page)
{
    requireGateway();
    signInAs(stage, demoEmail);
    pages::account::TovraShellState* state = shellState(stage);
    state->selectPage(page);
    waitFor([state, page] { return state->page() == page; }, u"the page"_s);
    return state;
}

// The backend a page item publishes under `property`.
template <class T>
T* pageBackend(Stage& stage, const QString& item, const char* property)
{
    T* backend = nullptr;
    waitFor(
        [&] {
            QQuickItem* shown = shownItem(stage, item);
            backend = shown ? shown->property(property).value<T*>() : nullptr;
            return backend != nullptr;
        },
        item);
    return backend;
}

Shown accountPane(Stage& stage, const QString& pane)
{
    onPage(stage, pages::account::TovraPage::account);
    auto* account = pageBackend<pages::account_page::AccountPageModel>(stage, u"accountPage"_s, "account");
    account->setPane(pane);
    QTest::qWait(600);
    return {windowArea(stage.run.window()), [account] { account->setPane(u"main"_s); }};
}
Shown account(Stage& stage) { return accountPane(stage, u"main"_s); }
Shown accountOrders(Stage& stage) { return accountPane(stage, u"orders"_s); }

Shown settingsPane(Stage& stage, const QString& pane, const QString& ready)
{
    onPage(stage, pages::account::TovraPage::settings);
    auto* settings = pageBackend<pages::settings::SettingsPageModel>(stage, u"settingsPage"_s, "settings");
    waitFor([settings] { return settings->ready(); }, u"the stored settings"_s);
    settings->setPane(pane);
    waitFor([&stage, ready] { return shownItem(stage, ready) != nullptr; }, ready);
    QTest::qWait(600);
    return {windowArea(stage.run.window()), [settings] { settings->setPane(u"main"_s); }};
}
Shown settings(Stage& stage) { return settingsPane(stage, u"main"_s, u"signOut"_s); }
Shown diagnostics(Stage& stage) { return settingsPane(stage, u"diagnostics"_s, u"copyDiagnostics"_s); }
Shown rules(Stage& stage) { return settingsPane(stage, u"rules"_s, u"ruleList"_s); }

Shown rulesImport(Stage& stage)
{
    Shown shown = settingsPane(stage, u"rules"_s, u"ruleList"_s);
    QQuickItem* pane = nullptr;
    for (QQuickItem* item : stage.run.window()->findChildren<QQuickItem*>())
        if (item->property("model").value<pages::settings::CustomRulesModel*>())
            pane = item;
    auto* rules = pane ? pane->property("model").value<pages::settings::CustomRulesModel*>() : nullptr;
    if (!rules)
        fail(u"the rules pane has no backend"_s);
    rules->setAdvanced(true);
    rules->importField()->setText(u"DOMAIN-SUFFIX,example.com,PROXY\nDOMAIN-KEYWORD,tracker,REJECT\n"
                                  u"GEOIP,CN,DIRECT,no-resolve"_s);
    waitFor([&stage] { return shownItem(stage, u"importRules"_s) != nullptr; }, u"the importer"_s);
    QTest::qWait(400);
    return shown;
}

// The checkout page of the demo's second plan with the demo coupon checked,
// its payment methods and the bottom bar with the amounts.
Shown checkout(Stage& stage)
{
    pages::account::TovraShellState* state = onPage(stage, pages::account::TovraPage::store);
    waitFor([state] { return state->planList().size() >= 2; }, u"the plans"_s);
    dynamic_cast<pages::checkout::OrderFlow*>(state->orderActions())->buy(QVariantMap{{u"id"_s, u"2"_s}});
    pages::checkout::CheckoutPageModel* page = nullptr;
    waitFor([&] { return (page = shownBackend<pages::checkout::CheckoutPageModel>(stage, "viewModel")) != nullptr; },
            u"the checkout page"_s);
    waitFor([page] { return !page->loadingMethods(); }, u"the payment methods"_s);
    page->setCouponText(u"TOVRA10"_s);
    page->checkCoupon();
    waitFor([page] { return !page->checkingCoupon(); }, u"the coupon's check"_s);
    // Scrolled to the end: the coupon and the payment methods above the bar.
    if (QQuickItem* scroll = shownItem(stage, u"checkoutScroll"_s))
        scroll->setProperty("contentY", std::max(0.0, scroll->property("contentHeight").toDouble() - scroll->height()));
    QTest::qWait(500);
    // The page stays for the payment screen, unless it is not as meant.
    const Shown shown{windowArea(stage.run.window()), [page] { page->back(); }};
    check(shown, page->methodsError().isEmpty() && page->methods().size() == 2,
          u"the two payment methods, not "_s + page->methodsError());
    check(shown, page->hasDiscount(), u"the coupon's discount, not "_s + page->couponNotice());
    return {shown.area, {}};
}

// The stand-in provider's payment page in the payment dialog, after the
// checkout page's confirmation.
Shown payment(Stage& stage)
{
    requireGateway();
    auto* page = shownBackend<pages::checkout::CheckoutPageModel>(stage, "viewModel");
    if (!page)
        fail(u"no checkout page (the checkout screen leaves it open)"_s);
    page->submit();
    pages::checkout::PaymentWebDialogState* payment = nullptr;
    waitFor(
        [&] { return (payment = shownBackend<pages::checkout::PaymentWebDialogState>(stage, "payment")) != nullptr; },
        u"the payment dialog"_s);
    waitFor([payment] { return payment->initialised() && payment->progress() >= 100; }, u"the payment page"_s);
    QTest::qWait(800);
    Shown shown{windowArea(stage.run.window()), [&stage] { finishDialogOf(stage, u"paymentSurface"_s, false); }};
    check(shown, payment->errorText().isEmpty() && payment->browserAvailable(),
          u"the page in the dialog, not "_s + payment->errorText());
    return shown;
}

// The order left unpaid is offered again on the next purchase.
Shown pendingOrder(Stage& stage)
{
    pages::account::TovraShellState* state = onPage(stage, pages::account::TovraPage::store);
    waitFor([state] { return !state->orderBusy(); }, u"the end of the purchase"_s);
    dynamic_cast<pages::checkout::OrderFlow*>(state->orderActions())->buy(QVariantMap{{u"id"_s, u"2"_s}});
    // The checkout page again; its confirmation finds the unpaid order.
    pages::checkout::CheckoutPageModel* page = nullptr;
    waitFor([&] { return (page = shownBackend<pages::checkout::CheckoutPageModel>(stage, "viewModel")) != nullptr; },
            u"the checkout page"_s);
    waitFor([page] { return !page->loadingMethods(); }, u"the payment methods"_s);
    page->submit();
    waitFor([&stage] { return shownItem(stage, u"pendingSurface"_s) != nullptr; }, u"the pending-order dialog"_s);
    waitFor([&stage] { return shownItem(stage, u"pendingSpinner"_s) == nullptr; }, u"its payment methods"_s);
    QTest::qWait(500);
    return {windowArea(stage.run.window()), [&stage] { finishDialogOf(stage, u"pendingSurface"_s, {}); }};
}

// The screens, in the order they are taken; a new screen is one line here.
struct Screen {
    const char* file;
    Shown (*show)(Stage&);
};
// clang-format off
const Screen screens[] = {
    {"sign-in.png", signIn},
    {"register.png", registration},
    {"sign-in-failure.png", signInFailure},
    {"home.png", home},
    {"node-picker.png", nodePicker},
    {"node-recovery.png", nodeRecovery},
    {"chain-settings.png", chainSettings},
    {"checkout.png", checkout},
    {"payment.png", payment},
    {"pending-order.png", pendingOrder},
    {"account.png", account},
    {"account-orders.png", accountOrders},
    {"settings.png", settings},
    {"diagnostics.png", diagnostics},
    {"rules.png", rules},
    {"rules-import.png", rulesImport},
    {"home-notices.png", homeNotices},
    {"tray-menu.png", trayMenu},
    {"toast.png", toast},
    {"home-dark-en.png", homeDarkEnglish},
    {"common-dialog.png", commonDialog},
    {"init-error.png", initError},
};
// clang-format on

// Takes one screen; gives the reason it failed, or an empty text.
QString take(const Screen& screen, Stage& stage, const QDir& out)
{
    try {
        Shown shown = screen.show(stage);
        const QImage picture = grabSettled(shown.area);
        if (shown.takeDown)
            shown.takeDown();
        if (const auto blank = blankReason(picture))
            return u"blank: "_s + *blank;
        const QString path = out.filePath(QString::fromLatin1(screen.file));
        if (!picture.save(path))
            return u"cannot write "_s + path;
        std::printf("%s: %dx%d at %d,%d\n", qUtf8Printable(path), picture.width(), picture.height(), shown.area.x(),
                    shown.area.y());
        return {};
    } catch (const Skipped& e) {
        std::printf("%s: skipped: %s\n", screen.file, e.what());
        return {};
    } catch (const std::exception& e) {
        return QString::fromStdString(e.what());
    }
}

// A fresh home for the client of this process, the Chinese locale, the X
// platform and the light palette of no particular desktop, before the
// application object reads any of them. Separate runs inherit them all but
// the home.
void prepareEnvironment(const QString& home)
{
    for (const QString& pair : homeEnvironment(home))
        qputenv(qPrintable(pair.section(u'=', 0, 0)), QFile::encodeName(pair.section(u'=', 1)));
    qputenv("LANG", "zh_CN.UTF-8");
    qputenv("LC_ALL", "zh_CN.UTF-8");
    qputenv("LANGUAGE", "zh_CN");
    qputenv("QT_QPA_PLATFORM", "xcb");
    qputenv("QT_QPA_PLATFORMTHEME", "generic");
}

int run(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <folder for the pictures> [picture ...]\n", argv[0]);
        return 2;
    }
    // Only the pictures named after the folder, when any are.
    QStringList only;
    for (int i = 2; i < argc; ++i)
        only.append(QString::fromLocal8Bit(argv[i]));
    QTemporaryDir scratch(QDir::tempPath() + u"/tovra-screenshots-XXXXXX"_s);
    if (!scratch.isValid()) {
        std::fprintf(stderr, "no scratch folder: %s\n", qUtf8Printable(scratch.errorString()));
        return 1;
    }
    prepareEnvironment(scratch.filePath(u"home"_s));

    ClientRun::prepareApplication();
    QApplication app(argc, argv);
    const QDir out(QDir::current().absoluteFilePath(QFile::decodeName(argv[1])));
    if (!QDir().mkpath(out.path())) {
        std::fprintf(stderr, "cannot create %s\n", qUtf8Printable(out.path()));
        return 1;
    }
    if (const auto missing = missingFonts()) {
        std::fprintf(stderr, "%s\n", qUtf8Printable(*missing));
        return 1;
    }

    auto client = std::make_unique<ClientRun>(app);
    if (const std::optional<int> ended = client->start({})) {
        std::fprintf(stderr, "the client's start-up ended with code %d\n", *ended);
        return 1;
    }
    if (!client->initError().isEmpty()) {
        std::fprintf(stderr, "the client's start-up failed: %s\n", qUtf8Printable(client->initError()));
        return 1;
    }
    int failed = 0;
    if (QTest::qWaitFor([&client] { return client->isAttached(); }, int(hangGuard.count()))) {
        Stage stage{*client, scratch.path()};
        for (const Screen& screen : screens) {
            if (!only.isEmpty() && !only.contains(QString::fromLatin1(screen.file)))
                continue;
            const QString why = take(screen, stage, out);
            if (!why.isEmpty()) {
                ++failed;
                std::fprintf(stderr, "%s: %s\n", screen.file, qUtf8Printable(why));
            }
        }
    } else {
        std::fprintf(stderr, "the client did not attach within %lld ms\n", qlonglong(hangGuard.count()));
        ++failed;
    }
    // The stand-in core is the run's child: it goes first, then the run. (The
    // client's exit path would end this process with its own exit code.)
    try {
        waitForTask(client->cells()->read(coreControllerProvider())->destroy());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "the core did not stop: %s\n", e.what());
        ++failed;
    }
    client.reset();
    return failed == 0 ? 0 : 1;
}

} // namespace
} // namespace tovra::screenshots

int main(int argc, char** argv) { return tovra::screenshots::run(argc, argv); }
