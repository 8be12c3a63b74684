#pragma once
// The turns of requests to one origin: at most so many under way at once.
#include <QHash>
#include <QList>
#include <QString>
#include <QUrl>

#include <coroutine>
#include <memory>

namespace tovra {

// At most `perOrigin` exchanges at once to one scheme, host and port; others
// wait their turn in order. A Turn, once its wait() is awaited, holds a
// place while it lives; dropping it passes the place on.
class HttpConnectionGate {
    struct Waiter;

public:
    explicit HttpConnectionGate(int perOrigin) : perOrigin_(perOrigin) {}

    class Turn {
    public:
        Turn(std::shared_ptr<HttpConnectionGate> gate, QString origin);
        Turn(const Turn&) = delete;
        Turn& operator=(const Turn&) = delete;
        ~Turn();

        struct Wait {
            Turn* turn;
            bool await_ready() { return turn->take(); }
            void await_suspend(std::coroutine_handle<> waiting) { turn->queue(waiting); }
            void await_resume() const noexcept {}
        };
        // To be awaited once.
        Wait wait() { return Wait{this}; }

    private:
        bool take();
        void queue(std::coroutine_handle<> waiting);

        std::shared_ptr<HttpConnectionGate> gate_;
        QString origin_;
        std::shared_ptr<Waiter> waiter_;
        bool holding_ = false;
    };

    static QString originOf(const QUrl& url);
    // Whether a turn at the origin would be given at once.
    bool hasRoom(const QString& origin) const { return busy_.value(origin) < perOrigin_; }

private:
    struct Waiter {
        std::coroutine_handle<> handle;
        bool granted = false;
    };
    void release(const QString& origin);

    int perOrigin_;
    QHash<QString, int> busy_;
    QHash<QString, QList<std::weak_ptr<Waiter>>> queues_;
};

} // namespace tovra
