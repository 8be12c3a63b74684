#pragma once
// The shell's notices and announcements: the notice list, the one automatic
// announcement of a run (after the next frame, never over the core-failure
// dialog or the update prompt, and not on a day the user hid the notice for),
// and the home page's announcement button.
//
// It calls the client data (whose core-failure dialog goes first), which it
// is given when made; the session above calls it.
#include "gateway/gateway_records.h"
#include "pages/tovra/account/shell_part_context.h"
#include "pages/tovra/brand/tovra_announcement_gate.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <qcoro/qcorotask.h>

#include <optional>

namespace tovra::pages::account {

class TovraShellClientData;

class TovraShellAnnouncements : public QObject {
    Q_OBJECT
    QML_ANONYMOUS

public:
    TovraShellAnnouncements(ShellPartContext& context, TovraShellClientData& clientData);

    // The notices; with checkPopup the announcement check follows. A failure
    // keeps the list and schedules nothing.
    QCoro::Task<void> loadNotices(bool checkPopup = false);
    // The automatic announcement, after the next frame: at most one per run,
    // never over the core-failure dialog or the update prompt, and not on a
    // day the user hid the notice for.
    void scheduleAnnouncementCheck();
    QCoro::Task<void> maybeShowAnnouncement();
    // The newest notice in its dialog (automatic: the start-up's pop-up);
    // the home page's button shows it even when hidden for today, and says
    // so when there is none.
    QCoro::Task<void> showAnnouncementDialog(bool automatic);
    Q_INVOKABLE void showAnnouncement();
    bool announcementShowing() const { return announcementShowing_; }
    // The notices shown; a sign-in or sign-out empties them.
    const QList<GatewayNotice>& notices() const { return notices_; }
    void setNotices(QList<GatewayNotice> notices);

Q_SIGNALS:
    void noticesChanged();

public Q_SLOTS:
    // The notice's "details" address, opened only when it is http or https.
    void openAnnouncementAddress(const QString& address);

private:
    // The dialog for the notice (a GatewayNotice as a map), in the view's
    // host: true for "hide for today", anything else when it closed
    // otherwise.
    QCoro::Task<std::optional<QVariant>> openAnnouncementDialog(GatewayNotice notice);

    ShellPartContext& context_;
    TovraShellClientData& clientData_;
    QList<GatewayNotice> notices_;
    bool announcementShowing_ = false;
    brand::TovraStartupAnnouncementGate announcementGate_;
};

} // namespace tovra::pages::account
