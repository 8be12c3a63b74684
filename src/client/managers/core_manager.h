#pragma once
// The client's one listener of the core's events. The application view owns
// it for the run: it turns the core's events into state and messages, and
// follows three pieces of state into the core (the current profile id, the
// parameters a running core can change, the switch of the core's log
// stream). Every event operation and debounced job catches its own failure
// and logs it: nothing it does throws into the event loop.

#include "actions/delay_bursts.h"
#ifndef Q_MOC_RUN
#include "core/core_event_manager.h"
#endif

#include <QObject>
#include <QPointer>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

namespace tovra {

class StateContainer;
class CoreController;
namespace platform {
class FrameHook;
}

// The text shown for an error line of the core's log, none for lines that
// are only noise while the core starts or stops.
std::optional<QString> friendlyCoreLogMessage(const QString& text);
// The text shown for a crash event.
QString friendlyCoreCrashMessage(const QString& text);

class CoreManager : public QObject, public CoreEventListener {
    Q_OBJECT
public:
    // True while the application is in the foreground.
    using Foreground = std::function<bool()>;

    // `cells` and `frames` must outlive the manager. Registers with the
    // core's event manager at once.
    CoreManager(StateContainer& cells, platform::FrameHook& frames, Foreground foreground, QObject* parent = nullptr);
    ~CoreManager() override;

    void onLog(const Log& log) override;
    void onDelay(const Delay& delay) override;
    void onRequest(const TrackerInfo& connection) override;
    void onLoaded(const QString& providerName) override;
    void onCrash(const QString& message) override;

private:
    CoreController& core();
    // Runs a step of an event or a job; a failure is logged under the title.
    void guarded(const char* title, const std::function<void()>& step);
    QCoro::Task<void> loaded(QString providerName);
    QCoro::Task<void> crash(QString message);

    StateContainer& cells_;
    platform::FrameHook& frames_;
    Foreground foreground_;
    // A group test of the core reports node by node.
    DelayBursts delays_;
};

} // namespace tovra
