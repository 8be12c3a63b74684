#pragma once
// The state of the branded shell: everything it knows about the signed-in
// user and the service, the page shown and the progress flags, and the
// operations that change them. The TovraShell view owns one and lays out what
// it publishes; nothing is decided in QML. The session, the account, the
// runtime profile, the TUN switch and the announcements are parts of it, each
// its own object with its operations, its values and their signals; this
// state keeps the page, the boot and the reset notice.
//
// The state makes the parts, from the bottom up, and hands each the context
// (ShellPartContext) and the parts it calls; no part sees this state. Calls
// run one way, down:
//   session -> account actions -> account -> runtime profile -> client data
//   session -> announcements -> client data
//   check-in -> account actions, account;  TUN -> account, runtime profile
// (the session calls every part below it). What a lower part has to tell an
// upper one is a signal the upper part connects to when it is made; what the
// session has to tell this state (the boot ended, a session shown, signed
// out, data wanted) is a signal this state connects to.
//
// A value the views show changes only while the view is mounted, and tells
// its own signal when it does: an operation that resumes after waiting for
// the gateway, the preferences or a delay finds the view gone (dispose())
// and drops its result. Flags that no view shows are plain members. Lists are
// replaced as a whole.
//
// Everything runs on the user-interface thread; the guards against running
// twice are the flags and the session store's shared refresh.
#include "gateway/gateway_records.h"
#include "pages/tovra/account/assign_and_notify.h"
#include "pages/tovra/account/shell_account_lists.h"
#include "pages/tovra/account/shell_check_in_data.h"
#include "pages/tovra/account/shell_part_context.h"
#include "pages/tovra/account/shell_services_holder.h"
#include "pages/tovra/account/shell_page_list.h"
#include "pages/tovra/account/shell_store_data.h"
#include "pages/tovra/account/tovra_shell_account.h"
#include "pages/tovra/account/tovra_shell_announcements.h"
#include "pages/tovra/account/tovra_shell_client_data.h"
#include "pages/tovra/account/tovra_shell_fields.h"
#include "pages/tovra/account/tovra_shell_runtime_profile.h"
#include "pages/tovra/account/tovra_shell_services.h"
#include "pages/tovra/account/tovra_shell_session.h"
#include "pages/tovra/account/tovra_shell_tun.h"
#include "views/dialog_host.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QString>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>
#include <utility>

class QTimer;

namespace tovra::pages::account {

class OrderActions;
class SessionDialogs;
class ShellAccountActions;
class SupportChatDialog;
class ShellCheckIn;

class TovraShellState : public QObject, public QQmlParserStatus, public ShellServicesHolder {
    Q_OBJECT
    Q_MOC_INCLUDE("pages/tovra/account/shell_account_actions.h")
    Q_MOC_INCLUDE("pages/tovra/account/shell_check_in.h")
    Q_INTERFACES(QQmlParserStatus tovra::pages::account::ShellServicesHolder)
    QML_ELEMENT

    Q_PROPERTY(
        tovra::pages::account::TovraShellServices* services READ services WRITE setServices NOTIFY servicesChanged)
    // Where the shell's flows open the dialogs they wait on (the view's
    // host); without one such a dialog counts as dismissed at once.
    Q_PROPERTY(tovra::DialogHost* dialogs READ dialogs WRITE setDialogs NOTIFY dialogsChanged)
    // The shell's list of pages: a page's number is its place there.
    Q_PROPERTY(tovra::pages::account::ShellPageList* pages READ pages WRITE setPages NOTIFY pagesChanged)

    Q_PROPERTY(tovra::pages::account::shell_page::Page page READ page NOTIFY pageChanged)
    Q_PROPERTY(bool booting READ booting NOTIFY bootingChanged)
    Q_PROPERTY(bool resetNoticeDismissed READ resetNoticeDismissed NOTIFY resetNoticeDismissedChanged)
    // The shell's concerns, each with its values and operations: the
    // session (restore, refresh, sign-in, registration, reset, sign-out,
    // password), the account (fetch, snapshot, check-in day), the runtime
    // profile, the TUN switch with the chained exit proxy, the notices with
    // the announcement, and the start-up data with the core-failure notice.
    Q_PROPERTY(tovra::pages::account::TovraShellSession* session READ session CONSTANT)
    Q_PROPERTY(tovra::pages::account::TovraShellAccount* accountState READ accountState CONSTANT)
    Q_PROPERTY(tovra::pages::account::TovraShellRuntimeProfile* runtimeProfile READ runtimeProfile CONSTANT)
    Q_PROPERTY(tovra::pages::account::TovraShellTun* tun READ tun CONSTANT)
    Q_PROPERTY(tovra::pages::account::TovraShellAnnouncements* announcements READ announcements CONSTANT)
    Q_PROPERTY(tovra::pages::account::TovraShellClientData* clientData READ clientData CONSTANT)
    // The account page's actions and the daily check-in: each its own
    // object, acting on this state. (The purchase flow registers itself.)
    Q_PROPERTY(tovra::pages::account::ShellAccountActions* accountActions READ accountActions CONSTANT)
    Q_PROPERTY(tovra::pages::account::ShellCheckIn* checkInAction READ checkInAction CONSTANT)
    // The data the pages show that this state's flows fill: the store's
    // plans, the account page's lists and the home page's check-in.
    Q_PROPERTY(tovra::pages::account::ShellStoreData* storeData READ storeData CONSTANT)
    Q_PROPERTY(tovra::pages::account::ShellAccountLists* accountLists READ accountLists CONSTANT)
    Q_PROPERTY(tovra::pages::account::ShellCheckInData* checkInData READ checkInData CONSTANT)

public:
    static constexpr int refreshIntervalSeconds = 1800;
    static constexpr qint64 resumeSyncSpacingMs = 20'000;
    // How long a dialog a flow waits on may stay open before the flow gives
    // up on it, as if it had been dismissed.
    static constexpr std::chrono::minutes dialogLimit = ShellPartContext::dialogLimit;

    explicit TovraShellState(QObject* parent = nullptr);
    ~TovraShellState() override;

    // QML: the start-up runs once the services are set.
    void classBegin() override {}
    void componentComplete() override;

    TovraShellServices* services() const override { return context_->services(); }
    void setServices(TovraShellServices* services);
    DialogHost* dialogs() const { return context_->dialogs(); }
    void setDialogs(DialogHost* dialogs);
    // Opens the dialog at `component` in the view's host and waits for its
    // answer, at most `limit`: none when dismissed, the limit passed, the
    // view went, or there is no host.
    QCoro::Task<std::optional<QVariant>> openDialog(QUrl component, QVariantMap properties,
                                                    std::chrono::milliseconds limit,
                                                    std::function<void(QObject*)> created = {})
    {
        return context_->openDialog(std::move(component), std::move(properties), limit, std::move(created));
    }

    // The start-up sequence; its steps start work and wait for none of it.
    // Runs once; needs the services.
    void initState();
    // Tear-down: the view is gone. Results that arrive later are dropped.
    void dispose();
    bool mounted() const { return context_->mounted(); }
    // Starts work nobody waits for, owned by this state: its failure is
    // logged, never thrown, and settled() waits for its end.
    template <class T>
    void startDetached(QCoro::Task<T> task, const QString& title)
    {
        context_->startDetached(std::move(task), title);
    }
    // True once none of the work this state (or a part of it) started runs
    // any more; false when the limit ran out first. After dispose() such work
    // drops what it finds; this waits for it to have done so.
    QCoro::Task<bool> settled(std::chrono::milliseconds limit) { return context_->settled(limit); }
    int tasksRunning() const { return context_->tasksRunning(); }

    // The purchase flow working for this state (which the pages ask to buy
    // directly); none until one registers (the plans are then not loaded).
    OrderActions* orderActions() const { return context_->orderActions(); }
    void setOrderActions(OrderActions* actions) { context_->setOrderActions(actions); }
    // The areas that own the session's dialogs and the support chat open
    // them; none until they register.
    SessionDialogs* sessionDialogs() const { return context_->sessionDialogs(); }
    void setSessionDialogs(SessionDialogs* dialogs) { context_->setSessionDialogs(dialogs); }
    SupportChatDialog* supportChat() const { return context_->supportChat(); }
    void setSupportChat(SupportChatDialog* chat) { context_->setSupportChat(chat); }
    // The store's plans, through the purchase flow.
    void loadPlans();
    // The data the pages show.
    ShellStoreData* storeData() const { return storeData_; }
    ShellAccountLists* accountLists() const { return accountLists_; }
    ShellCheckInData* checkInData() const { return checkInData_; }
    // The same for writing: none once the view is gone, so that a result
    // arriving after dispose() is dropped.
    ShellStoreData* shownStoreData() const { return context_->shown(*storeData_); }
    ShellAccountLists* shownAccountLists() const { return context_->shown(*accountLists_); }
    ShellCheckInData* shownCheckInData() const { return context_->shown(*checkInData_); }
    // The store's plans and whether a purchase runs.
    const QList<GatewayPlan>& planList() const { return storeData_->planList(); }
    bool orderBusy() const { return storeData_->orderBusy(); }
    // The account page's orders.
    const QList<GatewayOrder>& orderList() const { return accountLists_->orderList(); }
    // After a sign-out, while shown: the pages' lists emptied, the check-in
    // forgotten.
    void clearPageData();
    ShellAccountActions* accountActions() const { return accountActions_; }
    ShellCheckIn* checkInAction() const { return checkInAction_; }
    TovraShellSession* session() const { return session_; }
    TovraShellAccount* accountState() const { return account_; }
    TovraShellRuntimeProfile* runtimeProfile() const { return runtimeProfile_; }
    TovraShellTun* tun() const { return tun_; }
    TovraShellAnnouncements* announcements() const { return announcements_; }
    TovraShellClientData* clientData() const { return clientData_; }

    // ---- frame and routing --------------------------------------------------
    ShellPageList* pages() const { return pages_; }
    void setPages(ShellPageList* pages);
    // Shows the page (again, when it is the current one) and starts loading
    // what it needs. A number with no page in the list does nothing.
    Q_INVOKABLE void selectPage(int page);
    void selectPage(TovraPage page);
    // The current page's data loaded afresh (after a sign-in or a return to
    // the foreground).
    void warmCurrentPage();
    Q_INVOKABLE void dismissResetNotice();
    // The support chat over the window, until the user closes it.
    Q_INVOKABLE void showSupportChat();
    Q_INVOKABLE bool wideLayout(double width) const { return isWideShellLayout(width); }
    Q_INVOKABLE double pageSideMargin(double width) const { return shellPageSideMargin(width); }

    // ---- periodic and foreground work --------------------------------------
    // The 1800 s timer's tick.
    void refreshTick();
    // The window came to the foreground.
    void applicationResumed();
    QCoro::Task<void> syncAfterForegroundResume();
    bool resumeSyncRunning() const { return resumeSyncRunning_; }
    bool refreshTimerActive() const;
    // The 1800 s timer from the start-up to the tear-down, else none (a test
    // steps its ticks).
    QTimer* refreshTimer() const { return refreshTimer_; }

    // ---- for the pages --------------------------------------------------------
    // The frame of the services (the absent frame without them).
    PageFrame& frame() const { return context_->frame(); }
    // The run's clock (the services' when they have one).
    qint64 nowMs() const { return context_->nowMs(); }
    QString todayKeyNow() const { return context_->todayKeyNow(); }
    brand::TextContext textContext() const { return context_->textContext(); }
    bool updatePromptShown() const { return context_->updatePromptShown(); }
    // Runs the work after the view's next frame, unless this state is gone.
    void runAfterNextFrame(std::function<void()> work) { context_->runAfterNextFrame(std::move(work)); }
    // Work of later topics that the shell started (stepStarted), and a view's
    // request reaching its operation (operationRequested).
    void step(const QString& name) { context_->step(name); }
    void requested(const QString& operation, const QVariantList& arguments = {})
    {
        context_->requested(operation, arguments);
    }

    // The shell's own shown values, changed only while mounted.
    void setBooting(bool booting);
    void setResetNoticeDismissed(bool dismissed);
    void setPage(TovraPage page);

    // QML's reads.
    TovraPage page() const { return page_; }
    bool booting() const { return booting_; }
    bool resetNoticeDismissed() const { return resetNoticeDismissed_; }

Q_SIGNALS:
    void servicesChanged();
    void dialogsChanged();
    void pagesChanged();
    // Each shown value's own change.
    void pageChanged();
    void bootingChanged();
    void resetNoticeDismissedChanged();
    // Work of later topics that the shell started; lets tests and logs see
    // the order of start-up and syncs (the name of the step).
    void stepStarted(const QString& step);
    // A request of a view (or of the shell's own timers) reached this
    // operation with these arguments: lets tests and logs follow each control
    // to what it does.
    void operationRequested(const QString& operation, const QVariantList& arguments);

private:
    QCoro::Task<void> refreshTickAsync();
    // Signed out: the first page again, the pages' data emptied.
    void showSignedOut();

    // Made first: the parts below work in it.
    ShellPartContext* context_ = nullptr;
    QPointer<ShellPageList> pages_;
    bool initialised_ = false;
    TovraPage page_ = TovraPage::home;
    bool booting_ = true;
    bool resetNoticeDismissed_ = false;

    // Flags no view shows.
    bool resumeSyncRunning_ = false;
    std::optional<qint64> lastResumeSyncAtMs_;
    QTimer* refreshTimer_ = nullptr;
    // The pages' data first: the parts below may fill it from the start.
    ShellStoreData* storeData_ = nullptr;
    ShellAccountLists* accountLists_ = nullptr;
    ShellCheckInData* checkInData_ = nullptr;
    // The parts, each made after the parts it calls.
    TovraShellClientData* clientData_ = nullptr;
    TovraShellAnnouncements* announcements_ = nullptr;
    TovraShellRuntimeProfile* runtimeProfile_ = nullptr;
    TovraShellAccount* account_ = nullptr;
    ShellAccountActions* accountActions_ = nullptr;
    TovraShellSession* session_ = nullptr;
    TovraShellTun* tun_ = nullptr;
    ShellCheckIn* checkInAction_ = nullptr;
    QMetaObject::Connection lifecycleListener_;
};

} // namespace tovra::pages::account
