#pragma once
// The state of the branded shell: everything it knows about the signed-in
// user and the service, the page shown and the progress flags, and the
// operations that change them. The TovraShell view owns one and lays out what
// it publishes; nothing is decided in QML.
//
// A field the views show changes only through update(), which publishes each
// changed value with its own signal -- and only while the view is mounted:
// an operation that resumes after waiting for the gateway, the preferences or
// a delay finds the view gone (dispose()) and drops its result. Flags that no
// view shows are plain members. Lists are replaced as a whole.
//
// Everything runs on the user-interface thread; the guards against running
// twice are the flags and the session store's shared refresh.
#include "gateway/gateway_client_config.h"
#include "gateway/gateway_records.h"
#include "profile_config/tovra_chain.h"
#include "pages/tovra/brand/tovra_announcement_gate.h"
#include "core/wake_list.h"
#include "models/group.h"
#include "models/proxy.h"
#include "pages/tovra/account/chain_settings_object.h"
#include "pages/tovra/account/shell_task_set.h"
#include "pages/tovra/account/tovra_shell_services.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QString>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <qcoro/qcorotask.h>

#include <exception>
#include <optional>
#include <utility>

class QTimer;

namespace tovra::shell {

class OrderActions;
class ShellAccountActions;
class ShellCheckIn;

// The frame's pages, in the sidebar's order.
namespace shell_page {
Q_NAMESPACE
QML_NAMED_ELEMENT(TovraPage)
enum class Page { home, store, account, settings };
Q_ENUM_NS(Page)
} // namespace shell_page
using TovraPage = shell_page::Page;

// The two uses of the e-mail-verified account dialog.
enum class AuthFlowMode { registration, forgot };

// What the registration or reset dialog sends.
struct AuthFlowSubmission {
    QString email;
    QString password;
    QString emailCode;
    QString inviteCode;
};

// The fields the views show, as one value.
struct TovraShellFields {
    TovraPage page = TovraPage::home;
    std::optional<GatewaySession> session;
    std::optional<GatewayAccount> account;
    GatewayAuthConfig authConfig{true, false};
    GatewayClientConfig clientConfig;
    QList<GatewayPlan> plans;
    QList<GatewayInviteRecord> inviteRecords;
    QList<GatewayOrder> orders;
    QList<GatewayTrafficRecord> trafficRecords;
    QList<GatewayNotice> notices;
    std::optional<QString> email;
    bool booting = true;
    bool loginBusy = false;
    bool accountLoading = false;
    bool plansLoading = false;
    bool ordersLoading = false;
    bool trafficLoading = false;
    bool orderBusy = false;
    bool clientDataRefreshing = false;
    bool inviteBusy = false;
    bool transferBusy = false;
    bool checkInBusy = false;
    std::optional<QString> checkInStatus;
    bool checkedInToday = false;
    bool checkInAttempted = false;
    bool resetNoticeDismissed = false;
    bool tunChanging = false;
    bool tunTarget = false;
    TovraChainSettings chainSettings;
};

// The shown group and its nodes that the automatic delay test works on.
struct NodeDelayTarget {
    Group group;
    QList<Proxy> proxies;
};

// The frame's layout by the width it has: wide from 700 logical pixels on,
// with 44-pixel side margins around the page (20 when narrow).
bool isWideShellLayout(double width);
double shellPageSideMargin(double width);

class TovraShellState : public QObject, public QQmlParserStatus {
    Q_OBJECT
    Q_MOC_INCLUDE("pages/tovra/account/shell_account_actions.h")
    Q_MOC_INCLUDE("pages/tovra/account/shell_check_in.h")
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT

    Q_PROPERTY(tovra::shell::TovraShellServices* services READ services WRITE setServices NOTIFY servicesChanged)

    Q_PROPERTY(tovra::shell::shell_page::Page page READ page NOTIFY pageChanged)
    Q_PROPERTY(bool booting READ booting NOTIFY bootingChanged)
    Q_PROPERTY(bool signedIn READ signedIn NOTIFY signedInChanged)
    Q_PROPERTY(QVariant email READ email NOTIFY emailChanged)
    Q_PROPERTY(QVariant account READ account NOTIFY accountChanged)
    Q_PROPERTY(bool homeAccountLoading READ homeAccountLoading NOTIFY homeAccountLoadingChanged)
    Q_PROPERTY(QVariantMap authConfig READ authConfig NOTIFY authConfigChanged)
    Q_PROPERTY(QVariantMap clientConfig READ clientConfig NOTIFY clientConfigChanged)
    Q_PROPERTY(QVariantList plans READ plans NOTIFY plansChanged)
    Q_PROPERTY(QVariantList inviteRecords READ inviteRecords NOTIFY inviteRecordsChanged)
    Q_PROPERTY(QVariantList orders READ orders NOTIFY ordersChanged)
    Q_PROPERTY(QVariantList trafficRecords READ trafficRecords NOTIFY trafficRecordsChanged)
    Q_PROPERTY(QVariantMap chainSettings READ chainSettings NOTIFY chainSettingsChanged)
    Q_PROPERTY(bool loginBusy READ loginBusy NOTIFY loginBusyChanged)
    Q_PROPERTY(bool accountLoading READ accountLoading NOTIFY accountLoadingChanged)
    Q_PROPERTY(bool plansLoading READ plansLoading NOTIFY plansLoadingChanged)
    Q_PROPERTY(bool ordersLoading READ ordersLoading NOTIFY ordersLoadingChanged)
    Q_PROPERTY(bool trafficLoading READ trafficLoading NOTIFY trafficLoadingChanged)
    Q_PROPERTY(bool orderBusy READ orderBusy NOTIFY orderBusyChanged)
    Q_PROPERTY(bool clientDataRefreshing READ clientDataRefreshing NOTIFY clientDataRefreshingChanged)
    Q_PROPERTY(bool inviteBusy READ inviteBusy NOTIFY inviteBusyChanged)
    Q_PROPERTY(bool transferBusy READ transferBusy NOTIFY transferBusyChanged)
    Q_PROPERTY(bool checkInBusy READ checkInBusy NOTIFY checkInBusyChanged)
    Q_PROPERTY(QVariant checkInStatus READ checkInStatus NOTIFY checkInStatusChanged)
    Q_PROPERTY(bool checkedInToday READ checkedInToday NOTIFY checkedInTodayChanged)
    Q_PROPERTY(bool checkInAttempted READ checkInAttempted NOTIFY checkInAttemptedChanged)
    Q_PROPERTY(bool resetNoticeDismissed READ resetNoticeDismissed NOTIFY resetNoticeDismissedChanged)
    Q_PROPERTY(bool tunChanging READ tunChanging NOTIFY tunChangingChanged)
    Q_PROPERTY(bool tunTarget READ tunTarget NOTIFY tunTargetChanged)
    // The account page's actions and the daily check-in: each its own
    // object, acting on this state. (The purchase flow registers itself.)
    Q_PROPERTY(tovra::shell::ShellAccountActions* accountActions READ accountActions CONSTANT)
    Q_PROPERTY(tovra::shell::ShellCheckIn* checkInAction READ checkInAction CONSTANT)

public:
    static constexpr int refreshIntervalSeconds = 1800;
    static constexpr qint64 resumeSyncSpacingMs = 20'000;

    explicit TovraShellState(QObject* parent = nullptr);
    ~TovraShellState() override;

    // QML: the start-up runs once the services are set.
    void classBegin() override {}
    void componentComplete() override;

    TovraShellServices* services() const { return services_; }
    void setServices(TovraShellServices* services);

    // The start-up sequence; its steps start work and wait for none of it.
    // Runs once; needs the services.
    void initState();
    // Tear-down: the view is gone. Results that arrive later are dropped.
    void dispose();
    bool mounted() const { return mounted_; }
    // Starts work nobody waits for, owned by this state: its failure is
    // logged, never thrown, and settled() waits for its end.
    void startDetached(QCoro::Task<void> task, const QString& title);
    template <class T>
    void startDetached(QCoro::Task<T> task, const QString& title)
    {
        startDetached(discardResult(std::move(task)), title);
    }
    // True once none of the work this state started runs any more; false
    // when the limit ran out first. After dispose() such work drops what it
    // finds; this waits for it to have done so.
    QCoro::Task<bool> settled(std::chrono::milliseconds limit) { return tasks_.settled(limit); }
    int tasksRunning() const { return tasks_.running(); }

    const TovraShellFields& fields() const { return fields_; }
    // The view's state update, for the action objects below: applied and
    // published only while mounted.
    template <class F>
    void updateShown(F change)
    {
        update(std::move(change));
    }
    // The purchase flow working for this state; none until one registers
    // (the commerce requests then do nothing).
    OrderActions* orderActions() const { return orderActions_; }
    void setOrderActions(OrderActions* actions) { orderActions_ = actions; }
    ShellAccountActions* accountActions() const { return accountActions_; }
    ShellCheckIn* checkInAction() const { return checkInAction_; }

    // ---- the pages' account, check-in and commerce requests -----------------
    // Each reaches its action object; see there.
    Q_INVOKABLE void checkIn();
    // The store's buy, with a plan the store shows (a map with its id).
    Q_INVOKABLE void createOrder(const QVariant& plan);
    // The home page's traffic-reset pack for the account's plan.
    Q_INVOKABLE void buyResetTraffic(const QVariant& plan);
    Q_INVOKABLE void openNewPeriod();
    // An order of the account page's list (a map with its trade number).
    Q_INVOKABLE void cancelOrder(const QVariant& order);
    Q_INVOKABLE void continuePendingOrder(const QVariant& order);
    Q_INVOKABLE void generateInviteCode();
    // The amount as typed (text) or as a number; false, with
    // "划转金额必须大于 0", when it is not a finite number above 0.
    Q_INVOKABLE bool transferCommission(const QVariant& amount);
    // The account page's list refreshes (silent: no failure shown).
    Q_INVOKABLE void loadOrders(bool silent);
    Q_INVOKABLE void loadTrafficRecords(bool silent);
    // The account, then the invite records, orders and traffic.
    void refreshAccount();
    void loadInviteRecords();
    void loadPlans();

    // ---- frame and routing --------------------------------------------------
    // Shows the page (again, when it is the current one) and starts loading
    // what it needs. An index out of range does nothing.
    Q_INVOKABLE void selectPage(int page);
    void selectPage(TovraPage page);
    Q_INVOKABLE void dismissResetNotice();
    // The home page's node refresh before a connect: loud and forced.
    QCoro::Task<bool> refreshProfileForHome() { return refreshProfile(true, false); }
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

    // ---- session -----------------------------------------------------------
    QCoro::Task<void> restoreSession();
    bool saveSession(const GatewaySession& session, const QString& email);
    // The shared refresh; the e-mail stored with it defaults to the shown one.
    QCoro::Task<std::optional<GatewaySession>> refreshSessionFromToken(QString refreshToken, QString email);
    // The single retry after an expired session, for a session in hand.
    QCoro::Task<std::optional<GatewaySession>> refreshGatewaySession(GatewaySession session,
                                                                     std::optional<QString> email = std::nullopt);
    QCoro::Task<void> activateRestoredSession(GatewaySession session, QString storedEmail);
    QCoro::Task<void> refreshRestoredSessionData(GatewaySession session, QString storedEmail);
    void finishBootAfterRefreshTransportError(std::exception_ptr error);
    // Sign-out.
    QCoro::Task<void> clearSession();
    Q_INVOKABLE void signOut();

    // ---- account -----------------------------------------------------------
    // The one account fetch: the account completed from the subscription,
    // then the subscription alone, then the usage of a fresh runtime
    // profile, then the stored snapshot with a plan; an expired session is
    // refreshed once. Fails only when all of them fail. Every account it
    // fetched is stored as the snapshot.
    QCoro::Task<GatewayAccount> fetchAccount(GatewaySession session);
    QCoro::Task<GatewayAccount> fetchAccountOnce(GatewaySession session);
    QCoro::Task<GatewayAccount> completeAccountWithSubscriptionSnapshot(GatewaySession session, GatewayAccount account);
    // The usage of the current runtime profile, else of the cached one
    // (which then becomes current), over `base`.
    QCoro::Task<std::optional<GatewayAccount>> runtimeAccountSnapshot(std::optional<GatewayAccount> base);
    std::optional<GatewayAccount> loadCachedAccountSnapshot();
    // Throws when the preferences cannot be written.
    void saveCachedAccountSnapshot(const GatewayAccount& account);

    // ---- runtime profile ----------------------------------------------------
    // Keeps the runtime profile in step with the account's plan: removed
    // without an active plan, reused while fresh, else downloaded, else the
    // cached copy. True when a usable runtime profile is in place. Never
    // fails; unless silent, a failure is shown as a transient message.
    QCoro::Task<bool> syncRuntimeProfileForAccount(GatewaySession session, GatewayAccount account, bool apply = true,
                                                   bool autoTestDelay = true, bool forceDelayTest = false,
                                                   bool forceRuntimeRefresh = false, bool silent = false);
    // Downloads, checks and installs the service's configuration and makes
    // it current (and applies it); any failure is passed on and leaves the
    // runtime profile in place as it was.
    QCoro::Task<Profile> installRuntimeProfile(GatewaySession session, bool apply);
    QCoro::Task<std::optional<Profile>> restoreFreshRuntimeProfile(bool apply);
    // The cached copy, whatever its age, made current (and applied).
    QCoro::Task<bool> restoreRuntimeProfileFromCache(bool apply);
    QCoro::Task<void> clearRuntimeProfileForNoPlan(bool stopService = true);
    // False only while a runtime profile with its configuration in memory,
    // updated less than 8 h ago, is current.
    bool runtimeProfileNeedsRefresh() const;
    // The user's refresh of the nodes (home page, timer, full refresh): the
    // account, then the sync, with messages unless silent. Never fails; true
    // when the nodes are current.
    QCoro::Task<bool> refreshProfile(bool forceRuntimeRefresh = true, bool silent = false);

    // ---- TUN and the chained exit proxy ------------------------------------
    // The home page's TUN switch: the helper service checked when switching
    // on, the wanted state handed to the core, and up to tunWaitLimit for the
    // state in effect; failures roll both back. One switch at a time: a tap
    // while one runs only says so.
    Q_INVOKABLE void toggleTun(bool wanted);
    QCoro::Task<void> switchTun(bool wanted);
    // True once the state in effect equals the target, false when the wait
    // ran out first.
    QCoro::Task<bool> waitTunRuntimeState(bool target);
    // The runtime profile's configuration is in memory, or was synced for an
    // active plan; false (with a message) when there is no way to get it.
    QCoro::Task<bool> ensureRuntimeConfigReadyForTun();
    // The home page's chain panel saved its settings; `group` (empty for
    // none) is the proxy group whose selection becomes the entry node.
    Q_INVOKABLE void updateChainSettings(tovra::pages::ChainSettingsObject* settings, const QString& group = {});
    QCoro::Task<void> updateChainSettings(TovraChainSettings settings, std::optional<QString> group);
    // ---- start-up data, announcements and core-failure notices -------------
    // The cached client settings, taken (also for the error texts) while the
    // view is mounted; loadClientConfig does the same with the gateway's.
    QCoro::Task<void> restoreCachedClientConfig();
    // The registration settings into the state; a failure keeps the shown
    // ones, silently.
    QCoro::Task<void> refreshAuthConfigNow();
    // The refresh button of the store, account and settings pages: the
    // client and registration settings, and when signed in the account, its
    // lists, the notices and the runtime profile. Unless silent, it says how
    // it went. One at a time.
    Q_INVOKABLE void refreshClientData(bool silent = false);
    QCoro::Task<void> runClientDataRefresh(bool silent);
    // After a sign-in: the gateways, the lists and (a little later) the
    // notices with the announcement check.
    void warmSecondaryDataAfterLogin();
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
    // The view's answer to announcementDialogRequested: true for "hide for
    // today", anything else when it closed otherwise.
    Q_INVOKABLE void finishAnnouncementDialog(const QVariant& result);
    // The notice's "details" address, opened only when it is http or https.
    Q_INVOKABLE void openAnnouncementAddress(const QString& address);
    bool announcementShowing() const { return announcementShowing_; }
    // The pending core-start failure in a dialog that must be confirmed;
    // afterwards the failure counts as seen.
    QCoro::Task<void> showWindowsCoreFailure();
    bool coreFailureShowing() const { return coreFailureShowing_; }
    // The delay test of the shown nodes, once per runtime profile unless
    // forced, one at a time; failures are not reported.
    QCoro::Task<void> runAutoTestNodeDelay(bool force, qint64 profileId);
    // The shown group with at least one node: up to 12 looks, the groups
    // read from the core again between them; none when there is none.
    QCoro::Task<std::optional<NodeDelayTarget>> waitForDisplayNodeGroup();
    bool autoDelayTesting() const { return autoDelayTesting_; }
    std::optional<qint64> lastAutoDelayProfileId() const { return lastAutoDelayProfileId_; }
    // The account's check-in is stored for today (and shown as done).
    void markCheckInDoneToday(const GatewaySession& session, const std::optional<QString>& email);
    // ---- sign-in, registration and password ---------------------------------
    // Signs in with what the sign-in view's inputs hold: the e-mail trimmed,
    // the password as typed. Bad input is a toast; a failure is the message
    // dialog, and the view stays busy until it is closed. Neither is kept.
    Q_INVOKABLE void handleLogin(const QString& email, const QString& password);
    QCoro::Task<void> login(QString email, QString password);
    // Ask the view for the dialog at once, then read the registration
    // settings anew and hand them over (authFlowDialogRequested).
    Q_INVOKABLE void showRegisterDialog();
    Q_INVOKABLE void showForgotDialog();
    QCoro::Task<void> showAuthFlowDialog(AuthFlowMode mode);
    // The registration settings, or the default (code required, invite
    // optional) on any failure. Never fails.
    QCoro::Task<GatewayAuthConfig> loadAuthConfig();
    QCoro::Task<void> syncLoginRuntimeProfile(GatewaySession session, GatewayAccount account);
    // The dialog's requests: the code mailed (the message to show), and the
    // registration or reset (a toast once done, while mounted). Failures are
    // the dialog's to show.
    QCoro::Task<QString> sendEmailCode(QString email);
    QCoro::Task<void> submitAuthFlow(AuthFlowMode mode, AuthFlowSubmission submission);
    // The account page's request: asks the view for the change-password
    // dialog (changePasswordDialogRequested), whose confirmation comes back
    // through changePassword. A change signs out.
    Q_INVOKABLE void showChangePasswordDialog();
    Q_INVOKABLE void requestPasswordChange(const QString& oldPassword, const QString& newPassword);
    QCoro::Task<void> changePassword(QString oldPassword, QString newPassword);

    // QML's reads.
    TovraPage page() const { return fields_.page; }
    bool booting() const { return fields_.booting; }
    bool signedIn() const { return fields_.session.has_value(); }
    QVariant email() const;
    QVariant account() const;
    // Signed in, and no account known yet: the home page shows it loading.
    bool homeAccountLoading() const { return fields_.session && !fields_.account; }
    QVariantMap authConfig() const;
    QVariantMap clientConfig() const;
    QVariantList plans() const;
    QVariantList inviteRecords() const;
    QVariantList orders() const;
    QVariantList trafficRecords() const;
    QVariantMap chainSettings() const;
    bool loginBusy() const { return fields_.loginBusy; }
    bool accountLoading() const { return fields_.accountLoading; }
    bool plansLoading() const { return fields_.plansLoading; }
    bool ordersLoading() const { return fields_.ordersLoading; }
    bool trafficLoading() const { return fields_.trafficLoading; }
    bool orderBusy() const { return fields_.orderBusy; }
    bool clientDataRefreshing() const { return fields_.clientDataRefreshing; }
    bool inviteBusy() const { return fields_.inviteBusy; }
    bool transferBusy() const { return fields_.transferBusy; }
    bool checkInBusy() const { return fields_.checkInBusy; }
    QVariant checkInStatus() const;
    bool checkedInToday() const { return fields_.checkedInToday; }
    bool checkInAttempted() const { return fields_.checkInAttempted; }
    bool resetNoticeDismissed() const { return fields_.resetNoticeDismissed; }
    bool tunChanging() const { return fields_.tunChanging; }
    bool tunTarget() const { return fields_.tunTarget; }

Q_SIGNALS:
    void servicesChanged();
    // Each shown value's own change.
    void pageChanged();
    void bootingChanged();
    void signedInChanged();
    void emailChanged();
    void accountChanged();
    void homeAccountLoadingChanged();
    void authConfigChanged();
    void clientConfigChanged();
    void plansChanged();
    void inviteRecordsChanged();
    void ordersChanged();
    void trafficRecordsChanged();
    void chainSettingsChanged();
    void loginBusyChanged();
    void accountLoadingChanged();
    void plansLoadingChanged();
    void ordersLoadingChanged();
    void trafficLoadingChanged();
    void orderBusyChanged();
    void clientDataRefreshingChanged();
    void inviteBusyChanged();
    void transferBusyChanged();
    void checkInBusyChanged();
    void checkInStatusChanged();
    void checkedInTodayChanged();
    void checkInAttemptedChanged();
    void resetNoticeDismissedChanged();
    void tunChangingChanged();
    void tunTargetChanged();
    // Some shown value changed (once per update that changed any): for the
    // C++ page models that derive their values from several of them.
    void stateChanged();
    // Work of later topics that the shell started; lets tests and logs see
    // the order of start-up and syncs (the name of the step).
    void stepStarted(const QString& step);
    // The view opens the announcement dialog for the notice (a GatewayNotice
    // as a map) and answers with finishAnnouncementDialog.
    void announcementDialogRequested(const QVariantMap& notice);
    // The view opens the registration (mode 0) or reset (mode 1) dialog at
    // once, waiting for its settings; authFlowDialogRequested brings them
    // (a dialog closed meanwhile stays closed).
    void authFlowDialogOpening(int mode);
    void authFlowDialogRequested(int mode, bool emailVerify, bool inviteForce);
    void changePasswordDialogRequested();
    // A request of a view (or of the shell's own timers) reached this
    // operation with these arguments: lets tests and logs follow each control
    // to what it does.
    void operationRequested(const QString& operation, const QVariantList& arguments);

protected:
    // The view's state update: applied and published only while mounted.
    template <class F>
    void update(F change)
    {
        if (!mounted_)
            return;
        TovraShellFields next = fields_;
        change(next);
        const TovraShellFields previous = std::exchange(fields_, std::move(next));
        publishChanges(previous);
    }
    // Emits the change signals of the values that differ from `previous`.
    void publishChanges(const TovraShellFields& previous);

private:
    // Start-up steps of other topics. Each is the one place that topic's
    // work will start from; until it is built it does nothing beyond saying
    // that it ran (stepStarted).
    void ensureTovraDefaults();           // TUN off until the user switched it once
    void preloadStartupClientConfig();    // the cached client settings, then the live ones
    void refreshAuthConfig();             // the registration settings
    void restoreChainSettings();          // the chained exit proxy's stored settings
    void handleWindowsCoreStartFailure(); // a core start failed: the notice
    void maybeShowWindowsCoreFailure();   // a failure from before the shell existed
    // The client settings (forced past the caches with forceRefresh).
    QCoro::Task<void> loadClientConfig(bool forceRefresh = false);
    // The automatic delay test of the shown nodes of a runtime profile
    // (forced: even when that profile's nodes were tested already).
    void autoTestNodeDelay(bool force, qint64 profileId);
    // Whether the user checked in today (the stored check-in date).
    bool isCheckInDoneToday(const GatewaySession& session, const std::optional<QString>& email);
    // The current page's data (and the announcement pop-up with checkPopup).
    void warmCurrentPageData(bool checkPopup);

    template <class T>
    static QCoro::Task<void> discardResult(QCoro::Task<T> task)
    {
        co_await task;
    }
    // The runtime profile's pieces.
    std::optional<Profile> currentProfile() const;
    bool hasRuntimeConfig(const std::optional<Profile>& profile) const;
    // The profile to rebuild a runtime profile on: the current one when it
    // is one, else a new one labelled "tovra".
    Profile runtimeProfileTemplate() const;
    QCoro::Task<void> makeCurrentAndApply(Profile profile, bool apply);
    QCoro::Task<std::optional<Profile>> restoreCachedRuntimeProfile();
    // The subscription's account over the snapshot when it holds a plan,
    // stored as the snapshot.
    GatewayAccount storeSubscriptionAccount(const GatewaySubscription& subscription);
    qint64 nowMs() const;
    void step(const QString& name) { Q_EMIT stepStarted(name); }
    void requested(const QString& operation, const QVariantList& arguments = {})
    {
        Q_EMIT operationRequested(operation, arguments);
    }
    QCoro::Task<void> runRestoreFallback(GatewaySession session);
    // The account fetch of a restore or an activation and, when it succeeds,
    // the frame with it; the failure otherwise.
    // The frame for a current session: the boot view ends; an account of
    // none leaves the shown one.
    void showSession(const GatewaySession& session, std::optional<std::optional<GatewayAccount>> account,
                     std::optional<QString> email, bool checkedInToday);
    struct FetchOutcome {
        std::exception_ptr failure;
    };
    QCoro::Task<FetchOutcome> fetchAndShowAccount(GatewaySession session, QString storedEmail);
    QCoro::Task<void> refreshPathOfRestore(std::optional<QString> refreshToken, QString storedEmail);
    QCoro::Task<void> refreshTickAsync();
    // The switch's progress flag and, when given, its target.
    void setTunChanging(bool changing, std::optional<bool> target = std::nullopt);
    // The start-up data's pieces.
    QCoro::Task<void> preloadClientConfigs();
    QCoro::Task<void> warmSecondaryDataAfterLoginAsync();
    QCoro::Task<std::optional<QVariant>> openAnnouncementDialog(GatewayNotice notice);
    void runAfterNextFrame(std::function<void()> work);
    TextContext textContext() const;
    bool updatePromptShown() const;
    QString todayKeyNow() const;

    QPointer<TovraShellServices> services_;
    bool initialised_ = false;
    bool mounted_ = false;
    TovraShellFields fields_;

    // Flags no view shows.
    bool announcementShowing_ = false;
    bool coreFailureShowing_ = false;
    bool autoDelayTesting_ = false;
    bool resumeSyncRunning_ = false;
    std::optional<qint64> lastAutoDelayProfileId_;
    std::optional<qint64> lastResumeSyncAtMs_;
    TovraStartupAnnouncementGate announcementGate_;
    // The open announcement dialog's answer, and its waiter.
    std::optional<QVariant> announcementAnswer_;
    bool announcementWaiting_ = false;
    WakeList announcementClosed_;
    QTimer* refreshTimer_ = nullptr;
    ShellTaskSet tasks_;
    OrderActions* orderActions_ = nullptr;
    ShellAccountActions* accountActions_ = nullptr;
    ShellCheckIn* checkInAction_ = nullptr;
    QMetaObject::Connection coreFailureListener_;
    QMetaObject::Connection lifecycleListener_;
};

} // namespace tovra::shell
