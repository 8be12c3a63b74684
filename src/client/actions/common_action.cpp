/*
 * Steps the outbound mode, toggles the connection through the setup action, refreshes the run-time
 * and traffic cells, and drives the update prompt. Results go into container cells, which the
 * other parts of the client read. Work that nobody awaits goes through runDetached. The coroutines
 * that write cells keep a QPointer to context() and test it after a wait before touching a cell
 * again. The automatic check fetches a record and passes it to the prompt handler, which calls
 * itself again for a forced update.
 */
#include "actions/common_action.h"

#include "actions/detached_task.h"
#include "actions/setup_action.h"
#include "actions/update_prompt.h"
#include "gateway/gateway_client.h"
#include "gateway/update_check.h"
#include "core/core_controller.h"
#include "l10n/app_localizations.h"
#include "l10n/current_app_localizations.h"
#include "providers/global_state.h"
#include "providers/app_state_cells.h"
#include "providers/derived_cells.h"
#include "providers/service_cells.h"
#include "providers/settings_cells.h"

#include <QDateTime>
#include <QPointer>

#include <qcoro/qcorotimer.h>

namespace tovra {

namespace {
Mode nextMode(Mode mode)
{
    switch (mode) {
    case Mode::rule:
        return Mode::global;
    case Mode::global:
        return Mode::direct;
    case Mode::direct:
        break;
    }
    return Mode::rule;
}
} // namespace

void CommonAction::updateMode()
{
    container().update(patchClashConfigProvider(), [](PatchClashConfig config) {
        config.mode = nextMode(config.mode);
        return config;
    });
}

void CommonAction::updateStart()
{
    const bool started = container().read(isStartProvider());
    // The target is the opposite of the flag just read, so a second call before isStartProvider
    // changes asks for the same target again.
    runDetached(container().notifier(setupActionProvider()).updateStatus(!started), u"updateStatus"_s);
}

void CommonAction::updateRunTime()
{
    const std::optional<qint64> start = container().notifier(setupActionProvider()).startTimeMs();
    if (!start) {
        container().set(runTimeProvider(), std::nullopt);
        return;
    }
    // Both times are epoch milliseconds: a start of 10000 read at 13500 gives 3500.
    container().set(runTimeProvider(), QDateTime::currentMSecsSinceEpoch() - *start);
}

QCoro::Task<void> CommonAction::updateTraffic()
{
    // The action can be destroyed while the core answers, and container() must not be used after
    // that.
    QPointer<QObject> alive(context());
    const bool onlyProxy = container().read(appSettingProvider()).onlyStatisticsProxy;
    CoreController& core = *container().read(coreControllerProvider());
    auto current = core.getTraffic(onlyProxy);
    const Traffic sample = co_await std::move(current);
    if (!alive)
        co_return;
    // The sample is stored before the total is requested, so a failing total still leaves the
    // history extended.
    container().notifier(trafficsProvider()).addTraffic(sample);
    auto total = core.getTotalTraffic(onlyProxy);
    const Traffic sum = co_await std::move(total);
    if (alive)
        container().set(totalTrafficProvider(), sum);
}

void CommonAction::startUpdateTraffic() { runDetached(updateTraffic(), u"updateTraffic"_s); }

const CellDef<CommonAction>& commonActionProvider()
{
    static const CellDef<CommonAction> def = actionCell<CommonAction>("commonActionProvider");
    return def;
}

QCoro::Task<void> CommonAction::autoCheckUpdate()
{
    std::optional<Json> record;
    if (updateCheck) {
        auto check = updateCheck();
        record = co_await check;
    } else {
        auto check = checkForUpdate(gatewayClient(), globalState().packageInfo.version);
        record = co_await check;
    }
    auto handled = checkUpdateResultHandle(std::move(record), false);
    co_await handled;
}

QCoro::Task<void> CommonAction::checkUpdateResultHandle(std::optional<Json> record, bool isUser)
{
    const AppLocalizations& texts = currentAppLocalizations();
    if (!record) {
        if (isUser) {
            MessageOptions message;
            message.title = texts.checkUpdate();
            auto shown = globalState().showMessage(texts.checkUpdateError(), message);
            co_await shown;
        }
        co_return;
    }
    QPointer<QObject> alive(context());
    StateContainer& cells = container();
    cells.set(availableUpdateProvider(), record);
    // value() throws on anything but an object, hence the type test first; a missing key gives
    // null. Only a JSON true forces: the string "true" or the number 1 does not.
    const Json forceFlag = record->is_object() ? record->value("force_update", Json()) : Json();
    const bool forced = forceFlag.is_boolean() && forceFlag.get<bool>();
    if (forced)
        cells.notifier(forceUpdateBlockingProvider()).activate();
    else
        cells.notifier(forceUpdateBlockingProvider()).clear();

    MessageOptions options;
    options.title = forced ? u"需要更新客户端"_s : texts.discoverNewVersion();
    options.confirmText = texts.goDownload();
    options.cancelable = !forced;
    options.cancelText = u"稍后再说"_s;
    options.dismissible = !forced;
    options.useRootNavigator = forced;
    QList<platform::TextSpan> text = update_prompt::promptSpans(*record);

    cells.set(updatePromptVisibleProvider(), true);
    std::optional<bool> answer;
    try {
        auto shown = globalState().showMessage(std::move(text), options);
        answer = co_await shown;
    } catch (...) {
        // A failed prompt must not leave the visible flag set; a forced one keeps it, as it does
        // between its rounds.
        if (!forced && alive)
            cells.set(updatePromptVisibleProvider(), false);
        throw;
    }
    if (!alive)
        co_return;
    if (!forced)
        cells.set(updatePromptVisibleProvider(), false);
    // An answer of none counts like a refusal; only an explicit true goes on to the download.
    if (answer != true)
        co_return;

    const Json link = record->is_object() ? record->value("html_url", Json()) : Json();
    if (link.is_string()) {
        // Only a web address with a host is opened; openUrl refuses the rest
        // and the refusal is only logged.
        runDetached(globalState().openUrl(QString::fromStdString(link.get<std::string>())), u"openUrl"_s);
    }
    if (!forced)
        co_return;
    // With the default of 1000 ms, the forced prompt returns one second after the download button,
    // with the same record.
    QTimer pause;
    pause.setSingleShot(true);
    pause.setTimerType(Qt::PreciseTimer);
    pause.start(forcedPromptReopen);
    co_await pause;
    if (!alive)
        co_return;
    // Each round awaits the next one, so the first caller stays suspended through all the repeats.
    auto again = checkUpdateResultHandle(std::move(record), isUser);
    co_await again;
}

} // namespace tovra
