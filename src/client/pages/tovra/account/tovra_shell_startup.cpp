// The shell's background loading and its two start-up notices: the client
// and registration settings, the full refresh, the data a page or a sign-in
// needs, the one automatic announcement of a run, the dialog of a failed core
// start, the automatic delay test of the shown nodes, and the stored check-in
// date.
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
constexpr auto loginNoticeDelay = 2s;
constexpr int displayGroupAttempts = 12;

// A core-start failure waits to be shown: a text that is not blank. A blank
// one could never be shown nor confirmed away, so it holds nothing back.
bool coreFailurePending()
{
    const std::optional<QString>& text = windowsCoreStartFailureNotifier().value();
    return text && !text->trimmed().isEmpty();
}

// A stored text, none when absent or of another kind.
std::optional<QString> storedText(PreferencesStore* prefs, const QString& key)
{
    if (!prefs)
        return std::nullopt;
    try {
        return prefs->getString(key);
    } catch (const PreferencesError&) {
        return std::nullopt;
    }
}

} // namespace

// ---- helpers ------------------------------------------------------------------

void TovraShellState::runAfterNextFrame(std::function<void()> work)
{
    QPointer self{this};
    auto guarded = [self, work = std::move(work)] {
        if (self)
            work();
    };
    if (services_ && services_->afterNextFrame)
        services_->afterNextFrame(std::move(guarded));
    else
        QTimer::singleShot(0, this, std::move(guarded));
}

TextContext TovraShellState::textContext() const
{
    return services_ && services_->textContext ? services_->textContext() : TextContext{};
}

bool TovraShellState::updatePromptShown() const
{
    return services_ && services_->updatePromptShown && services_->updatePromptShown();
}

QString TovraShellState::todayKeyNow() const { return todayKey(QDateTime::fromMSecsSinceEpoch(nowMs()).date()); }

// ---- client and registration settings ----------------------------------------

void TovraShellState::preloadStartupClientConfig()
{
    step(u"preloadStartupClientConfig"_s);
    startDetached(preloadClientConfigs(), u"preloadStartupClientConfig"_s);
}

QCoro::Task<void> TovraShellState::preloadClientConfigs()
{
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
    setActiveClientConfigForMessages(*cached);
    update([&](TovraShellFields& f) { f.clientConfig = *cached; });
}

QCoro::Task<void> TovraShellState::loadClientConfig(bool forceRefresh)
{
    step(forceRefresh ? u"loadClientConfig(force)"_s : u"loadClientConfig"_s);
    if (!services_)
        co_return;
    QPointer self{this};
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
                loadPlans();
                loadInviteRecords();
                loadOrders(true);
                loadTrafficRecords(true);
                auto notices = loadNotices(false);
                auto profile = refreshProfile(true, true);
                co_await notices;
                if (!self)
                    co_return;
                co_await profile;
                if (!self)
                    co_return;
            }
        }
        if (report && !silent && mounted_)
            frame::showNotifier(u"已刷新最新配置"_s);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (failure && !silent && mounted_)
        frame::showNotifier(friendlyGatewayError(failure));
    update([](TovraShellFields& f) { f.clientDataRefreshing = false; });
}

void TovraShellState::warmCurrentPageData(bool checkPopup)
{
    step(checkPopup ? u"warmCurrentPageData(popup)"_s : u"warmCurrentPageData"_s);
    if (!fields_.session)
        return;
    if (fields_.plans.isEmpty())
        loadPlans();
    startDetached(loadNotices(checkPopup), u"loadNotices"_s);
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
    if (!self || !mounted_ || !fields_.session)
        co_return;
    auto loading = loadNotices(true);
    co_await loading;
}

// ---- announcements -------------------------------------------------------------

QCoro::Task<void> TovraShellState::loadNotices(bool checkPopup)
{
    const std::optional<GatewaySession> session = fields_.session;
    if (!session || !services_)
        co_return;
    QPointer self{this};
    try {
        auto fetching = services_->gateway().notices(*session);
        const QList<GatewayNotice> notices = co_await fetching;
        if (!self || !mounted_)
            co_return;
        update([&](TovraShellFields& f) { f.notices = notices; });
        if (checkPopup)
            scheduleAnnouncementCheck();
    } catch (...) {
        // The list stays as it was, and no announcement is due.
    }
}

void TovraShellState::scheduleAnnouncementCheck()
{
    if (!fields_.session || fields_.notices.isEmpty())
        return;
    if (!announcementGate_.schedule())
        return;
    runAfterNextFrame([this] {
        announcementGate_.completeSchedule();
        if (!mounted_)
            return;
        // A pending core failure opens its dialog first and so holds the
        // announcement back; confirming it schedules the check again.
        maybeShowWindowsCoreFailure();
        startDetached(maybeShowAnnouncement(), u"maybeShowAnnouncement"_s);
    });
}

QCoro::Task<void> TovraShellState::maybeShowAnnouncement()
{
    if (!fields_.session || announcementShowing_ || coreFailureShowing_)
        co_return;
    if (coreFailurePending() || updatePromptShown())
        co_return;
    const GatewayNotice notice = latestNotice(fields_.notices);
    if (!notice.available())
        co_return;
    // The run's one automatic announcement is used up here, whether or not
    // the notice is hidden for today.
    if (!announcementGate_.consume())
        co_return;
    PreferencesStore* prefs = services_ ? services_->sessions().preferences() : nullptr;
    if (storedText(prefs, announcementSuppressKey(notice.id)) == todayKeyNow())
        co_return;
    auto showing = showAnnouncementDialog(true);
    co_await showing;
}

void TovraShellState::showAnnouncement() { startDetached(showAnnouncementDialog(false), u"showAnnouncementDialog"_s); }

QCoro::Task<void> TovraShellState::showAnnouncementDialog(bool automatic)
{
    requested(u"showAnnouncementDialog"_s, {automatic});
    if (updatePromptShown() || coreFailurePending())
        co_return;
    QPointer self{this};
    if (fields_.notices.isEmpty() && fields_.session) {
        auto loading = loadNotices(false);
        co_await loading;
        if (!self)
            co_return;
    }
    const GatewayNotice notice = latestNotice(fields_.notices);
    if (!notice.available()) {
        if (!automatic && mounted_)
            frame::showNotifier(u"暂无公告"_s);
        co_return;
    }
    if (announcementShowing_ || !mounted_)
        co_return;
    announcementShowing_ = true;
    std::optional<QVariant> answer;
    try {
        auto dialog = openAnnouncementDialog(notice);
        answer = co_await dialog;
    } catch (...) {
        commonPrint().log(u"announcement: "_s + errorText(std::current_exception()), LogLevel::warning);
    }
    if (!self)
        co_return;
    const bool hideToday = answer && answer->typeId() == QMetaType::Bool && answer->toBool();
    if (hideToday && services_) {
        if (PreferencesStore* prefs = services_->sessions().preferences())
            prefs->setString(announcementSuppressKey(notice.id), todayKeyNow());
    }
    announcementShowing_ = false;
}

namespace {
constexpr std::chrono::milliseconds announcementLimit = std::chrono::minutes(60);
} // namespace

QCoro::Task<std::optional<QVariant>> TovraShellState::openAnnouncementDialog(GatewayNotice notice)
{
    // No view to show it: as if it had been dismissed.
    if (!isSignalConnected(QMetaMethod::fromSignal(&TovraShellState::announcementDialogRequested)))
        co_return std::nullopt;
    QPointer self{this};
    announcementAnswer_.reset();
    announcementWaiting_ = true;
    Q_EMIT announcementDialogRequested(toVariantMap(notice));
    // The user decides how long the dialog stays, up to the limit every
    // screen a flow waits on has; the view's end (dispose) releases the wait
    // too. An answer after the limit is no longer taken.
    if (self && announcementWaiting_) {
        auto pendingWait = announcementClosed_.wait(announcementLimit);
        co_await std::move(pendingWait);
    }
    if (!self)
        co_return std::nullopt;
    announcementWaiting_ = false;
    co_return std::exchange(announcementAnswer_, std::nullopt);
}

void TovraShellState::finishAnnouncementDialog(const QVariant& result)
{
    if (!announcementWaiting_)
        return;
    announcementWaiting_ = false;
    announcementAnswer_ = result;
    announcementClosed_.wakeAll();
}

void TovraShellState::openAnnouncementAddress(const QString& address)
{
    startDetached(frame::openUrl(address), u"openAnnouncementAddress"_s);
}

// ---- core-start failures -------------------------------------------------------

void TovraShellState::handleWindowsCoreStartFailure()
{
    step(u"handleWindowsCoreStartFailure"_s);
    if (!windowsCoreStartFailureNotifier().value())
        return;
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
    if (coreFailureShowing_ || !mounted_ || !coreFailurePending())
        co_return;
    const QString text = *windowsCoreStartFailureNotifier().value();
    coreFailureShowing_ = true;
    const TextContext context = textContext();
    MessageOptions options;
    options.title = lx(context, u"Windows 兼容诊断"_s);
    options.confirmText = tx(context, u"我知道了"_s, u"OK"_s);
    options.cancelable = false;
    options.dismissible = false;
    QPointer self{this};
    try {
        auto dialog = frame::showMessage(text, options);
        co_await dialog;
    } catch (...) {
        commonPrint().log(u"core failure dialog: "_s + errorText(std::current_exception()), LogLevel::warning);
    }
    if (!self)
        co_return;
    // Seen: the listener then finds nothing to show.
    if (mounted_)
        windowsCoreStartFailureNotifier().setValue(std::nullopt);
    coreFailureShowing_ = false;
    if (mounted_)
        scheduleAnnouncementCheck();
}

// ---- automatic node delay test -------------------------------------------------

void TovraShellState::autoTestNodeDelay(bool force, qint64 profileId)
{
    step(force ? u"autoTestNodeDelay(force)"_s : u"autoTestNodeDelay"_s);
    startDetached(runAutoTestNodeDelay(force, profileId), u"autoTestNodeDelay"_s);
}

QCoro::Task<void> TovraShellState::runAutoTestNodeDelay(bool force, qint64 profileId)
{
    if (autoDelayTesting_)
        co_return;
    if (!force && lastAutoDelayProfileId_ == profileId)
        co_return;
    autoDelayTesting_ = true;
    QPointer self{this};
    try {
        auto waiting = waitForDisplayNodeGroup();
        const std::optional<NodeDelayTarget> target = co_await waiting;
        if (!self)
            co_return;
        if (target && services_ && services_->testNodeDelays) {
            auto testing = services_->testNodeDelays(fields_.clientConfig, target->group, target->proxies);
            const bool tested = co_await testing;
            if (!self)
                co_return;
            if (tested)
                lastAutoDelayProfileId_ = profileId;
        }
    } catch (...) {
        // Not reported: the user may test the nodes by hand.
    }
    if (self)
        autoDelayTesting_ = false;
}

QCoro::Task<std::optional<NodeDelayTarget>> TovraShellState::waitForDisplayNodeGroup()
{
    QPointer self{this};
    for (int attempt = 1; attempt <= displayGroupAttempts; ++attempt) {
        if (!self || !mounted_ || !services_ || !services_->currentGroups)
            co_return std::nullopt;
        const std::optional<Group> group = tovraDisplayGroup(services_->currentGroups());
        QList<Proxy> proxies = tovraDisplayProxies(group);
        if (group && !proxies.isEmpty())
            co_return NodeDelayTarget{*group, std::move(proxies)};
        if (attempt == displayGroupAttempts)
            break;
        if (services_->updateGroups) {
            try {
                auto updating = services_->updateGroups();
                co_await updating;
            } catch (...) {
                // The next look may still find them.
            }
            if (!self || !services_)
                co_return std::nullopt;
        }
        auto pausing = pauseFor(services_->displayGroupRetryDelay);
        co_await pausing;
    }
    co_return std::nullopt;
}

// ---- check-in date -------------------------------------------------------------

bool TovraShellState::isCheckInDoneToday(const GatewaySession& session, const std::optional<QString>& email)
{
    PreferencesStore* prefs = services_ ? services_->sessions().preferences() : nullptr;
    return storedText(prefs, checkInDoneKey(session, email)) == todayKeyNow();
}

void TovraShellState::markCheckInDoneToday(const GatewaySession& session, const std::optional<QString>& email)
{
    if (services_) {
        if (PreferencesStore* prefs = services_->sessions().preferences())
            prefs->setString(checkInDoneKey(session, email), todayKeyNow());
    }
    update([](TovraShellFields& f) { f.checkedInToday = true; });
}

} // namespace tovra::shell
