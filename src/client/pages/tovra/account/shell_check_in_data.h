#pragma once
// The home page's daily check-in for the run: whether one runs, its status
// line, whether today's is done, and whether one was tried since the
// sign-in. A part of the shell state; its check-in, session and account
// flows fill it while the home page comes and goes:
//
//   DailyCheckInBanner { checkingIn: shellState.checkInData.checkInBusy }
#include <QObject>
#include <QString>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace tovra::pages::account {

class ShellCheckInData : public QObject {
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(bool checkInBusy READ checkInBusy NOTIFY checkInBusyChanged)
    // The status line; none (undefined) when there is nothing to say.
    Q_PROPERTY(QVariant checkInStatus READ checkInStatus NOTIFY checkInStatusChanged)
    Q_PROPERTY(bool checkedInToday READ checkedInToday NOTIFY checkedInTodayChanged)
    Q_PROPERTY(bool checkInAttempted READ checkInAttempted NOTIFY checkInAttemptedChanged)

public:
    using QObject::QObject;

    bool checkInBusy() const { return busy_; }
    void setCheckInBusy(bool busy);
    const std::optional<QString>& checkInStatusText() const { return status_; }
    void setCheckInStatus(std::optional<QString> status);
    QVariant checkInStatus() const { return status_ ? QVariant(*status_) : QVariant(); }
    bool checkedInToday() const { return doneToday_; }
    void setCheckedInToday(bool done);
    bool checkInAttempted() const { return attempted_; }
    void setCheckInAttempted(bool attempted);

Q_SIGNALS:
    void checkInBusyChanged();
    void checkInStatusChanged();
    void checkedInTodayChanged();
    void checkInAttemptedChanged();

private:
    bool busy_ = false;
    std::optional<QString> status_;
    bool doneToday_ = false;
    bool attempted_ = false;
};

} // namespace tovra::pages::account
