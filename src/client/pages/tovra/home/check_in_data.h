#pragma once
// The home page's daily check-in for the run: whether one runs, its status
// line, whether today's is done, and whether one was tried since the
// sign-in. One per shell state, made by the view beside it and registered
// with it; the state's check-in and session flows fill it while the home
// page comes and goes:
//
//   CheckInData { id: checkIn; shellState: theState }
//   DailyCheckInBanner { checkingIn: theState.checkInData.checkInBusy }
#include "pages/tovra/account/page_data.h"
#include "pages/tovra/account/tovra_shell_state.h"

#include <QVariant>
#include <QtQml/qqmlregistration.h>

namespace tovra::pages::home {

class CheckInData : public account::ShellCheckInData {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool checkInBusy READ checkInBusy NOTIFY checkInBusyChanged)
    // The status line; none (undefined) when there is nothing to say.
    Q_PROPERTY(QVariant checkInStatus READ checkInStatus NOTIFY checkInStatusChanged)
    Q_PROPERTY(bool checkedInToday READ checkedInToday NOTIFY checkedInTodayChanged)
    Q_PROPERTY(bool checkInAttempted READ checkInAttempted NOTIFY checkInAttemptedChanged)

public:
    explicit CheckInData(QObject* parent = nullptr);

    bool checkInBusy() const override { return busy_; }
    void setCheckInBusy(bool busy) override;
    const std::optional<QString>& checkInStatusText() const override { return status_; }
    void setCheckInStatus(std::optional<QString> status) override;
    QVariant checkInStatus() const { return status_ ? QVariant(*status_) : QVariant(); }
    bool checkedInToday() const override { return doneToday_; }
    void setCheckedInToday(bool done) override;
    bool checkInAttempted() const override { return attempted_; }
    void setCheckInAttempted(bool attempted) override;

protected:
    void registerWith(account::TovraShellState& state) override;

private:
    bool busy_ = false;
    std::optional<QString> status_;
    bool doneToday_ = false;
    bool attempted_ = false;
};

} // namespace tovra::pages::home
