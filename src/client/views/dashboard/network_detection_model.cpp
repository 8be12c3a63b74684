/*
 * Flattens the detection state into simple properties for QML and opens the explanatory message on
 * request.
 */
#include "views/dashboard/network_detection_model.h"

#include "actions/detached_task.h"
#include "l10n/current_app_localizations.h"
#include "providers/global_state.h"
#include "providers/network_detection.h"
#include "views/dashboard/card_values.h"

using namespace Qt::StringLiterals;

namespace tovra {

NetworkDetectionModel::NetworkDetectionModel(QObject* parent) : CardModel(parent)
{
    mirror(networkDetectionProvider(), [this](const NetworkDetectionState& state) {
        loading_ = state.isLoading;
        // Without a result the three texts below are emptied too, so no earlier address or flag
        // stays visible. One signal follows once all fields agree.
        hasIpInfo_ = state.ipInfo.has_value();
        ip_ = state.ipInfo ? state.ipInfo->ip : QString();
        countryCode_ = state.ipInfo ? state.ipInfo->countryCode : QString();
        flag_ = state.ipInfo ? countryCodeToEmoji(state.ipInfo->countryCode) : QString();
        Q_EMIT changed();
    });
}

void NetworkDetectionModel::showTip() const
{
    const AppLocalizations& texts = currentAppLocalizations();
    MessageOptions options;
    options.title = texts.tip();
    options.cancelable = false;
    // Text and options are parameters taken by value, so the coroutine's frame owns them; captures
    // would live in the closure, which ends with showTip().
    auto shown = [](QString text, MessageOptions options) -> QCoro::Task<void> {
        auto showing = globalState().showMessage(std::move(text), std::move(options));
        co_await showing;
    };
    runDetached(shown(texts.detectionTip(), options), u"detectionTip"_s);
}

} // namespace tovra
