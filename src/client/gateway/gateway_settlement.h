#pragma once
// Something several coroutines wait for, each under its own time limit: the
// one pending lookup of a base URL, a race of health probes, a set of
// manifest fetches. Held by shared pointer, so it outlives every waiter.
#include "common/json.h"

#include <QList>
#include <QObject>
#include <QString>

#include <qcoro/qcorosignal.h>
#include <qcoro/qcorotask.h>

#include <chrono>
#include <optional>

namespace tovra::gateway {

class Settlement : public QObject {
    Q_OBJECT
public:
    bool done = false;
    // Work still running.
    int outstanding = 0;
    // A lookup's or a race's result.
    std::optional<QString> value;
    // Manifest fetches: one slot per URL, in order.
    QList<std::optional<Json>> documents;

    void settle()
    {
        if (done)
            return;
        done = true;
        Q_EMIT settled();
    }

    // True once settled; false when the limit ran out first.
    QCoro::Task<bool> wait(std::chrono::milliseconds limit)
    {
        if (!done) {
            auto settling = qCoro(this, &Settlement::settled, limit);
            co_await settling;
        }
        co_return done;
    }

Q_SIGNALS:
    void settled();
};

} // namespace tovra::gateway
