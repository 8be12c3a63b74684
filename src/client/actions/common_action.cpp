#include "actions/common_action.h"

#include "actions/detached_task.h"
#include "actions/setup_action.h"
#include "core/core_controller.h"
#include "providers/app_state_cells.h"
#include "providers/derived_cells.h"
#include "providers/service_cells.h"
#include "providers/settings_cells.h"

#include <QDateTime>
#include <QPointer>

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
    runDetached(container().notifier(setupActionProvider()).updateStatus(!started), u"updateStatus"_s);
}

void CommonAction::updateRunTime()
{
    const std::optional<qint64> start = container().notifier(setupActionProvider()).startTimeMs();
    if (!start) {
        container().set(runTimeProvider(), std::nullopt);
        return;
    }
    container().set(runTimeProvider(), QDateTime::currentMSecsSinceEpoch() - *start);
}

QCoro::Task<void> CommonAction::updateTraffic()
{
    QPointer<QObject> alive(context());
    const bool onlyProxy = container().read(appSettingProvider()).onlyStatisticsProxy;
    CoreController& core = *container().read(coreControllerProvider());
    auto current = core.getTraffic(onlyProxy);
    const Traffic sample = co_await std::move(current);
    if (!alive)
        co_return;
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

} // namespace tovra
