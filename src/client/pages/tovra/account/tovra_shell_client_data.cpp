#include "pages/tovra/account/tovra_shell_client_data.h"

#include "pages/tovra/account/shell_account_actions.h"
#include "pages/tovra/account/tovra_shell_announcements.h"
#include "pages/tovra/account/tovra_shell_runtime_profile.h"
#include "pages/tovra/account/tovra_shell_state.h"

#include "pages/tovra/brand/client_config_for_messages.h"
#include "pages/tovra/brand/gateway_error_texts.h"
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

#include <qcoro/qcorotimer.h>

namespace tovra::pages::account {

namespace {

using namespace std::chrono_literals;

// The sign-in's warm-up: the lists a moment after the frame shows, the
// notices (and the announcement) a little later.
constexpr auto loginWarmUpDelay = 350ms;
constexpr auto loginNoticeDelay = 2s;

} // namespace

TovraShellClientData::TovraShellClientData(TovraShellState& shell) : QObject(&shell), shell_(shell) {}

QVariantMap TovraShellClientData::clientConfig() const { return toVariantMap(config_); }

void TovraShellClientData::setConfig(GatewayClientConfig config)
{
    assignWhileShown(shell_.mounted(), this, config_, std::move(config), &TovraShellClientData::clientConfigChanged);
}

void TovraShellClientData::setRefreshing(bool refreshing)
{
    assignWhileShown(shell_.mounted(), this, refreshing_, refreshing,
                     &TovraShellClientData::clientDataRefreshingChanged);
}

// A blank failure text could never be shown nor confirmed away, so it holds
// nothing back.
bool TovraShellClientData::coreFailurePending()
{
    const std::optional<QString>& text = windowsCoreStartFailureNotifier().value();
    return text && !text->trimmed().isEmpty();
}

// ---- client and registration settings ----------------------------------------

void TovraShellClientData::preloadStartupClientConfig()
{
    shell_.step(u"preloadStartupClientConfig"_s);
    shell_.startDetached(preloadClientConfigs(), u"preloadStartupClientConfig"_s);
}

QCoro::Task<void> TovraShellClientData::preloadClientConfigs()
{
    QPointer self{this};
    auto restoring = restoreCachedClientConfig();
    co_await restoring;
    if (!self)
        co_return;
    auto loading = loadClientConfig(false);
    co_await loading;
}

QCoro::Task<void> TovraShellClientData::restoreCachedClientConfig()
{
    QPointer self{this};
    // Read on the next turn of the event loop: every start-up step has
    // started before any of them goes on.
    auto turn = QCoro::sleepFor(0ms);
    co_await turn;
    if (!self || !shell_.services())
        co_return;
    std::optional<GatewayClientConfig> cached = shell_.services()->gateway().cachedClientConfig();
    if (!cached || !shell_.mounted())
        co_return;
    brand::setActiveClientConfigForMessages(*cached);
    setConfig(*cached);
}

QCoro::Task<void> TovraShellClientData::loadClientConfig(bool forceRefresh)
{
    shell_.step(forceRefresh ? u"loadClientConfig(force)"_s : u"loadClientConfig"_s);
    if (!shell_.services())
        co_return;
    QPointer self{this};
    try {
        auto loading = shell_.services()->gateway().clientConfig(forceRefresh, shell_.session()->current());
        const GatewayClientConfig config = co_await loading;
        if (!self || !shell_.mounted())
            co_return;
        brand::setActiveClientConfigForMessages(config);
        setConfig(config);
    } catch (...) {
        // The client settings give the cached copy on failure; anything
        // else keeps what is shown.
    }
}

void TovraShellClientData::refreshAuthConfig()
{
    shell_.step(u"refreshAuthConfig"_s);
    shell_.startDetached(refreshAuthConfigNow(), u"refreshAuthConfig"_s);
}

QCoro::Task<void> TovraShellClientData::refreshAuthConfigNow()
{
    if (!shell_.services())
        co_return;
    QPointer self{this};
    try {
        auto loading = shell_.services()->gateway().authConfig();
        const GatewayAuthConfig config = co_await loading;
        if (!self)
            co_return;
        Q_EMIT authConfigLoaded(config);
    } catch (...) {
        // The shown settings stay.
    }
}

// ---- refresh and warm-up -----------------------------------------------------

void TovraShellClientData::refreshClientData(bool silent)
{
    shell_.requested(u"refreshClientData"_s, {silent});
    shell_.startDetached(runClientDataRefresh(silent), u"refreshClientData"_s);
}

QCoro::Task<void> TovraShellClientData::runClientDataRefresh(bool silent)
{
    if (refreshing_)
        co_return;
    setRefreshing(true);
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
        if (shell_.session()->current()) {
            shell_.accountActions()->startRefreshAccount();
            // Gone or signed out meanwhile: nothing more, and nothing said.
            report = shell_.mounted() && shell_.session()->current();
            if (report) {
                shell_.loadPlans();
                shell_.accountActions()->startLoadAccountRecords();
                auto notices = shell_.announcements()->loadNotices(false);
                auto profile = shell_.runtimeProfile()->refreshProfile(true, true);
                co_await notices;
                if (!self)
                    co_return;
                co_await profile;
                if (!self)
                    co_return;
            }
        }
        if (report && !silent && shell_.mounted())
            shell_.frame().showNotifier(u"已刷新最新配置"_s);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (failure && !silent && shell_.mounted())
        shell_.frame().showNotifier(brand::friendlyGatewayError(failure), platform::MessageKind::failure);
    setRefreshing(false);
}

void TovraShellClientData::warmCurrentPageData(bool checkPopup)
{
    shell_.step(checkPopup ? u"warmCurrentPageData(popup)"_s : u"warmCurrentPageData"_s);
    if (!shell_.session()->current())
        return;
    if (shell_.planList().isEmpty())
        shell_.loadPlans();
    shell_.startDetached(shell_.announcements()->loadNotices(checkPopup), u"loadNotices"_s);
    shell_.warmCurrentPage();
}

void TovraShellClientData::warmSecondaryDataAfterLogin()
{
    shell_.startDetached(warmSecondaryDataAfterLoginAsync(), u"warmSecondaryDataAfterLogin"_s);
}

QCoro::Task<void> TovraShellClientData::warmSecondaryDataAfterLoginAsync()
{
    QPointer self{this};
    auto settling = QCoro::sleepFor(loginWarmUpDelay);
    co_await settling;
    if (!self || !shell_.services())
        co_return;
    if (shell_.mounted() && shell_.session()->current()) {
        shell_.startDetached(shell_.services()->gateway().warmUpGateways(false), u"warmUpGateways"_s);
        shell_.loadPlans();
        shell_.accountActions()->startLoadAccountRecords();
        shell_.startDetached(shell_.services()->gateway().warmUpGateways(true), u"warmUpGateways"_s);
    }
    auto later = QCoro::sleepFor(loginNoticeDelay);
    co_await later;
    if (!self || !shell_.mounted() || !shell_.session()->current())
        co_return;
    auto loading = shell_.announcements()->loadNotices(true);
    co_await loading;
}

// ---- core-start failures -------------------------------------------------------

void TovraShellClientData::listenForCoreFailures()
{
    coreFailureListener_ = connect(&windowsCoreStartFailureNotifier(), &CoreStartFailureNotifier::changed, this,
                                   &TovraShellClientData::handleWindowsCoreStartFailure);
    QTimer::singleShot(0, this, [this] {
        if (shell_.mounted())
            maybeShowWindowsCoreFailure();
    });
}

void TovraShellClientData::stopListening() { disconnect(coreFailureListener_); }

void TovraShellClientData::handleWindowsCoreStartFailure()
{
    shell_.step(u"handleWindowsCoreStartFailure"_s);
    if (!windowsCoreStartFailureNotifier().value())
        return;
    shell_.runAfterNextFrame([this] {
        if (shell_.mounted())
            maybeShowWindowsCoreFailure();
    });
}

void TovraShellClientData::maybeShowWindowsCoreFailure()
{
    shell_.step(u"maybeShowWindowsCoreFailure"_s);
    shell_.startDetached(showWindowsCoreFailure(), u"maybeShowWindowsCoreFailure"_s);
}

QCoro::Task<void> TovraShellClientData::showWindowsCoreFailure()
{
    if (coreFailureShowing_ || !shell_.mounted() || !coreFailurePending())
        co_return;
    const QString text = *windowsCoreStartFailureNotifier().value();
    coreFailureShowing_ = true;
    const brand::TextContext context = shell_.textContext();
    MessageOptions options;
    options.title = brand::lx(context, u"Windows 兼容诊断"_s);
    options.confirmText = brand::tx(context, u"我知道了"_s, u"OK"_s);
    options.cancelable = false;
    options.dismissible = false;
    QPointer self{this};
    try {
        auto dialog = shell_.frame().showMessage(text, options);
        co_await dialog;
    } catch (...) {
        commonPrint().log(u"core failure dialog: "_s + errorText(std::current_exception()), LogLevel::warning);
    }
    if (!self)
        co_return;
    // Seen: the listener then finds nothing to show.
    if (shell_.mounted())
        windowsCoreStartFailureNotifier().setValue(std::nullopt);
    coreFailureShowing_ = false;
    if (shell_.mounted())
        shell_.announcements()->scheduleAnnouncementCheck();
}

} // namespace tovra::pages::account
