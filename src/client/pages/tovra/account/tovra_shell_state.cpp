#include "pages/tovra/account/tovra_shell_state.h"

#include "pages/tovra/account/order_actions.h"
#include "pages/tovra/account/plan_helpers.h"
#include "pages/tovra/account/shell_account_actions.h"
#include "pages/tovra/account/shell_check_in.h"
#include "pages/tovra/account/shell_startup_data.h"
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

bool isWideShellLayout(double width) { return width >= 700; }

double shellPageSideMargin(double width) { return isWideShellLayout(width) ? 44 : 20; }

TovraShellState::TovraShellState(QObject* parent)
    : QObject(parent), storeData_(new ShellStoreData(this)), accountLists_(new ShellAccountLists(this)),
      checkInData_(new ShellCheckInData(this)), accountActions_(new ShellAccountActions(*this)),
      checkInAction_(new ShellCheckIn(*this)),
      session_(new TovraShellSession(*this)), account_(new TovraShellAccount(*this)),
      runtimeProfile_(new TovraShellRuntimeProfile(*this)), tun_(new TovraShellTun(*this)),
      announcements_(new TovraShellAnnouncements(*this)), clientData_(new TovraShellClientData(*this))
{
    // The home page waits for an account while signed in without one.
    connect(session_, &TovraShellSession::signedInChanged, account_, &TovraShellAccount::recheckHomeAccountLoading);
    // The lower parts tell what they learnt; the session shows it.
    connect(account_, &TovraShellAccount::emailKnown, session_, &TovraShellSession::setEmail);
    connect(clientData_, &TovraShellClientData::authConfigLoaded, session_, &TovraShellSession::setAuthConfig);
}

TovraShellState::~TovraShellState() { dispose(); }

void TovraShellState::setServices(TovraShellServices* services)
{
    if (services_ == services)
        return;
    // The services are the run's; they are set once, before the start-up.
    if (initialised_) {
        qWarning() << "shell: the services cannot change after the start-up";
        return;
    }
    services_ = services;
    Q_EMIT servicesChanged();
}

void TovraShellState::setDialogs(DialogHost* dialogs)
{
    if (dialogs_ == dialogs)
        return;
    dialogs_ = dialogs;
    Q_EMIT dialogsChanged();
}

QCoro::Task<std::optional<QVariant>> TovraShellState::openDialog(QUrl component, QVariantMap properties,
                                                                 std::chrono::milliseconds limit,
                                                                 std::function<void(QObject*)> created)
{
    // No view to show it in: as if it had been dismissed.
    if (!dialogs_ || !mounted_)
        co_return std::nullopt;
    auto showing = dialogs_->open(std::move(component), std::move(properties), limit, std::move(created));
    std::optional<QVariant> answer = co_await std::move(showing);
    co_return answer;
}

void TovraShellState::componentComplete() { initState(); }

void TovraShellState::initState()
{
    if (initialised_)
        return;
    if (!services_) {
        qWarning() << "shell: no services; the shell stays on its boot view";
        return;
    }
    initialised_ = true;
    mounted_ = true;
    connect(&services_->sessions(), &TovraSessionStore::sessionRefreshed, this,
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
    if (RuntimeProfileStore* store = services_->runtimeProfiles()) {
        try {
            store->scrubLegacyProfileFiles();
        } catch (...) {
            commonPrint().log(u"scrubLegacyTovraProfileFiles: "_s + errorText(std::current_exception()),
                              LogLevel::warning);
        }
    }
    clientData_->preloadStartupClientConfig();
    startDetached(services_->gateway().warmUpGateways(false), u"warmUpGateways"_s);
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
    if (!mounted_)
        return;
    mounted_ = false;
    disconnect(lifecycleListener_);
    clientData_->stopListening();
    // The dialogs the flows wait on close: their answers would find nobody.
    if (dialogs_)
        dialogs_->closeOpened();
    if (refreshTimer_) {
        refreshTimer_->stop();
        refreshTimer_->deleteLater();
        refreshTimer_ = nullptr;
    }
}

bool TovraShellState::refreshTimerActive() const { return refreshTimer_ && refreshTimer_->isActive(); }

void TovraShellState::startDetached(QCoro::Task<void> task, const QString& title)
{
    tasks_.start(std::move(task), title);
}

// ---- for the shell's parts ---------------------------------------------------

void TovraShellState::runAfterNextFrame(std::function<void()> work)
{
    QPointer self{this};
    auto guarded = [self, work = std::move(work)] {
        if (self)
            work();
    };
    if (services_)
        services_->frameHooks().afterNextFrame(std::move(guarded));
    else
        QTimer::singleShot(0, this, std::move(guarded));
}

qint64 TovraShellState::nowMs() const
{
    return services_ ? services_->frameHooks().nowMs() : QDateTime::currentMSecsSinceEpoch();
}

brand::TextContext TovraShellState::textContext() const
{
    return services_ ? services_->frameHooks().textContext() : brand::TextContext{};
}

bool TovraShellState::updatePromptShown() const { return services_ && services_->frameHooks().updatePromptShown(); }

QString TovraShellState::todayKeyNow() const { return todayKey(QDateTime::fromMSecsSinceEpoch(nowMs()).date()); }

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
    ShellPage* entry = pages_ ? pages_->at(int(page)) : nullptr;
    if (!entry) {
        qWarning() << "shell: no page" << int(page);
        return;
    }
    requested(u"selectPage"_s, {int(page)});
    const bool same = page_ == page;
    setPage(page);
    // The current page chosen again is shown afresh.
    if (same && mounted_)
        Q_EMIT pageChanged();
    entry->load(*this, ShellPageLoad::chosen);
}

void TovraShellState::warmCurrentPage()
{
    if (ShellPage* entry = pages_ ? pages_->at(int(page_)) : nullptr)
        entry->load(*this, ShellPageLoad::warmUp);
}

void TovraShellState::showSupportChat()
{
    // Nothing waits on the chat's answer, and a conversation may well last
    // longer than a flow's screen: it stays up to a day.
    constexpr std::chrono::hours chatLimit{24};
    startDetached(openDialog(QUrl(u"qrc:/Tovra/Pages/Support/SupportWebDialog.qml"_s), {}, chatLimit),
                  u"showSupportChat"_s);
}

void TovraShellState::dismissResetNotice()
{
    requested(u"dismissResetNotice"_s);
    setResetNoticeDismissed(true);
}

void TovraShellState::setBooting(bool booting)
{
    assignWhileShown(mounted_, this, booting_, booting, &TovraShellState::bootingChanged);
}

void TovraShellState::setResetNoticeDismissed(bool dismissed)
{
    assignWhileShown(mounted_, this, resetNoticeDismissed_, dismissed, &TovraShellState::resetNoticeDismissedChanged);
}

void TovraShellState::setPage(TovraPage page) { assignWhileShown(mounted_, this, page_, page, &TovraShellState::pageChanged); }

// ---- periodic and foreground work --------------------------------------------

void TovraShellState::refreshTick()
{
    if (!session_->current() || orderBusy())
        return;
    startDetached(clientData_->loadClientConfig(false), u"loadClientConfig"_s);
    if (runtimeProfile()->runtimeProfileNeedsRefresh())
        startDetached(refreshTickAsync(), u"refreshProfile"_s);
}

QCoro::Task<void> TovraShellState::refreshTickAsync()
{
    auto refreshing = runtimeProfile()->refreshProfile(false, true);
    co_await refreshing;
}

void TovraShellState::applicationResumed() { startDetached(syncAfterForegroundResume(), u"resume sync"_s); }

QCoro::Task<void> TovraShellState::syncAfterForegroundResume()
{
    if (booting_ || orderBusy())
        co_return;
    const std::optional<GatewaySession> session = session_->current();
    if (!session || resumeSyncRunning_ || !services_)
        co_return;
    const qint64 now = services_->frameHooks().nowMs();
    if (lastResumeSyncAtMs_ && now - *lastResumeSyncAtMs_ < resumeSyncSpacingMs)
        co_return;
    lastResumeSyncAtMs_ = now;
    resumeSyncRunning_ = true;

    QPointer self{this};
    bool failed = false;
    try {
        auto loading = clientData_->loadClientConfig(false);
        co_await loading;
        if (!self)
            co_return;
        startDetached(services_->gateway().warmUpGateways(false), u"warmUpGateways"_s);

        std::optional<GatewayAccount> account;
        std::exception_ptr fetchError;
        try {
            auto fetching = accountState()->fetchAccount(*session);
            account = co_await fetching;
        } catch (...) {
            fetchError = std::current_exception();
        }
        if (!self)
            co_return;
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
        if (mounted_ && session_->current()) {
            if (!account) {
                auto restoring = runtimeProfile()->restoreRuntimeProfileFromCache(true);
                co_await restoring;
            } else {
                account_->showAccount(*account);
                auto syncing = runtimeProfile()->syncRuntimeProfileForAccount(
                    *session_->current(), *account, {.autoTestDelay = false, .silent = true});
                co_await syncing;
            }
            if (!self)
                co_return;
            clientData_->warmCurrentPageData(false);
        }
    } catch (...) {
        failed = true;
    }
    if (!self)
        co_return;
    if (failed && mounted_ && session_->current())
        startDetached(runtimeProfile()->restoreRuntimeProfileFromCache(true), u"restoreRuntimeProfileFromCache"_s);
    resumeSyncRunning_ = false;
}

void TovraShellState::clearPageData()
{
    if (!mounted_)
        return;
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
    if (orderActions_)
        orderActions_->startLoadPlans();
}

} // namespace tovra::pages::account
