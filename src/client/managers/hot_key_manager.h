#pragma once
// Keeps the system-wide hot keys in step with the hot-key setting for the
// run. Every change of the list drops all registrations and registers each
// binding that has a key and at least one modifier again, under a new
// identifier; a binding the platform refuses is logged and the others still
// work. Updates run one at a time and end on the last setting.

#ifndef Q_MOC_RUN
#include "models/hot_key_action.h"
#endif

#include <QList>
#include <QObject>

#include <optional>

namespace tovra {

class StateContainer;
namespace platform {
class HotKeyFacility;
}

class HotKeyManager final : public QObject {
    Q_OBJECT
public:
    // `cells` and `facility` must outlive the manager.
    HotKeyManager(StateContainer& cells, platform::HotKeyFacility& facility, QObject* parent = nullptr);

    // Runs the action a hot key is bound to.
    void handle(HotAction action);

private:
    void schedule(QList<HotKeyAction> actions);
    void apply(const QList<HotKeyAction>& actions);

    StateContainer& cells_;
    platform::HotKeyFacility& facility_;
    std::optional<QList<HotKeyAction>> pending_;
    bool updating_ = false;
};

} // namespace tovra
