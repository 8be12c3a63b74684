/*
 * Loads the gateway's notices and decides when the latest one opens as a dialog. An automatic
 * showing goes from scheduleAnnouncementCheck, after the next frame, to maybeShowAnnouncement,
 * which checks the session, competing dialogs, the run's gate and the day's suppression. A request
 * by hand skips these and goes straight to showAnnouncementDialog, where both paths meet and
 * announcementShowing_ keeps a second dialog from opening.
 */
#include "pages/tovra/account/tovra_shell_announcements.h"

#include "pages/tovra/account/shell_startup_data.h"
#include "pages/tovra/account/tovra_session_store.h"
#include "pages/tovra/account/tovra_shell_client_data.h"

#include "common/preferences_store.h"
#include "common/print.h"
#include "gateway/gateway_client.h"
#include "views/frame_services.h"
#include "views/record_variant.h"

#include <QUrl>

namespace tovra::pages::account {

TovraShellAnnouncements::TovraShellAnnouncements(ShellPartContext& context, TovraShellClientData& clientData)
    : QObject(&context), context_(context), clientData_(clientData)
{
    // Confirming the core failure schedules the check it held back.
    connect(&clientData_, &TovraShellClientData::coreFailureSeen, this,
            &TovraShellAnnouncements::scheduleAnnouncementCheck);
}

void TovraShellAnnouncements::setNotices(QList<GatewayNotice> notices)
{
    assignWhileShown(context_.mounted(), this, notices_, std::move(notices), &TovraShellAnnouncements::noticesChanged);
}

QCoro::Task<void> TovraShellAnnouncements::loadNotices(bool checkPopup)
{
    const std::optional<GatewaySession> session = context_.session();
    if (!session || !context_.services())
        co_return;
    QPointer self{this};
    try {
        auto fetching = context_.services()->gateway().notices(*session);
        const QList<GatewayNotice> notices = co_await fetching;
        if (!self || !context_.mounted())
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
    // Tested before the gate, so a call without notices does not take the schedule from a later
    // one that has them.
    if (!context_.session() || notices_.isEmpty())
        return;
    if (!announcementGate_.schedule())
        return;
    context_.runAfterNextFrame([this] {
        // Called before the mounted test, so the gate's schedule is completed even when the view
        // is gone.
        announcementGate_.completeSchedule();
        if (!context_.mounted())
            return;
        // A pending core failure opens its dialog first and so holds the
        // announcement back; confirming it schedules the check again.
        clientData_.maybeShowWindowsCoreFailure();
        context_.startDetached(maybeShowAnnouncement(), u"maybeShowAnnouncement"_s);
    });
}

QCoro::Task<void> TovraShellAnnouncements::maybeShowAnnouncement()
{
    if (!context_.session() || announcementShowing_ || clientData_.coreFailureShowing())
        co_return;
    // Stands before consume(), so an announcement held back by a core failure or an update prompt
    // does not use up the run's one.
    if (TovraShellClientData::coreFailurePending() || context_.updatePromptShown())
        co_return;
    const GatewayNotice notice = latestNotice(notices_);
    if (!notice.available())
        co_return;
    // The run's one automatic announcement is used up here, whether or not
    // the notice is hidden for today.
    if (!announcementGate_.consume())
        co_return;
    PreferencesStore* prefs = context_.services() ? context_.services()->sessions().preferences() : nullptr;
    // The stored text is the day on which this notice was hidden, so it no longer matches on the
    // next day and needs no removal.
    if (storedText(prefs, announcementSuppressKey(notice.id)) == context_.todayKeyNow())
        co_return;
    auto showing = showAnnouncementDialog(true);
    co_await showing;
}

void TovraShellAnnouncements::showAnnouncement()
{
    context_.startDetached(showAnnouncementDialog(false), u"showAnnouncementDialog"_s);
}

QCoro::Task<void> TovraShellAnnouncements::showAnnouncementDialog(bool automatic)
{
    context_.requested(u"showAnnouncementDialog"_s, {automatic});
    if (context_.updatePromptShown() || TovraShellClientData::coreFailurePending())
        co_return;
    QPointer self{this};
    // Passes false because a dialog is already being opened. loadNotices swallows its failures, so
    // the list may still be empty below.
    if (notices_.isEmpty() && context_.session()) {
        auto loading = loadNotices(false);
        co_await loading;
        if (!self)
            co_return;
    }
    const GatewayNotice notice = latestNotice(notices_);
    if (!notice.available()) {
        if (!automatic && context_.mounted())
            context_.frame().showNotifier(u"暂无公告"_s);
        co_return;
    }
    // Tested after the load, as another call may have opened the dialog or the view may have gone
    // meanwhile. No wait lies between this test and setting the flag, so two calls cannot both
    // pass.
    if (announcementShowing_ || !context_.mounted())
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
    // Only a Bool true hides the notice; no answer, a failed dialog or another type does not. The
    // choice is also stored from a dialog opened by hand, but it holds back only automatic
    // showings.
    const bool hideToday = answer && answer->typeId() == QMetaType::Bool && answer->toBool();
    if (hideToday && context_.services()) {
        if (PreferencesStore* prefs = context_.services()->sessions().preferences())
            prefs->setString(announcementSuppressKey(notice.id), context_.todayKeyNow());
    }
    announcementShowing_ = false;
}

QCoro::Task<std::optional<QVariant>> TovraShellAnnouncements::openAnnouncementDialog(GatewayNotice notice)
{
    // The user decides how long the dialog stays, up to the limit every
    // screen a flow waits on has; an answer after it is no longer taken.
    // "查看详情" comes back here while the dialog stays open.
    QPointer self{this};
    auto showing = context_.openDialog(
        QUrl(u"qrc:/Tovra/Pages/Brand/dialog/AnnouncementDialog.qml"_s), {{u"notice"_s, toVariantMap(notice)}},
        ShellPartContext::dialogLimit, [self](QObject* dialog) {
            // The connection is looked up by text at run time, since the dialog is known here only
            // as a QObject. Renaming the signal or the slot, or changing the QString parameter,
            // breaks it without a compile error.
            connect(dialog, SIGNAL(addressOpened(QString)), self.data(), SLOT(openAnnouncementAddress(QString)));
        });
    std::optional<QVariant> answer = co_await std::move(showing);
    co_return answer;
}

void TovraShellAnnouncements::openAnnouncementAddress(const QString& address)
{
    context_.startDetached(context_.frame().openUrl(address), u"openAnnouncementAddress"_s);
}

} // namespace tovra::pages::account
