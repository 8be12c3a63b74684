#pragma once
// Watches an order after its payment dialog closed without a confirmed
// payment: up to 24 rounds, each 5 s after the last, ask whether the watch
// is still wanted (the shell still shown, the same session) and then the
// service whether the order is paid. It ends on the first "paid", when it
// is no longer wanted, or after the last round; a failed check only costs a
// round. The watch owns itself: it deletes itself once it has ended.
#include "pages/tovra/brand/tovra_webview_load_guard.h"

#include <QObject>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>
#include <memory>

namespace tovra::pages::checkout {

class OrderCompletionWatch : public QObject {
    Q_OBJECT
public:
    // True when the service reports the order paid; may throw.
    using StatusCheck = std::function<QCoro::Task<bool>()>;
    // False ends the watch before its next check.
    using StillWanted = std::function<bool()>;

    static constexpr int maxRounds = 24;
    static constexpr std::chrono::milliseconds roundInterval{5000};

    // Starts a watch; its first round runs one interval from now. The
    // returned watch is only for connecting to its signals.
    static OrderCompletionWatch* start(StatusCheck check, StillWanted stillWanted,
                                       std::unique_ptr<brand::OneShotTimer> timer = brand::makeQtOneShotTimer());

    int rounds() const { return rounds_; }

Q_SIGNALS:
    // The service reported the order paid.
    void completed();
    // The watch is over (after completed(), or without it); it is deleted next.
    void ended();

private:
    OrderCompletionWatch(StatusCheck check, StillWanted stillWanted, std::unique_ptr<brand::OneShotTimer> timer);
    void arm();
    QCoro::Task<void> round();
    void end();

    StatusCheck check_;
    StillWanted stillWanted_;
    std::unique_ptr<brand::OneShotTimer> timer_;
    int rounds_ = 0;
    bool ended_ = false;
};

} // namespace tovra::pages::checkout
