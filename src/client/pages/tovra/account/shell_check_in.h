#pragma once
// The daily check-in behind the home page's button. One at a time and only
// while signed in; its progress is the shell's status line. An expired
// session is refreshed once and the check-in sent again; "already checked
// in" counts as done for today. The day is stored so the home page no longer
// offers it, and after a check-in the account is refreshed (the reward is
// traffic).
#include "gateway/gateway_records.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <qcoro/qcorotask.h>

#include <chrono>

namespace tovra::pages::account {

class TovraShellState;

class ShellCheckIn : public QObject {
    Q_OBJECT
    QML_ANONYMOUS
public:
    // The status line turns to "签到处理中，请稍候..." once a check-in has
    // run this long.
    static constexpr std::chrono::milliseconds slowAfter{3000};

    explicit ShellCheckIn(TovraShellState& state);

    // The button: starts a check-in unless one runs or nobody is signed in.
    Q_INVOKABLE void checkIn();
    // One whole check-in; reports every gateway failure itself.
    QCoro::Task<void> run();
    void setSlowAfter(std::chrono::milliseconds delay) { slowAfter_ = delay; }

Q_SIGNALS:
    // A check-in has ended, whatever its outcome.
    void finished();

private:
    // One request for the session; on success the day is stored and the
    // account refreshed. Fails with the gateway's error.
    QCoro::Task<void> submit(GatewaySession session);
    void setStatus(std::optional<QString> status);

    TovraShellState& state_;
    std::chrono::milliseconds slowAfter_ = slowAfter;
    // Counts the check-ins, so a slow-answer timer speaks only for its own.
    int runs_ = 0;
};

} // namespace tovra::pages::account
