#pragma once
// Writes node delays to the delay table in bursts: what arrives within one
// turn of the event loop, and then at most every burstSpacing, is one change.
// Every change copies the table for its listeners and wakes every shown row,
// so thousands of nodes written one by one stalled the UI thread.
//
//   DelayBursts bursts(&cells);
//   bursts.add(Delay{name, url, 0}); // written on the next turn
//   bursts.flush();                  // or now
#include "models/delay.h"
#include "providers/state_container.h"

#include <QElapsedTimer>
#include <QList>
#include <QPointer>
#include <QTimer>

#include <chrono>

namespace tovra {

class DelayBursts {
public:
    static constexpr std::chrono::milliseconds burstSpacing{50};

    explicit DelayBursts(QPointer<StateContainer> cells);
    DelayBursts(const DelayBursts&) = delete;
    DelayBursts& operator=(const DelayBursts&) = delete;

    void add(Delay delay);
    // Writes what is waiting now; nothing when the cells are gone.
    void flush();

private:
    QPointer<StateContainer> cells_;
    QList<Delay> pending_;
    QTimer timer_;
    QElapsedTimer lastFlush_;
};

} // namespace tovra
