/*
 * Builds the shell from its parts, starts and stops their work, and routes between the pages. The
 * parts share one context, which holds the services, the dialogs and the mounted flag that decides
 * whether late results still count. Services must be set before initState; that call then starts
 * the settings, the stored session, the listeners and the periodic timer without waiting for any
 * of them. The session reports back through signals, which the shell turns into page loads, resets
 * and the signed-out view. A timer tick or a return to the foreground refreshes the data, and
 * dispose ends it all.
 */
#include "pages/tovra/account/tovra_shell_state.h"

#include "pages/tovra/account/order_actions.h"
#include "pages/tovra/account/plan_helpers.h"
#include "pages/tovra/account/shell_account_actions.h"
#include "pages/tovra/account/shell_check_in.h"
#include "pages/tovra/account/shell_startup_data.h"
#include "pages/tovra/account/support_chat_dialog.h"
#include "pages/tovra/account/tovra_session_store.h"
#include "pages/tovra/account/tovra_shell_account.h"
#include "pages/tovra/account/tovra_shell_announcements.h"
#include "pages/tovra/account/tovra_shell_runtime_profile.h"
#include "pages/tovra/account/tovra_shell_session.h"
#include "pages/tovra/account/tovra_shell_tun.h"
#include "pages/tovra/account/tovra_shell_services.h"
#include "pages/tovra/brand/gateway_error_texts.h"

#include "actions/core_action.h"
#include "common/print.h"
#include "gateway/gateway_client.h"
#include "views/frame_services.h"
#include "views/record_variant.h"

#include <QGuiApplication>
#include <QTimer>

namespace tovra::pages::account {

// The limit itself counts as wide: 700 gives true, 699.5 gives false. shellPageSideMargin follows
// it, with 44 at 700 and 20 just below.
bool isWideShellLayout(double width) { return width >= 700; }

double shellPageSideMargin(double width) { return isWideShellLayout(width) ? 44 : 20; }

// Each part takes references to parts made before it, so the order matters: the context first,
// then the data, then the parts that act on them. C++ initialises members in the order the class
// declares them, not in the order written here, so a new part needs the right place in the class
// as well.
TovraShellState::TovraShellState(QObject* parent)
    : QObject(parent), context_(new ShellPartContext(this)), storeData_(new ShellStoreData(this)),
      accountLists_(new ShellAccountLists(this)), checkInData_(new ShellCheckInData(this)),
      clientData_(new TovraShellClientData(*context_)),
      announcements_(new TovraShellAnnouncements(*context_, *clientData_)),
      runtimeProfile_(new TovraShellRuntimeProfile(*context_, *clientData_)),
      account_(new TovraShellAccount(*context_, *runtimeProfile_, *checkInData_)),
      accountActions_(new ShellAccountActions(*context_, *account_, *runtimeProfile_, *accountLists_)),
      session_(new TovraShellSession(*context_, {.account = *account_,
                                                 .runtimeProfile = *runtimeProfile_,
                                                 .accountActions = *accountActions_,
                                                 .announcements = *announcements_,
                                                 .clientData = *clientData_,
                                                 .storeData = *storeData_,
                                                 .checkInData = *checkInData_})),
      tun_(new TovraShellTun(*context_, *account_, *runtimeProfile_)),
      checkInAction_(new ShellCheckIn(*context_, *accountActions_, *account_, *checkInData_))
{
    connect(context_, &ShellPartContext::stepStarted, this, &TovraShellState::stepStarted);
    connect(context_, &ShellPartContext::operationRequested, this, &TovraShellState::operationRequested);
    // What the session tells the shell's own values and pages.
    connect(session_, &TovraShellSession::sessionShown, this, [this] { setResetNoticeDismissed(false); });
    connect(session_, &TovraShellSession::bootEnded, this, [this] { setBooting(false); });
    // On signedOut the shell goes back to the home page and empties the lists, so the session
    // needs no knowledge of pages or page data.
    connect(session_, &TovraShellSession::signedOut, this, &TovraShellState::showSignedOut);
    connect(session_, &TovraShellSession::plansWanted, this, &TovraShellState::loadPlans);
    connect(session_, &TovraShellSession::currentPageWanted, this, &TovraShellState::warmCurrentPage);
}

// Harmless after an earlier dispose, which has already lowered the mounted flag and so makes this
// second call return at once.
TovraShellState::~TovraShellState() { dispose(); }

void TovraShellState::setServices(TovraShellServices* services)
{
    if (context_->services() == services)
        return;
    // The services are the run's; they are set once, before the start-up.
    if (initialised_) {
        qWarning() << "shell: the services cannot change after the start-up";
        return;
    }
    context_->setServices(services);
    Q_EMIT servicesChanged();
}

void TovraShellState::setDialogs(DialogHost* dialogs)
{
    if (context_->dialogs() == dialogs)
        return;
    context_->setDialogs(dialogs);
    Q_EMIT dialogsChanged();
}

// QML calls this once the object's properties have been set, so services and dialogs given there
// are in place before the start-up runs.
void TovraShellState::componentComplete() { initState(); }

void TovraShellState::initState()
{
    if (initialised_)
        return;
    TovraShellServices* services = context_->services();
    // Returns before initialised_ is raised, so setServices still accepts services afterwards and
    // initState can be called again.
    if (!services) {
        qWarning() << "shell: no services; the shell stays on its boot view";
        return;
    }
    initialised_ = true;
    // Raised before any work starts, because the setters and the flows started below check it
    // before they show a result.
    context_->setMounted(true);
    // When the store refreshes a session, the new one becomes current here, and flows that read
    // current() afterwards work with it rather than the old one.
    connect(&services->sessions(), &TovraSessionStore::sessionRefreshed, this,
            [this](const GatewaySession& session) { session_->setCurrent(session); });

    // 1. The application's lifecycle: a return to the foreground syncs.
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        lifecycleListener_ =
            connect(app, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
                if (state == Qt::ApplicationActive)
                    applicationResumed();
            });
    // 2.-7. Settings, caches and the gateway, none awaited.
    tun()->ensureTovraDefaults();
    // There may be no profile store, and a failed clean-up is only logged; neither keeps the rest
    // of the start-up from running.
    if (RuntimeProfileStore* store = services->runtimeProfiles()) {
        try {
            store->scrubLegacyProfileFiles();
        } catch (...) {
            commonPrint().log(u"scrubLegacyTovraProfileFiles: "_s + errorText(std::current_exception()),
                              LogLevel::warning);
        }
    }
    clientData_->preloadStartupClientConfig();
    startDetached(services->gateway().warmUpGateways(false), u"warmUpGateways"_s);
    clientData_->refreshAuthConfig();
    tun()->restoreChainSettings();
    // 8. The stored session; its end ends the boot view.
    startDetached(session_->restoreSession(), u"restoreSession"_s);
    // 9.-10. Core start failures, now and from before the shell.
    clientData_->listenForCoreFailures();
    // 11. The periodic refresh.
    refreshTimer_ = new QTimer(this);
    refreshTimer_->setInterval(std::chrono::seconds(refreshIntervalSeconds));
    connect(refreshTimer_, &QTimer::timeout, this, &TovraShellState::refreshTick);
    refreshTimer_->start();
}

void TovraShellState::dispose()
{
    if (!context_->mounted())
        return;
    // Lowered before the dialogs are closed: closing them wakes the flows that wait on them, and
    // those must find the shell unmounted and stop instead of showing more.
    context_->setMounted(false);
    disconnect(lifecycleListener_);
    clientData_->stopListening();
    // The dialogs the flows wait on close: their answers would find nobody.
    if (DialogHost* dialogs = context_->dialogs())
        dialogs->closeOpened();
    // The pointer is cleared along with the deferred deletion, so refreshTimerActive answers false
    // at once and does not touch a timer about to go.
    if (refreshTimer_) {
        refreshTimer_->stop();
        refreshTimer_->deleteLater();
        refreshTimer_ = nullptr;
    }
}

bool TovraShellState::refreshTimerActive() const { return refreshTimer_ && refreshTimer_->isActive(); }

// ---- frame and routing ------------------------------------------------------

void TovraShellState::setPages(ShellPageList* pages)
{
    if (pages_ == pages)
        return;
    pages_ = pages;
    Q_EMIT pagesChanged();
}

void TovraShellState::selectPage(int page) { selectPage(TovraPage(page)); }

void TovraShellState::selectPage(TovraPage page)
{
    // The page is looked up before anything changes, so a number without a page leaves the current
    // one in place.
    ShellPage* entry = pages_ ? pages_->at(int(page)) : nullptr;
    if (!entry) {
        qWarning() << "shell: no page" << int(page);
        return;
    }
    requested(u"selectPage"_s, {int(page)});
    // Taken before setPage overwrites page_. Choosing the current page again changes no value, so
    // the signal has to be sent by hand below.
    const bool same = page_ == page;
    setPage(page);
    // The current page chosen again is shown afresh.
    if (same && mounted())
        Q_EMIT pageChanged();
    entry->load(*this, ShellPageLoad::chosen);
}

// Loads the page already shown, marked as a warm-up and not as the user's choice, so the page can
// tell the two apart.
void TovraShellState::warmCurrentPage()
{
    if (ShellPage* entry = pages_ ? pages_->at(int(page_)) : nullptr)
        entry->load(*this, ShellPageLoad::warmUp);
}

void TovraShellState::showSupportChat()
{
    if (SupportChatDialog* chat = context_->supportChatFor(u"showSupportChat"_s))
        startDetached(chat->showSupportChat(), u"showSupportChat"_s);
}

void TovraShellState::dismissResetNotice()
{
    requested(u"dismissResetNotice"_s);
    setResetNoticeDismissed(true);
}

void TovraShellState::setBooting(bool booting)
{
    assignWhileShown(mounted(), this, booting_, booting, &TovraShellState::bootingChanged);
}

void TovraShellState::setResetNoticeDismissed(bool dismissed)
{
    assignWhileShown(mounted(), this, resetNoticeDismissed_, dismissed, &TovraShellState::resetNoticeDismissedChanged);
}

void TovraShellState::setPage(TovraPage page)
{
    assignWhileShown(mounted(), this, page_, page, &TovraShellState::pageChanged);
}

// ---- periodic and foreground work --------------------------------------------

void TovraShellState::refreshTick()
{
    // A tick without a session or during an order is skipped, not postponed; the next interval
    // asks again.
    if (!session_->current() || orderBusy())
        return;
    startDetached(clientData_->loadClientConfig(false), u"loadClientConfig"_s);
    // The client settings are loaded on each tick that gets this far, the profile only when it
    // reports that it needs it. That refresh is silent, so a failing network raises no dialogs in
    // the background.
    if (runtimeProfile_->runtimeProfileNeedsRefresh())
        startDetached(refreshTickAsync(), u"refreshProfile"_s);
}

QCoro::Task<void> TovraShellState::refreshTickAsync()
{
    auto refreshing = session_->refreshProfile(false, true);
    co_await refreshing;
}

void TovraShellState::applicationResumed() { startDetached(syncAfterForegroundResume(), u"resume sync"_s); }

QCoro::Task<void> TovraShellState::syncAfterForegroundResume()
{
    // During the boot the stored session is still being restored, and an order in progress is not
    // to be disturbed, so both leave the resume without a sync.
    if (booting_ || orderBusy())
        co_return;
    const std::optional<GatewaySession> session = session_->current();
    TovraShellServices* services = context_->services();
    if (!session || resumeSyncRunning_ || !services)
        co_return;
    const qint64 now = services->frameHooks().nowMs();
    // The spacing runs from the start of the last sync. The first resume has no such time and
    // passes, and so does one that comes exactly resumeSyncSpacingMs later.
    if (lastResumeSyncAtMs_ && now - *lastResumeSyncAtMs_ < resumeSyncSpacingMs)
        co_return;
    // Noted before the work begins, so a sync that fails also counts and quick switching between
    // applications does not repeat it each time.
    lastResumeSyncAtMs_ = now;
    resumeSyncRunning_ = true;

    QPointer self{this};
    bool failed = false;
    try {
        auto loading = clientData_->loadClientConfig(false);
        co_await loading;
        if (!self)
            co_return;
        startDetached(context_->services()->gateway().warmUpGateways(false), u"warmUpGateways"_s);

        std::optional<GatewayAccount> account;
        // Kept apart from the outer failure: an ordinary fetch error does not end the sync but
        // leaves the account empty, and the cached profile is used further down.
        std::exception_ptr fetchError;
        try {
            auto fetching = accountState()->fetchAccount(*session);
            account = co_await fetching;
        } catch (...) {
            fetchError = std::current_exception();
        }
        if (!self)
            co_return;
        // Only an expired sign-in is worth a new session, and it gets one refresh and one more
        // fetch. If that second fetch throws, the outer catch takes over and the cache is restored
        // at the end.
        if (fetchError && brand::isAuthExpired(fetchError)) {
            auto refreshing = session_->refreshGatewaySession(*session);
            const std::optional<GatewaySession> refreshed = co_await refreshing;
            if (!self)
                co_return;
            if (refreshed) {
                auto again = accountState()->fetchAccount(*refreshed);
                account = co_await again;
                if (!self)
                    co_return;
            }
        }
        if (mounted() && session_->current()) {
            if (!account) {
                auto restoring = runtimeProfile()->restoreRuntimeProfileFromCache(true);
                co_await restoring;
            } else {
                account_->showAccount(*account);
                // Uses the session current now, not the copy from the start, which the refresh
                // above may have replaced. No delay test and no messages, as the user only came
                // back to the window.
                auto syncing = runtimeProfile()->syncRuntimeProfileForAccount(*session_->current(), *account,
                                                                              {.autoTestDelay = false, .silent = true});
                co_await syncing;
            }
            if (!self)
                co_return;
            // False leaves out the announcement check, so a return to the foreground opens no
            // popup.
            session_->warmCurrentPageData(false);
        }
    } catch (...) {
        failed = true;
    }
    if (!self)
        co_return;
    // Started without being awaited, since the flag below is lowered straight away and this
    // coroutine has nothing left to do with the result.
    if (failed && mounted() && session_->current())
        startDetached(runtimeProfile()->restoreRuntimeProfileFromCache(true), u"restoreRuntimeProfileFromCache"_s);
    // After the flag is raised, the only early returns are those for a destroyed shell, so it is
    // lowered on every other path. Left raised, it would block all later resume syncs.
    resumeSyncRunning_ = false;
}

void TovraShellState::showSignedOut()
{
    setResetNoticeDismissed(false);
    setPage(TovraPage::home);
    clearPageData();
}

void TovraShellState::clearPageData()
{
    if (!mounted())
        return;
    // Emptied at sign-out so that the next account does not start with the lists and the check-in
    // state of the one before.
    storeData_->setPlanList({});
    accountLists_->setInviteList({});
    accountLists_->setOrderList({});
    accountLists_->setTrafficList({});
    checkInData_->setCheckedInToday(false);
    checkInData_->setCheckInAttempted(false);
}

void TovraShellState::loadPlans()
{
    step(u"loadPlans"_s);
    if (OrderActions* actions = context_->orderActions())
        actions->startLoadPlans();
}

} // namespace tovra::pages::account
