#include "pages/tovra/account/tovra_shell_announcements.h"

#include "pages/tovra/account/shell_startup_data.h"
#include "pages/tovra/account/tovra_session_store.h"
#include "pages/tovra/account/tovra_shell_state.h"

#include "common/preferences_store.h"
#include "common/print.h"
#include "gateway/gateway_client.h"
#include "views/frame_services.h"
#include "views/record_variant.h"

#include <QUrl>

namespace tovra::pages::account {

TovraShellAnnouncements::TovraShellAnnouncements(TovraShellState& shell) : QObject(&shell), shell_(shell) {}

void TovraShellAnnouncements::setNotices(QList<GatewayNotice> notices)
{
    assignWhileShown(shell_.mounted(), this, notices_, std::move(notices), &TovraShellAnnouncements::noticesChanged);
}

QCoro::Task<void> TovraShellAnnouncements::loadNotices(bool checkPopup)
{
    const std::optional<GatewaySession> session = shell_.session()->current();
    if (!session || !shell_.services())
        co_return;
    QPointer self{this};
    try {
        auto fetching = shell_.services()->gateway().notices(*session);
        const QList<GatewayNotice> notices = co_await fetching;
        if (!self || !shell_.mounted())
            co_return;
        setNotices(notices);
        if (checkPopup)
            scheduleAnnouncementCheck();
    } catch (...) {
        // The list stays as it was, and no announcement is due.
    }
}

void TovraShellAnnouncements::scheduleAnnouncementCheck()
{
    if (!shell_.session()->current() || notices_.isEmpty())
        return;
    if (!announcementGate_.schedule())
        return;
    shell_.runAfterNextFrame([this] {
        announcementGate_.completeSchedule();
        if (!shell_.mounted())
            return;
        // A pending core failure opens its dialog first and so holds the
        // announcement back; confirming it schedules the check again.
        shell_.clientData()->maybeShowWindowsCoreFailure();
        shell_.startDetached(maybeShowAnnouncement(), u"maybeShowAnnouncement"_s);
    });
}

QCoro::Task<void> TovraShellAnnouncements::maybeShowAnnouncement()
{
    if (!shell_.session()->current() || announcementShowing_ || shell_.clientData()->coreFailureShowing())
        co_return;
    if (TovraShellClientData::coreFailurePending() || shell_.updatePromptShown())
        co_return;
    const GatewayNotice notice = latestNotice(notices_);
    if (!notice.available())
        co_return;
    // The run's one automatic announcement is used up here, whether or not
    // the notice is hidden for today.
    if (!announcementGate_.consume())
        co_return;
    PreferencesStore* prefs = shell_.services() ? shell_.services()->sessions().preferences() : nullptr;
    if (storedText(prefs, announcementSuppressKey(notice.id)) == shell_.todayKeyNow())
        co_return;
    auto showing = showAnnouncementDialog(true);
    co_await showing;
}

void TovraShellAnnouncements::showAnnouncement()
{
    shell_.startDetached(showAnnouncementDialog(false), u"showAnnouncementDialog"_s);
}

QCoro::Task<void> TovraShellAnnouncements::showAnnouncementDialog(bool automatic)
{
    shell_.requested(u"showAnnouncementDialog"_s, {automatic});
    if (shell_.updatePromptShown() || TovraShellClientData::coreFailurePending())
        co_return;
    QPointer self{this};
    if (notices_.isEmpty() && shell_.session()->current()) {
        auto loading = loadNotices(false);
        co_await loading;
        if (!self)
            co_return;
    }
    const GatewayNotice notice = latestNotice(notices_);
    if (!notice.available()) {
        if (!automatic && shell_.mounted())
            shell_.frame().showNotifier(u"暂无公告"_s);
        co_return;
    }
    if (announcementShowing_ || !shell_.mounted())
        co_return;
    announcementShowing_ = true;
    std::optional<QVariant> answer;
    try {
        auto dialog = openAnnouncementDialog(notice);
        answer = co_await dialog;
    } catch (...) {
        commonPrint().log(u"announcement: "_s + errorText(std::current_exception()), LogLevel::warning);
    }
    if (!self)
        co_return;
    const bool hideToday = answer && answer->typeId() == QMetaType::Bool && answer->toBool();
    if (hideToday && shell_.services()) {
        if (PreferencesStore* prefs = shell_.services()->sessions().preferences())
            prefs->setString(announcementSuppressKey(notice.id), shell_.todayKeyNow());
    }
    announcementShowing_ = false;
}

QCoro::Task<std::optional<QVariant>> TovraShellAnnouncements::openAnnouncementDialog(GatewayNotice notice)
{
    // The user decides how long the dialog stays, up to the limit every
    // screen a flow waits on has; an answer after it is no longer taken.
    // "查看详情" comes back here while the dialog stays open.
    QPointer self{this};
    auto showing = shell_.openDialog(
        QUrl(u"qrc:/Tovra/Pages/Brand/dialog/AnnouncementDialog.qml"_s), {{u"notice"_s, toVariantMap(notice)}},
        TovraShellState::dialogLimit, [self](QObject* dialog) {
            connect(dialog, SIGNAL(addressOpened(QString)), self.data(), SLOT(openAnnouncementAddress(QString)));
        });
    std::optional<QVariant> answer = co_await std::move(showing);
    co_return answer;
}

void TovraShellAnnouncements::openAnnouncementAddress(const QString& address)
{
    shell_.startDetached(shell_.frame().openUrl(address), u"openAnnouncementAddress"_s);
}

} // namespace tovra::pages::account
