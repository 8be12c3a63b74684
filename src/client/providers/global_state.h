#pragma once
// The process-wide state object: what the log writer needs of it so far (the
// attached flag and the state container of the run).

namespace tovra {

class StateContainer;

class GlobalState {
public:
    // Installs the log sink of common/print.h: from then on, a log line goes
    // to the logs cell of the container while attached.
    GlobalState();

    // True once the one-time start work after the first frame has run; never
    // reset. Log lines are recorded only from then on.
    bool attached() const { return attached_; }
    void markAttached() { attached_ = true; }

    // The state container of the run (null until start-up creates it).
    StateContainer* container() const { return container_; }
    void setContainer(StateContainer* container) { container_ = container; }

private:
    bool attached_ = false;
    StateContainer* container_ = nullptr;
};

GlobalState& globalState();

} // namespace tovra
