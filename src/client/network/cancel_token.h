#pragma once
// A caller's handle on work it may call off. The work watches the token and
// stops when it is cancelled; cancelling is final, and a token serves one
// piece of work (a new piece gets a new token).

#include <QObject>

namespace tovra {

class CancelToken : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // Tells the watchers once; later calls do nothing.
    void cancel()
    {
        if (cancelled_)
            return;
        cancelled_ = true;
        Q_EMIT cancelled();
    }
    bool isCancelled() const { return cancelled_; }

Q_SIGNALS:
    void cancelled();

private:
    bool cancelled_ = false;
};

} // namespace tovra
