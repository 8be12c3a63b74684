// The shell's background loading and the core-failure notice: the client
// and registration settings, the full refresh, the data a page or a sign-in
// needs, and the dialog of a failed core start.
#include "pages/tovra/account/tovra_shell_state.h"

#include "pages/tovra/brand/client_config_for_messages.h"
#include "pages/tovra/brand/gateway_error_texts.h"
#include "pages/tovra/account/node_delays.h"
#include "pages/tovra/account/node_display.h"
#include "pages/tovra/account/shell_startup_data.h"
#include "pages/tovra/account/tovra_session_store.h"

#include "actions/core_action.h"
#include "common/preferences_store.h"
#include "common/print.h"
#include "gateway/gateway_client.h"
#include "views/frame_services.h"
#include "views/record_variant.h"

#include <QMetaMethod>
#include <QTimer>

namespace tovra::shell {

namespace {

using namespace std::chrono_literals;

// The sign-in's warm-up: the lists a moment after the frame shows, the
// notices (and the announcement) a little later.
constexpr auto loginWarmUpDelay = 350ms;
// Added to the first wait, not counted from the sign-in: 350 ms and then 2 s put the notices at
// roughly 2.35 s.
constexpr auto loginNoticeDelay = 2s;

} // namespace

// A blank failure text could never be shown nor confirmed away, so it holds
// nothing back.
bool TovraShellState::coreFailurePending()
{
    const std::optional<QString>& text = windowsCoreStartFailureNotifier().value();
    return text && !text->trimmed().isEmpty();
}

// ---- helpers ------------------------------------------------------------------

void TovraShellState::runAfterNextFrame(std::function<void()> work)
{
    // The frame hooks belong to the services and know nothing of this object's life, so the work
    // is wrapped in a check of a QPointer. Callers can therefore capture a plain this in what they
    // pass.
    QPointer self{this};
    auto guarded = [self, work = std::move(work)] {
        if (self)
            work();
    };
    // Without services there are no frames to wait for, so a zero timer runs the work on a later
    // turn of the event loop. With this as its context object, Qt drops the call if the shell is
    // destroyed first.
    if (services_)
        services_->frameHooks().afterNextFrame(std::move(guarded));
    else
        QTimer::singleShot(0, this, std::move(guarded));
}

qint64 TovraShellState::nowMs() const
{
    return services_ ? services_->frameHooks().nowMs() : QDateTime::currentMSecsSinceEpoch();
}

TextContext TovraShellState::textContext() const
{
    return services_ ? services_->frameHooks().textContext() : TextContext{};
}

bool TovraShellState::updatePromptShown() const { return services_ && services_->frameHooks().updatePromptShown(); }

// fromMSecsSinceEpoch gives local time, so the key changes at the user's midnight, not at midnight
// UTC. It follows nowMs and with it the clock of the frame hooks when there are services.
QString TovraShellState::todayKeyNow() const { return todayKey(QDateTime::fromMSecsSinceEpoch(nowMs()).date()); }

// ---- client and registration settings ----------------------------------------

void TovraShellState::preloadStartupClientConfig()
{
    step(u"preloadStartupClientConfig"_s);
    startDetached(preloadClientConfigs(), u"preloadStartupClientConfig"_s);
}

QCoro::Task<void> TovraShellState::preloadClientConfigs()
{
    // The cached copy goes first and is awaited, so there is something to show while the gateway
    // is asked. Run the other way round, or side by side, the older copy could overwrite the
    // settings just loaded.
    QPointer self{this};
    auto restoring = restoreCachedClientConfig();
    co_await restoring;
    if (!self)
        co_return;
    auto loading = loadClientConfig(false);
    co_await loading;
}

QCoro::Task<void> TovraShellState::restoreCachedClientConfig()
{
    QPointer self{this};
    // Read on the next turn of the event loop: every start-up step has
    // started before any of them goes on.
    auto turn = pauseFor(0ms);
    co_await turn;
    if (!self || !services_)
        co_return;
    std::optional<GatewayClientConfig> cached = services_->gateway().cachedClientConfig();
    if (!cached || !mounted_)
        co_return;
    // The message texts and the shown fields each hold the settings, and both are set together
    // here and in loadClientConfig. Setting only one would leave the texts and the view with
    // different settings.
    setActiveClientConfigForMessages(*cached);
    update([&](TovraShellFields& f) { f.clientConfig = *cached; });
}

QCoro::Task<void> TovraShellState::loadClientConfig(bool forceRefresh)
{
    step(forceRefresh ? u"loadClientConfig(force)"_s : u"loadClientConfig"_s);
    if (!services_)
        co_return;
    QPointer self{this};
    // Failures end inside this function, so callers that await it, such as runClientDataRefresh,
    // go on with their next step whether the settings arrived or not.
    try {
        auto loading = services_->gateway().clientConfig(forceRefresh, fields_.session);
        const GatewayClientConfig config = co_await loading;
        if (!self || !mounted_)
            co_return;
        setActiveClientConfigForMessages(config);
        update([&](TovraShellFields& f) { f.clientConfig = config; });
    } catch (...) {
        // The client settings give the cached copy on failure; anything
        // else keeps what is shown.
    }
}

void TovraShellState::refreshAuthConfig()
{
    step(u"refreshAuthConfig"_s);
    startDetached(refreshAuthConfigNow(), u"refreshAuthConfig"_s);
}

QCoro::Task<void> TovraShellState::refreshAuthConfigNow()
{
    if (!services_)
        co_return;
    QPointer self{this};
    try {
        auto loading = services_->gateway().authConfig();
        const GatewayAuthConfig config = co_await loading;
        if (!self)
            co_return;
        update([&](TovraShellFields& f) { f.authConfig = config; });
    } catch (...) {
        // The shown settings stay.
    }
}

// ---- refresh and warm-up -----------------------------------------------------

void TovraShellState::refreshClientData(bool silent)
{
    requested(u"refreshClientData"_s, {silent});
    startDetached(runClientDataRefresh(silent), u"refreshClientData"_s);
}

QCoro::Task<void> TovraShellState::runClientDataRefresh(bool silent)
{
    // One refresh at a time: the flag is tested and raised before the first co_await, so a second
    // call finds it set and returns without a message.
    if (fields_.clientDataRefreshing)
        co_return;
    update([](TovraShellFields& f) { f.clientDataRefreshing = true; });
    QPointer self{this};
    std::exception_ptr failure;
    try {
        auto loading = loadClientConfig(true);
        co_await loading;
        if (!self)
            co_return;
        auto auth = refreshAuthConfigNow();
        co_await auth;
        if (!self)
            co_return;
        bool report = true;
        if (fields_.session) {
            refreshAccount();
            // Gone or signed out meanwhile: nothing more, and nothing said.
            report = mounted_ && fields_.session;
            if (report) {
                // These loads are started but not awaited; only the notices and the profile below
                // hold up the end of the refresh. The lists can therefore still be arriving when
                // the notifier appears.
                loadPlans();
                loadInviteRecords();
                loadOrders(true);
                loadTrafficRecords(true);
                auto notices = announcements()->loadNotices(false);
                auto profile = runtimeProfile()->refreshProfile(true, true);
                co_await notices;
                if (!self)
                    co_return;
                co_await profile;
                if (!self)
                    co_return;
            }
        }
        if (report && !silent && mounted_)
            frame().showNotifier(u"已刷新最新配置"_s);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    // A silent refresh swallows its failure here. The flag below is lowered either way, or each
    // later refresh would stop at its first check.
    if (failure && !silent && mounted_)
        frame().showNotifier(friendlyGatewayError(failure));
    update([](TovraShellFields& f) { f.clientDataRefreshing = false; });
}

void TovraShellState::warmCurrentPageData(bool checkPopup)
{
    step(checkPopup ? u"warmCurrentPageData(popup)"_s : u"warmCurrentPageData"_s);
    if (!fields_.session)
        return;
    if (planList().isEmpty())
        loadPlans();
    startDetached(announcements()->loadNotices(checkPopup), u"loadNotices"_s);
    // The plans, if there were none, and the notices are wanted on each page; the switch adds what
    // the current page shows. The store loads its plans even when the list is filled, while home
    // needs nothing more.
    switch (fields_.page) {
    case TovraPage::store:
        loadPlans();
        break;
    case TovraPage::account:
        loadInviteRecords();
        loadOrders(true);
        loadTrafficRecords(true);
        break;
    case TovraPage::settings:
        startDetached(loadClientConfig(false), u"loadClientConfig"_s);
        break;
    case TovraPage::home:
        break;
    }
}

void TovraShellState::warmSecondaryDataAfterLogin()
{
    startDetached(warmSecondaryDataAfterLoginAsync(), u"warmSecondaryDataAfterLogin"_s);
}

QCoro::Task<void> TovraShellState::warmSecondaryDataAfterLoginAsync()
{
    QPointer self{this};
    auto settling = pauseFor(loginWarmUpDelay);
    co_await settling;
    if (!self || !services_)
        co_return;
    // Being signed out at this point only skips the lists. The wait for the notices still runs,
    // and their own check decides afterwards.
    if (mounted_ && fields_.session) {
        startDetached(services_->gateway().warmUpGateways(false), u"warmUpGateways"_s);
        loadPlans();
        loadInviteRecords();
        loadOrders(true);
        loadTrafficRecords(true);
        startDetached(services_->gateway().warmUpGateways(true), u"warmUpGateways"_s);
    }
    auto later = pauseFor(loginNoticeDelay);
    co_await later;
    // Two seconds are long enough to sign out or close the shell, so the state is read again and
    // not carried over from the first check.
    if (!self || !mounted_ || !fields_.session)
        co_return;
    auto loading = announcements()->loadNotices(true);
    co_await loading;
}

// ---- core-start failures -------------------------------------------------------

void TovraShellState::handleWindowsCoreStartFailure()
{
    step(u"handleWindowsCoreStartFailure"_s);
    // Only a missing text stops here. A blank one passes, and coreFailurePending turns it away in
    // showWindowsCoreFailure before a dialog is made.
    if (!windowsCoreStartFailureNotifier().value())
        return;
    // The plain this is covered by the guard in runAfterNextFrame. Whether the shell is still
    // mounted is asked when the frame has passed, not when the failure came in.
    runAfterNextFrame([this] {
        if (mounted_)
            maybeShowWindowsCoreFailure();
    });
}

void TovraShellState::maybeShowWindowsCoreFailure()
{
    step(u"maybeShowWindowsCoreFailure"_s);
    startDetached(showWindowsCoreFailure(), u"maybeShowWindowsCoreFailure"_s);
}

QCoro::Task<void> TovraShellState::showWindowsCoreFailure()
{
    // The showing flag keeps it to one dialog: a failure reported while one is open returns here
    // instead of stacking a second on top.
    if (coreFailureShowing_ || !mounted_ || !coreFailurePending())
        co_return;
    // Copied, because the notifier's value can change while the dialog is open and the reference
    // would then show something else.
    const QString text = *windowsCoreStartFailureNotifier().value();
    coreFailureShowing_ = true;
    const TextContext context = textContext();
    MessageOptions options;
    options.title = lx(context, u"Windows 兼容诊断"_s);
    options.confirmText = tx(context, u"我知道了"_s, u"OK"_s);
    // With cancelling and dismissing off, the dialog is left through its confirm button, which
    // fits the code below: it takes the end of the dialog as the text having been seen and clears
    // it.
    options.cancelable = false;
    options.dismissible = false;
    QPointer self{this};
    try {
        auto dialog = frame().showMessage(text, options);
        co_await dialog;
    } catch (...) {
        commonPrint().log(u"core failure dialog: "_s + errorText(std::current_exception()), LogLevel::warning);
    }
    if (!self)
        co_return;
    // Seen: the listener then finds nothing to show.
    if (mounted_)
        windowsCoreStartFailureNotifier().setValue(std::nullopt);
    // Lowered only after the notifier is cleared, so a call set off by that change is still held
    // back by the flag.
    coreFailureShowing_ = false;
    // Scheduled last, when the text is cleared and the flag is down, so a check that asks
    // coreFailurePending no longer finds this failure in the way.
    if (mounted_)
        announcements()->scheduleAnnouncementCheck();
}

} // namespace tovra::shell
