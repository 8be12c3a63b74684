/*
 * Loads the client settings, passes on the registration settings and shows a failed core start in
 * a dialog. Start-up takes the cached client settings first and the gateway's second; both go to
 * the error texts and to config_, which clientConfig gives out as a map. Core failures are held by
 * a notifier outside the class: its change signal, or one look after start-up, leads to the
 * coroutine that shows the text, empties the notifier and emits coreFailureSeen. Requests run
 * detached on the event loop, so the coroutines check after an await that the object still exists.
 */
#include "pages/tovra/account/tovra_shell_client_data.h"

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

using namespace std::chrono_literals;

TovraShellClientData::TovraShellClientData(ShellPartContext& context) : QObject(&context), context_(context) {}

// Builds a new map from config_ on each read, so changing the returned map does not change the
// settings.
QVariantMap TovraShellClientData::clientConfig() const { return toVariantMap(config_); }

void TovraShellClientData::setConfig(GatewayClientConfig config)
{
    assignWhileShown(context_.mounted(), this, config_, std::move(config), &TovraShellClientData::clientConfigChanged);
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
    context_.step(u"preloadStartupClientConfig"_s);
    context_.startDetached(preloadClientConfigs(), u"preloadStartupClientConfig"_s);
}

// The two steps run one after the other on purpose: started together, the cached copy could arrive
// last and replace the gateway's newer settings.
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
    if (!self || !context_.services())
        co_return;
    std::optional<GatewayClientConfig> cached = context_.services()->gateway().cachedClientConfig();
    if (!cached || !context_.mounted())
        co_return;
    // The error texts get the settings before setConfig announces them, so a handler of the change
    // already finds both in agreement. loadClientConfig keeps the same order.
    brand::setActiveClientConfigForMessages(*cached);
    setConfig(*cached);
}

QCoro::Task<void> TovraShellClientData::loadClientConfig(bool forceRefresh)
{
    context_.step(forceRefresh ? u"loadClientConfig(force)"_s : u"loadClientConfig"_s);
    if (!context_.services())
        co_return;
    QPointer self{this};
    try {
        auto loading = context_.services()->gateway().clientConfig(forceRefresh, context_.session());
        const GatewayClientConfig config = co_await loading;
        // Settings that arrive after the view is gone are dropped, for the error texts as well.
        if (!self || !context_.mounted())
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
    context_.step(u"refreshAuthConfig"_s);
    context_.startDetached(refreshAuthConfigNow(), u"refreshAuthConfig"_s);
}

// Only the object's life is checked after the request, not the mounted view: the signal goes out
// either way, and its receivers must cope with that.
QCoro::Task<void> TovraShellClientData::refreshAuthConfigNow()
{
    if (!context_.services())
        co_return;
    QPointer self{this};
    try {
        auto loading = context_.services()->gateway().authConfig();
        const GatewayAuthConfig config = co_await loading;
        if (!self)
            co_return;
        Q_EMIT authConfigLoaded(config);
    } catch (...) {
        // The shown settings stay.
    }
}

// ---- refresh and warm-up -----------------------------------------------------

// ---- core-start failures -------------------------------------------------------

void TovraShellClientData::listenForCoreFailures()
{
    // The connection is kept so that stopListening can cut exactly this one.
    coreFailureListener_ = connect(&windowsCoreStartFailureNotifier(), &CoreStartFailureNotifier::changed, this,
                                   &TovraShellClientData::handleWindowsCoreStartFailure);
    // The signal tells only of changes from now on, so a failure already waiting needs this one
    // look. Passing this as the timer's context drops the call if the object is destroyed first.
    QTimer::singleShot(0, this, [this] {
        if (context_.mounted())
            maybeShowWindowsCoreFailure();
    });
}

// Looks that are already queued are not cancelled here; their own check of the mounted view stops
// them.
void TovraShellClientData::stopListening() { disconnect(coreFailureListener_); }

void TovraShellClientData::handleWindowsCoreStartFailure()
{
    context_.step(u"handleWindowsCoreStartFailure"_s);
    if (!windowsCoreStartFailureNotifier().value())
        return;
    context_.runAfterNextFrame([this] {
        if (context_.mounted())
            maybeShowWindowsCoreFailure();
    });
}

void TovraShellClientData::maybeShowWindowsCoreFailure()
{
    context_.step(u"maybeShowWindowsCoreFailure"_s);
    context_.startDetached(showWindowsCoreFailure(), u"maybeShowWindowsCoreFailure"_s);
}

QCoro::Task<void> TovraShellClientData::showWindowsCoreFailure()
{
    // The start-up look and the listener can both get here for one failure; the flag ends the
    // second call. The pending check also guarantees that the value read next is there.
    if (coreFailureShowing_ || !context_.mounted() || !coreFailurePending())
        co_return;
    // Copied, since the notifier may take another value while the dialog is open.
    const QString text = *windowsCoreStartFailureNotifier().value();
    coreFailureShowing_ = true;
    const brand::TextContext context = context_.textContext();
    MessageOptions options;
    options.title = brand::lx(context, u"Windows 兼容诊断"_s);
    options.confirmText = brand::tx(context, u"我知道了"_s, u"OK"_s);
    options.cancelable = false;
    options.dismissible = false;
    QPointer self{this};
    // An exception is logged and does not end the method: the failure still counts as seen and the
    // flag is still lowered.
    try {
        auto dialog = context_.frame().showMessage(text, options);
        co_await dialog;
    } catch (...) {
        commonPrint().log(u"core failure dialog: "_s + errorText(std::current_exception()), LogLevel::warning);
    }
    if (!self)
        co_return;
    // Seen: the listener then finds nothing to show.
    if (context_.mounted())
        windowsCoreStartFailureNotifier().setValue(std::nullopt);
    // Lowered before the signal, so that a receiver asking coreFailureShowing or
    // coreFailurePending is no longer held back by this failure.
    coreFailureShowing_ = false;
    if (context_.mounted())
        Q_EMIT coreFailureSeen();
}

} // namespace tovra::pages::account
