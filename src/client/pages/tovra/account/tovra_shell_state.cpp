#include "pages/tovra/account/tovra_shell_state.h"

#include "pages/tovra/brand/gateway_error_texts.h"
#include "pages/tovra/account/tovra_session_store.h"
#include "pages/tovra/account/tovra_shell_services.h"

#include "actions/core_action.h"
#include "actions/detached_task.h"
#include "common/print.h"
#include "gateway/gateway_client.h"
#include "views/frame_services.h"
#include "views/record_variant.h"

#include <QGuiApplication>
#include <QTimer>

namespace tovra::shell {

namespace {
template <class T>
QVariantList variantList(const QList<T>& items)
{
    QVariantList out;
    out.reserve(items.size());
    for (const T& item : items)
        out.append(toVariantMap(item));
    return out;
}

QVariant optionalText(const std::optional<QString>& text) { return text ? QVariant(*text) : QVariant(); }
} // namespace

bool isWideShellLayout(double width) { return width >= 700; }

double shellPageSideMargin(double width) { return isWideShellLayout(width) ? 44 : 20; }

TovraShellState::TovraShellState(QObject* parent) : QObject(parent) {}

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
            [this](const GatewaySession& session) { update([&](TovraShellFields& f) { f.session = session; }); });

    // 1. The application's lifecycle: a return to the foreground syncs.
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        lifecycleListener_ =
            connect(app, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
                if (state == Qt::ApplicationActive)
                    applicationResumed();
            });
    // 2.-7. Settings, caches and the gateway, none awaited.
    ensureTovraDefaults();
    if (services_->scrubLegacyProfileFiles) {
        try {
            services_->scrubLegacyProfileFiles();
        } catch (...) {
            commonPrint().log(u"scrubLegacyTovraProfileFiles: "_s + errorText(std::current_exception()),
                              LogLevel::warning);
        }
    }
    preloadStartupClientConfig();
    startDetached(services_->gateway().warmUpGateways(false), u"warmUpGateways"_s);
    refreshAuthConfig();
    restoreChainSettings();
    // 8. The stored session; its end ends the boot view.
    startDetached(restoreSession(), u"restoreSession"_s);
    // 9.-10. Core start failures, now and from before the shell.
    coreFailureListener_ = connect(&windowsCoreStartFailureNotifier(), &CoreStartFailureNotifier::changed, this,
                                   &TovraShellState::handleWindowsCoreStartFailure);
    QTimer::singleShot(0, this, [this] {
        if (mounted_)
            maybeShowWindowsCoreFailure();
    });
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
    disconnect(coreFailureListener_);
    // An announcement dialog of the gone view answers no more.
    announcementClosed_.wakeAll();
    if (refreshTimer_) {
        refreshTimer_->stop();
        refreshTimer_->deleteLater();
        refreshTimer_ = nullptr;
    }
}

bool TovraShellState::refreshTimerActive() const { return refreshTimer_ && refreshTimer_->isActive(); }

void TovraShellState::startDetached(QCoro::Task<void> task, const QString& title)
{
    runDetached(std::move(task), title);
}

// ---- frame and routing ------------------------------------------------------

void TovraShellState::selectPage(int page)
{
    if (page < int(TovraPage::home) || page > int(TovraPage::settings)) {
        qWarning() << "shell: no page" << page;
        return;
    }
    selectPage(TovraPage(page));
}

void TovraShellState::selectPage(TovraPage page)
{
    requested(u"selectPage"_s, {int(page)});
    update([&](TovraShellFields& f) { f.page = page; });
    switch (page) {
    case TovraPage::account:
        refreshAccount();
        loadOrders(true);
        loadTrafficRecords(true);
        break;
    case TovraPage::store:
        if (fields_.plans.isEmpty())
            loadPlans();
        break;
    case TovraPage::settings:
        startDetached(loadClientConfig(false), u"loadClientConfig"_s);
        break;
    case TovraPage::home:
        break;
    }
}

void TovraShellState::dismissResetNotice()
{
    requested(u"dismissResetNotice"_s);
    update([](TovraShellFields& f) { f.resetNoticeDismissed = true; });
}

// ---- periodic and foreground work --------------------------------------------

void TovraShellState::refreshTick()
{
    if (!fields_.session || fields_.orderBusy)
        return;
    startDetached(loadClientConfig(false), u"loadClientConfig"_s);
    if (runtimeProfileNeedsRefresh())
        startDetached(refreshTickAsync(), u"refreshProfile"_s);
}

QCoro::Task<void> TovraShellState::refreshTickAsync()
{
    auto refreshing = refreshProfile(false, true);
    co_await refreshing;
}

void TovraShellState::applicationResumed() { startDetached(syncAfterForegroundResume(), u"resume sync"_s); }

QCoro::Task<void> TovraShellState::syncAfterForegroundResume()
{
    if (fields_.booting || fields_.orderBusy)
        co_return;
    const std::optional<GatewaySession> session = fields_.session;
    if (!session || resumeSyncRunning_ || !services_)
        co_return;
    const qint64 now = services_->nowMs();
    if (lastResumeSyncAtMs_ && now - *lastResumeSyncAtMs_ < resumeSyncSpacingMs)
        co_return;
    lastResumeSyncAtMs_ = now;
    resumeSyncRunning_ = true;

    QPointer self{this};
    bool failed = false;
    try {
        auto loading = loadClientConfig(false);
        co_await loading;
        if (!self)
            co_return;
        startDetached(services_->gateway().warmUpGateways(false), u"warmUpGateways"_s);

        std::optional<GatewayAccount> account;
        std::exception_ptr fetchError;
        try {
            auto fetching = fetchAccount(*session);
            account = co_await fetching;
        } catch (...) {
            fetchError = std::current_exception();
        }
        if (!self)
            co_return;
        if (fetchError && isAuthExpired(fetchError)) {
            auto refreshing = refreshGatewaySession(*session);
            const std::optional<GatewaySession> refreshed = co_await refreshing;
            if (!self)
                co_return;
            if (refreshed) {
                auto again = fetchAccount(*refreshed);
                account = co_await again;
                if (!self)
                    co_return;
            }
        }
        if (mounted_ && fields_.session) {
            if (!account) {
                auto restoring = restoreRuntimeProfileFromCache(true);
                co_await restoring;
            } else {
                update([&](TovraShellFields& f) {
                    f.account = account;
                    if (account->email && !account->email->isEmpty())
                        f.email = account->email;
                });
                auto syncing =
                    syncRuntimeProfileForAccount(*fields_.session, *account, true, false, false, false, true);
                co_await syncing;
            }
            if (!self)
                co_return;
            warmCurrentPageData(false);
        }
    } catch (...) {
        failed = true;
    }
    if (!self)
        co_return;
    if (failed && mounted_ && fields_.session)
        startDetached(restoreRuntimeProfileFromCache(true), u"restoreRuntimeProfileFromCache"_s);
    resumeSyncRunning_ = false;
}

// ---- the work of later topics ------------------------------------------------

void TovraShellState::refreshAccount() { step(u"refreshAccount"_s); }

void TovraShellState::loadInviteRecords() { step(u"loadInviteRecords"_s); }

void TovraShellState::loadOrders(bool /*silent*/) { step(u"loadOrders"_s); }

void TovraShellState::loadTrafficRecords(bool /*silent*/) { step(u"loadTrafficRecords"_s); }

void TovraShellState::loadPlans() { step(u"loadPlans"_s); }

// ---- what QML reads ----------------------------------------------------------

void TovraShellState::setEmailText(const QString& text)
{
    if (emailText_ == text)
        return;
    emailText_ = text;
    Q_EMIT emailTextChanged();
}

void TovraShellState::setPasswordText(const QString& text)
{
    if (passwordText_ == text)
        return;
    passwordText_ = text;
    Q_EMIT passwordTextChanged();
}

QVariant TovraShellState::email() const { return optionalText(fields_.email); }

QVariant TovraShellState::account() const
{
    return fields_.account ? QVariant(toVariantMap(*fields_.account)) : QVariant();
}

QVariantMap TovraShellState::authConfig() const { return toVariantMap(fields_.authConfig); }

QVariantMap TovraShellState::clientConfig() const { return toVariantMap(fields_.clientConfig); }

QVariantList TovraShellState::plans() const { return variantList(fields_.plans); }

QVariantList TovraShellState::inviteRecords() const { return variantList(fields_.inviteRecords); }

QVariantList TovraShellState::orders() const { return variantList(fields_.orders); }

QVariantList TovraShellState::trafficRecords() const { return variantList(fields_.trafficRecords); }

QVariantMap TovraShellState::chainSettings() const { return toVariantMap(fields_.chainSettings); }

QVariant TovraShellState::checkInStatus() const { return optionalText(fields_.checkInStatus); }

} // namespace tovra::shell
