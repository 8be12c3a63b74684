#pragma once
// The daily check-in behind the home page's button. One at a time and only
// while signed in; its progress is the shell's status line. An expired
// session is refreshed once and the check-in sent again; "already checked
// in" counts as done for today. The day is stored so the home page no longer
// offers it, and after a check-in the account is refreshed (the reward is
// traffic).
//
// It calls the account actions and the account, which it is given when
// made; nothing calls it but the home page.
#include "gateway/gateway_records.h"
#include "pages/tovra/account/shell_part_context.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <qcoro/qcorotask.h>

#include <chrono>

namespace tovra::pages::account {

class ShellAccountActions;
class ShellCheckInData;
class TovraShellAccount;

class ShellCheckIn : public QObject {
    Q_OBJECT
    QML_ANONYMOUS
public:
    // The status line turns to "签到处理中，请稍候..." once a check-in has
    // run this long.
    static constexpr std::chrono::milliseconds slowAfter{3000};

    ShellCheckIn(ShellPartContext& context, ShellAccountActions& accountActions, TovraShellAccount& account,
                 ShellCheckInData& data);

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

    ShellPartContext& context_;
    ShellAccountActions& accountActions_;
    TovraShellAccount& account_;
    ShellCheckInData& data_;
    std::chrono::milliseconds slowAfter_ = slowAfter;
    // Counts the check-ins, so a slow-answer timer speaks only for its own.
    int runs_ = 0;
};

} // namespace tovra::pages::account
