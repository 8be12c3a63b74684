#pragma once
// Keeps the system proxy in step with the proxy state for the run: pointed
// at the core's mixed port while the proxy runs, is not suspended and the
// system-proxy setting is on, cleared otherwise. The first state is applied
// at once (so a proxy left by an earlier run is cleared). Updates run one
// after another in the order of the state changes, each with the state it
// was scheduled with; a failing one is logged and the next still runs.

#ifndef Q_MOC_RUN
#include "models/state_snapshots.h"
#endif

#include <QObject>

#include <qcoro/qcorotask.h>

#include <deque>
#include <memory>

namespace tovra {

class StateContainer;

class ProxyManager final : public QObject {
    Q_OBJECT
public:
    // `cells` must outlive the manager.
    explicit ProxyManager(StateContainer& cells, QObject* parent = nullptr);
    ~ProxyManager() override;

    // True while an update is on its way or waiting.
    bool busy() const { return running_; }

private:
    void schedule(ProxyState state);
    QCoro::Task<void> drain();
    QCoro::Task<void> apply(ProxyState state);

    StateContainer& cells_;
    std::deque<ProxyState> pending_;
    bool running_ = false;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace tovra
