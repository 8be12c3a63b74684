// The shell's state against the stand-in gateway: how the stored session ends
// the boot view in each case, sign-out, the page routing, the foreground
// resume and the periodic refresh, and what a disposed view drops.
#include "shell_state_fixture.h"

#include "actions/core_action.h"
#include "pages/common/fake_dialog_host.h"

#include <QGuiApplication>
#include <QTimer>
#include <QtGui/private/qguiapplication_p.h>

#include <gtest/gtest.h>

using namespace tovra;
using namespace tovra::pages::account;
using namespace tovra::test;
using namespace Qt::StringLiterals;
using tovra::fake::FakeAnswer;

namespace {

// Holds the gateway answers and the expected sign-out steps that several of the cases share; the
// clock, the stores and the recorded lists come from the base fixture.
class ShellStateTest : public ShellStateFixture {
protected:
    // Expires two hours after the fixture's clock. The token differs from the stored "A-stored",
    // so a test can tell by the token alone whether a refresh took place.
    QByteArray refreshedAnswer(const QByteArray& refresh = "R-2") const
    {
        return sessionAnswer("A-refreshed", nowSeconds + 7200, refresh, "u-1");
    }
    // The code is spliced into the JSON without escaping, so it must hold no quotes or
    // backslashes. With "AUTH_EXPIRED" the body reads
    // {"ok":false,"error":{"code":"AUTH_EXPIRED","message":"no"}}.
    static FakeAnswer refusal(int status, const QByteArray& code)
    {
        return FakeAnswer::with(status, R"({"ok":false,"error":{"code":")" + code + R"(","message":"no"}})");
    }
    // Compared as a list, so the order counts as well as the names. After a boot the recorded list
    // begins with "scrub", which is why those tests compare from the second entry on.
    const QStringList signOutSteps{u"clearRuntimeConfig"_s, u"clearRuntimeCache"_s, u"stopProxy"_s,
                                   u"clearCurrentProfileId"_s};
};

TEST_F(ShellStateTest, StartUpRunsItsStepsInOrderWithoutWaiting)
{
    // A refresh that is never answered holds the restore open, so whatever else starts is shown
    // not to depend on it.
    gateway(0).setOperationAnswer("/client/auth/refresh", FakeAnswer::never());
    storeSession(-1000);
    state->initState();
    // Every step has started; the restore still waits for the gateway.
    EXPECT_TRUE(state->booting());
    // Only the front of the list is compared; the steps that come later are not pinned here.
    EXPECT_EQ(steps.mid(0, 4), (QStringList{u"ensureTovraDefaults"_s, u"preloadStartupClientConfig"_s,
                                            u"refreshAuthConfig"_s, u"restoreChainSettings"_s}));
    EXPECT_EQ(outside, QStringList{u"scrub"_s});
    EXPECT_TRUE(state->refreshTimerActive());
    // This step may come after initState has returned, so it is waited for. The boot view still
    // stands afterwards, which shows that the step does not hang on the restore.
    EXPECT_TRUE(waitUntil([this] { return steps.contains(u"maybeShowWindowsCoreFailure"_s); }));
    EXPECT_TRUE(state->booting());
    EXPECT_FALSE(state->session()->signedIn());
}

TEST_F(ShellStateTest, AValidStoredSessionShowsTheFrameAtOnceAndFetchesTheAccountBehind)
{
    // The delay leaves a window in which the frame is up without an account; the checks before the
    // wait further down look at that window.
    gateway(0).setOperationAnswer("/client/account",
                                  FakeAnswer::with(200, R"({"ok":true,"data":{"email":"acc@b.c"}})").after(300));
    // 200 s past its expiry is still within the grace.
    storeSession(-200);
    startAndBoot();
    EXPECT_TRUE(state->session()->signedIn());
    EXPECT_EQ(state->session()->current()->accessToken, u"A-stored"_s);
    // Until the account arrives the stored e-mail is shown; afterwards the account's own replaces
    // it.
    EXPECT_EQ(state->session()->shownEmail(), u"stored@b.c"_s);
    // No account yet and no snapshot: the home page shows it loading.
    EXPECT_TRUE(state->accountState()->homeAccountLoading());
    // No refresh request: the session shown is the stored one, used as it is.
    EXPECT_EQ(gateway(0).count("/client/auth/refresh"), 0);
    EXPECT_TRUE(steps.contains(u"restoreRuntimeProfileFromCache"_s));
    EXPECT_TRUE(steps.contains(u"warmCurrentPageData(popup)"_s));

    ASSERT_TRUE(waitUntil([this] { return state->accountState()->current().has_value(); }));
    EXPECT_EQ(state->session()->shownEmail(), u"acc@b.c"_s);
    EXPECT_FALSE(state->accountState()->homeAccountLoading());
    EXPECT_TRUE(waitUntil([this] { return steps.contains(u"syncRuntimeProfileForAccount"_s); }));
}

// With the 200 s of the case before, these 300 s place the end of the grace: beyond 200 s after
// the expiry and no later than 300 s.
TEST_F(ShellStateTest, AnExpiredSessionIsRefreshedAndActivated)
{
    gateway(0).setData("/client/auth/refresh", refreshedAnswer());
    answerAccount();
    storeSession(-300);
    startAndBoot();
    EXPECT_TRUE(state->session()->signedIn());
    EXPECT_EQ(state->session()->current()->accessToken, u"A-refreshed"_s);
    // Checked without waiting, unlike in the case of a valid session: on this path the account is
    // already there when the boot ends.
    ASSERT_TRUE(state->accountState()->current());
    EXPECT_EQ(state->session()->shownEmail(), u"acc@b.c"_s);
    EXPECT_EQ(gateway(0).count("/client/auth/refresh"), 1);
    EXPECT_EQ(sessions->read().accessToken, u"A-refreshed"_s);
    EXPECT_EQ(sessions->read().refreshToken, u"R-2"_s);
    // The refresh replaces the tokens but keeps the stored e-mail, although the one shown is by
    // now the account's.
    EXPECT_EQ(sessions->read().email, u"stored@b.c"_s);
    // Nothing after the scrub, so none of the sign-out steps ran on the way to the new session.
    EXPECT_TRUE(outside == QStringList{u"scrub"_s});
}

// A refusal by the gateway is final, so the stored session is removed. It differs from an
// unreachable gateway, where the session is kept and a message is shown.
TEST_F(ShellStateTest, ARejectedRefreshSignsOutWithoutAMessage)
{
    gateway(0).setOperationAnswer("/client/auth/refresh", refusal(401, "INVALID_REFRESH_TOKEN"));
    storeSession(-400);
    startAndBoot();
    EXPECT_FALSE(state->session()->signedIn());
    EXPECT_EQ(outside.mid(1), signOutSteps);
    EXPECT_FALSE(prefs->contains(sessionAccessTokenKey));
    EXPECT_FALSE(prefs->contains(sessionEmailKey));
    EXPECT_TRUE(toasts.shown.isEmpty());
}

TEST_F(ShellStateTest, ARefreshThatCannotReachTheGatewayKeepsTheStoredSession)
{
    // The connection is closed without an answer, so nothing is known about whether the refresh
    // token is still good.
    gateway(0).setOperationAnswer("/client/auth/refresh", FakeAnswer::closing());
    storeSession(-400);
    // Read before the boot, so that the comparison at the end covers whatever the boot may have
    // written.
    const StoredSession before = sessions->read();
    startAndBoot();
    EXPECT_FALSE(state->session()->signedIn());
    // An assertion rather than an expectation, because the next line takes the first entry and
    // needs one to exist.
    ASSERT_EQ(toasts.shown.size(), 1);
    EXPECT_FALSE(toasts.shown.first().isEmpty());
    // Nothing was signed out or removed: the next start tries again.
    EXPECT_EQ(outside, QStringList{u"scrub"_s});
    for (const QString& key :
         {sessionAccessTokenKey, sessionExpiresAtKey, sessionRefreshTokenKey, sessionUserIdKey, sessionEmailKey})
        EXPECT_TRUE(prefs->contains(key)) << key.toStdString();
    EXPECT_EQ(sessions->read().accessToken, before.accessToken);
    EXPECT_EQ(sessions->read().refreshToken, before.refreshToken);
    EXPECT_EQ(sessions->read().expiresAt, before.expiresAt);
}

TEST_F(ShellStateTest, StoredValuesDecideBetweenTheFrameARefreshAndSignOut)
{
    // Each case writes its values through a function, since they may only be stored once the loop
    // has emptied the preferences. The two flags say whether one refresh is sent and whether the
    // boot ends signed in.
    struct Case {
        const char* name;
        std::function<void()> store;
        bool refreshAsked;
        bool signedIn;
    } cases[] = {
        {"nothing stored", [] {}, false, false},
        {"no user id",
         [this] {
             // The expiry lies an hour ahead, so only the missing user id can be what leads to the
             // refresh.
             storeSession(3600);
             prefs->remove(sessionUserIdKey);
         },
         true, true},
        {"token of another kind",
         [this] {
             storeSession(3600);
             // A number where text is expected counts as an unusable token; the refresh token is
             // still intact, so the session can be recovered.
             prefs->setInt(sessionAccessTokenKey, 7);
         },
         true, true},
        {"huge expiry text",
         [this] {
             storeSession(3600);
             // 1 << 20 is 1,048,576 digits, far beyond any 64-bit number. The expiry is unusable,
             // but the refresh still goes ahead.
             prefs->setString(sessionExpiresAtKey, QString(1 << 20, u'9'));
         },
         true, true},
        {"bad Base64 token, no refresh token",
         [this] {
             // Here there is no refresh token to fall back on, so the boot signs out without
             // asking the gateway.
             storeSession(-1000, QString());
             prefs->setString(sessionAccessTokenKey, u"@@@"_s);
         },
         false, false},
        {"garbage everywhere",
         [this] {
             // Lists stand in for the texts and a flag for the expiry, so no value has the kind it
             // is read as. The boot must get through this and end signed out.
             for (const QString& key : {sessionAccessTokenKey, sessionRefreshTokenKey, sessionUserIdKey})
                 prefs->setStringList(key, {u"x"_s});
             prefs->setBool(sessionExpiresAtKey, true);
         },
         false, false},
    };
    // The gateway would grant a refresh in every case, so a case that ends signed out does so
    // because of its stored values.
    gateway(0).setData("/client/auth/refresh", refreshedAnswer());
    answerAccount();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Removes whatever the previous case left, including keys written with another kind of
        // value.
        prefs->apply({{}, prefs->keys()});
        gateway(0).clearLog();
        outside.clear();
        steps.clear();
        makeState();
        c.store();
        startAndBoot();
        // The count is first turned into a yes or no, exactly one request meaning yes, and then
        // compared with the flag.
        EXPECT_EQ(gateway(0).count("/client/auth/refresh") == 1, c.refreshAsked);
        EXPECT_EQ(state->session()->signedIn(), c.signedIn);
        // A restore that ends signed out went through the whole sign-out.
        if (!c.signedIn) {
            EXPECT_EQ(outside.mid(1), signOutSteps);
        }
    }
}

TEST_F(ShellStateTest, AStoredExpiryIsNormalisedAndWrittenBack)
{
    answerAccount();
    // Milliseconds are brought down to seconds; a small number such as 3600 is taken as a span
    // from now; zero and negative values become 2,592,000 s from now, which is 30 days; a
    // plausible time such as 60 s ahead stays as it is.
    const struct {
        qint64 stored;
        qint64 normalised;
    } cases[] = {
        {(nowSeconds + 3600) * 1000, nowSeconds + 3600},
        {3600, nowSeconds + 3600},
        {0, nowSeconds + 2'592'000},
        {-5, nowSeconds + 2'592'000},
        {nowSeconds + 60, nowSeconds + 60},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        gateway(0).clearLog();
        makeState();
        storeSession(0);
        // Overwrites the expiry that storeSession has just written, so the raw value reaches the
        // boot untouched. The order of the two calls matters.
        prefs->setInt(sessionExpiresAtKey, c.stored);
        startAndBoot();
        EXPECT_TRUE(state->session()->signedIn());
        // The preferences and the session in memory must agree, or the next start would work out a
        // different expiry for the relative values.
        EXPECT_EQ(prefs->getInt(sessionExpiresAtKey), c.normalised);
        EXPECT_EQ(state->session()->current()->expiresAt, c.normalised);
        // Every normalised expiry lies ahead of the clock, so none of these sessions needs a
        // refresh.
        EXPECT_EQ(gateway(0).count("/client/auth/refresh"), 0);
    }
}

TEST_F(ShellStateTest, AnAccountFetchFindingTheSessionExpiredRefreshesOnceAndActivates)
{
    gateway(0).setData("/client/auth/refresh", refreshedAnswer());
    FakeAnswer expired = refusal(401, "AUTH_EXPIRED");
    // Limits the refusal to a single request, so that the account request repeated after the
    // refresh gets through.
    expired.times = 1;
    gateway(0).setOperationAnswer("/client/account", expired);
    storeSession(3600);
    startAndBoot();
    // The frame is first shown with the stored token, which looks valid by its expiry; the new one
    // comes only after the account request has been refused, hence the wait.
    ASSERT_TRUE(waitUntil([this] { return state->session()->current()->accessToken == u"A-refreshed"_s; }));
    EXPECT_TRUE(waitUntil([this] { return state->accountState()->current().has_value(); }));
    EXPECT_EQ(gateway(0).count("/client/auth/refresh"), 1);
    // The refused request and its one repetition. A higher count would mean that the retry had
    // looped.
    EXPECT_EQ(gateway(0).count("/client/account"), 2);
}

TEST_F(ShellStateTest, ConcurrentExpiredCallersShareOneRefreshAndTheShellTakesItsSession)
{
    answerAccount();
    storeSession(3600);
    startAndBoot();
    ASSERT_TRUE(waitUntil([this] { return state->accountState()->current().has_value(); }));
    // The answer is held back so that the refresh is still open when the other callers ask for
    // one.
    gateway(0).setOperationAnswer("/client/auth/refresh",
                                  FakeAnswer::with(200, "{\"ok\":true,\"data\":" + refreshedAnswer() + "}").after(200));
    // A copy, because the refresh replaces the session the shell holds while the callers must all
    // present the old one.
    const GatewaySession current = *state->session()->current();
    auto a = state->session()->refreshGatewaySession(current);
    auto b = state->session()->refreshGatewaySession(current);
    // Joins the refresh already running, so the e-mail it brings is not the one that ends up
    // stored.
    auto c = state->session()->refreshGatewaySession(current, u"other@b.c"_s);
    const auto ra = runTask(std::move(a));
    EXPECT_EQ(ra, runTask(std::move(b)));
    EXPECT_EQ(ra, runTask(std::move(c)));
    EXPECT_EQ(gateway(0).count("/client/auth/refresh"), 1);
    // The callers' result is also what the shell now holds; it does not keep the session they
    // started from.
    EXPECT_EQ(state->session()->current(), ra);
    // The first caller's e-mail: the one shown.
    EXPECT_EQ(sessions->read().email, u"acc@b.c"_s);
}

TEST_F(ShellStateTest, SignOutClearsTheSessionAndTheListsAndKeepsTheRest)
{
    answerAccount();
    storeSession(3600);
    startAndBoot();
    ASSERT_TRUE(waitUntil([this] { return state->accountState()->current().has_value(); }));
    // One key that belongs to the account and one that does not: sign-out must remove the first
    // and leave the second.
    prefs->setString(accountSnapshotKey, u"{}"_s);
    prefs->setBool(u"tovra_tun_touched"_s, true);
    // Moves away from home and dismisses the notice, so that the checks below see both being reset
    // and not merely never set.
    state->selectPage(TovraPage::settings);
    state->dismissResetNotice();
    // Drops the boot's own entries, so the sign-out steps can be compared as a whole list.
    outside.clear();

    QSignalSpy changed(state->session(), &TovraShellSession::signedInChanged);
    runTask(state->session()->clearSession());
    EXPECT_EQ(outside, signOutSteps);
    // One change signal for the whole sign-out, although the session, the account and the e-mail
    // all go.
    EXPECT_EQ(changed.size(), 1);
    EXPECT_FALSE(state->session()->current());
    EXPECT_FALSE(state->accountState()->current());
    EXPECT_FALSE(state->session()->shownEmail());
    EXPECT_EQ(state->page(), TovraPage::home);
    EXPECT_FALSE(state->resetNoticeDismissed());
    EXPECT_TRUE(state->planList().isEmpty() && state->orderList().isEmpty()
                && state->announcements()->notices().isEmpty());
    EXPECT_FALSE(state->booting());
    EXPECT_FALSE(prefs->contains(accountSnapshotKey));
    EXPECT_FALSE(prefs->contains(sessionAccessTokenKey));
    EXPECT_TRUE(prefs->contains(u"tovra_tun_touched"_s));
}

TEST_F(ShellStateTest, SelectingAPageLoadsWhatItNeeds)
{
    answerAccount();
    storeSession(3600);
    startAndBoot();
    ASSERT_TRUE(waitUntil([this] { return state->accountState()->current().has_value(); }));
    // The page is a plain number so that values outside the pages can be passed in; 4 and -1 must
    // end on home and load nothing. Page 2 comes twice to show that choosing the page already
    // shown loads again.
    struct Case {
        int page;
        QStringList loads;
        int expectedPage;
    } cases[] = {
        {1, {u"loadPlans"_s}, 1},
        {2, {u"refreshAccount"_s, u"loadOrders"_s, u"loadTrafficRecords"_s}, 2},
        {2, {u"refreshAccount"_s, u"loadOrders"_s, u"loadTrafficRecords"_s}, 2},
        {3, {u"loadClientConfig"_s}, 3},
        {0, {}, 0},
        {4, {}, 0},
        {-1, {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.page);
        steps.clear();
        // Made anew in each round, so its count starts at zero.
        QSignalSpy changed(state.get(), &TovraShellState::pageChanged);
        state->selectPage(c.page);
        // Compared right after the call and as a whole, so the loads must start within selectPage
        // and in this order.
        EXPECT_EQ(steps, c.loads);
        EXPECT_EQ(int(state->page()), c.expectedPage);
        // The same page again still rebuilds the frame.
        EXPECT_EQ(changed.size(), c.page == c.expectedPage ? 1 : 0);
    }
}

TEST_F(ShellStateTest, WarmingThePageShownLoadsWhatItNeeds)
{
    answerAccount();
    storeSession(3600);
    startAndBoot();
    ASSERT_TRUE(waitUntil([this] { return state->accountState()->current().has_value(); }));
    // Every page first has the plans loaded while there are none (no
    // purchase flow here keeps any), and then its own.
    const QStringList before{u"warmCurrentPageData"_s, u"loadPlans"_s};
    // These loads are added to the two common entries. For the store the expected list is
    // therefore warmCurrentPageData, loadPlans, loadPlans: once because there are no plans and
    // once for the page itself.
    const struct {
        TovraPage page;
        QStringList loads;
    } cases[] = {
        {TovraPage::home, {}},
        {TovraPage::store, {u"loadPlans"_s}},
        {TovraPage::account, {u"loadInviteRecords"_s, u"loadOrders"_s, u"loadTrafficRecords"_s}},
        {TovraPage::settings, {u"loadClientConfig"_s}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.page));
        state->selectPage(c.page);
        // Selecting the page has started loads of its own; clearing them leaves only what the
        // warming starts.
        steps.clear();
        state->session()->warmCurrentPageData(false);
        EXPECT_EQ(steps, before + c.loads);
    }
}

TEST_F(ShellStateTest, ForegroundResumesSyncAtMostEveryTwentySeconds)
{
    // Keeps this first state booting for as long as it exists.
    gateway(0).setOperationAnswer("/client/auth/refresh", FakeAnswer::never());
    storeSession(-1000);
    state->initState();
    // Booting: nothing, and the spacing does not start.
    runTask(state->syncAfterForegroundResume());
    EXPECT_FALSE(steps.contains(u"fetchAccount"_s));

    gateway(0).setData("/client/auth/refresh", refreshedAnswer());
    answerAccount();
    // A new state takes the place of the one stuck in its boot, and the gateway now answers the
    // refresh.
    makeState();
    QObject::connect(state.get(), &TovraShellState::stepStarted, [this](const QString& s) { steps.append(s); });
    startAndBoot();
    ASSERT_TRUE(state->session()->signedIn());
    ASSERT_TRUE(waitUntil([this] { return state->accountState()->current().has_value(); }));
    // The boot has fetched the account already, so the resumes are counted from here.
    const int before = gateway(0).count("/client/account");

    // Times from the first resume. The one at 20,000 syncs, exactly the spacing after the one at
    // 0, so the skipped one at 19,999 did not restart the spacing. 25,000 is only 5,000 after the
    // last sync and is skipped; 41,000 is 21,000 after it and syncs.
    const struct {
        qint64 atMs;
        bool syncs;
    } resumes[] = {{0, true}, {5'000, false}, {19'999, false}, {20'000, true}, {25'000, false}, {41'000, true}};
    const qint64 start = nowMs;
    int expected = before;
    for (const auto& r : resumes) {
        SCOPED_TRACE(r.atMs);
        // The spacing is measured on the fixture's clock, so moving it stands in for waiting.
        nowMs = start + r.atMs;
        runTask(state->syncAfterForegroundResume());
        expected += r.syncs ? 1 : 0;
        EXPECT_EQ(gateway(0).count("/client/account"), expected);
        EXPECT_FALSE(state->resumeSyncRunning());
    }
}

TEST_F(ShellStateTest, AResumeWhoseFetchFailsUsesTheCachedProfileQuietly)
{
    answerAccount();
    storeSession(3600);
    startAndBoot();
    ASSERT_TRUE(waitUntil([this] { return state->accountState()->current().has_value(); }));
    // Set only after the account has arrived, so the resume is the first to meet the failure.
    gateway(0).setOperationAnswer("/client/account", FakeAnswer::closing());
    steps.clear();
    runTask(state->syncAfterForegroundResume());
    EXPECT_TRUE(steps.contains(u"restoreRuntimeProfileFromCache"_s));
    EXPECT_TRUE(toasts.shown.isEmpty());
    EXPECT_TRUE(state->session()->signedIn());

    // Signed out: resumes and timer ticks do nothing.
    runTask(state->session()->clearSession());
    steps.clear();
    // A minute on, the spacing has run out, so being signed out is what holds the resume back.
    nowMs += 60'000;
    runTask(state->syncAfterForegroundResume());
    state->refreshTick();
    EXPECT_TRUE(steps.isEmpty());
}

TEST_F(ShellStateTest, ATimerTickReloadsTheClientSettingsWhileSignedIn)
{
    answerAccount();
    storeSession(3600);
    startAndBoot();
    steps.clear();
    state->refreshTick();
    // The whole list is compared: with the fixture's profile as it stands, a tick starts nothing
    // besides this load.
    EXPECT_EQ(steps, QStringList{u"loadClientConfig"_s});
}

// The state's own timer, every 1800 s from the start-up to the tear-down;
// its ticks are stepped. Each reloads the client settings; one that finds
// the runtime profile due (updated 9 h ago) also refreshes it quietly,
// reusing a fresh configuration rather than forcing a download.
TEST_F(ShellStateTest, TheRefreshTimerTicksEveryHalfHourAndRefreshesTheProfileQuietly)
{
    answerAccount();
    storeSession(3600);
    startAndBoot();
    ASSERT_TRUE(waitUntil([this] { return state->accountState()->current().has_value(); }));
    // Belongs to the state; after dispose the accessor gives null, so this pointer must not be
    // used beyond that.
    QTimer* timer = state->refreshTimer();
    ASSERT_NE(timer, nullptr);
    EXPECT_TRUE(timer->isActive());
    EXPECT_FALSE(timer->isSingleShot());
    EXPECT_EQ(timer->intervalAsDuration(), std::chrono::seconds(1800));

    QList<QVariantList> profileRefreshes;
    // Records the arguments too, since the step list holds only names and could not tell a quiet
    // refresh from a forced one.
    QObject::connect(state.get(), &TovraShellState::operationRequested,
                     [&](const QString& operation, const QVariantList& arguments) {
                         if (operation == u"refreshProfile"_s)
                             profileRefreshes.append(arguments);
                     });
    // An age of 0 hours is not due and 9 hours is. The second row of 9 shows that an earlier
    // refresh does not keep a later tick from starting another when the profile is old again.
    const struct {
        qint64 profileAgeHours;
        QStringList steps;
    } ticks[] = {
        {0, {u"loadClientConfig"_s}},
        {9, {u"loadClientConfig"_s, u"refreshProfile"_s}},
        {9, {u"loadClientConfig"_s, u"refreshProfile"_s}},
    };
    qsizetype refreshes = 0;
    for (const auto& tick : ticks) {
        SCOPED_TRACE(tick.profileAgeHours);
        // Set before each tick, counted back from the fixture's clock: 9 hours are 32,400,000 ms.
        current->lastUpdateDate = QDateTime::fromMSecsSinceEpoch(nowMs - tick.profileAgeHours * 3'600'000);
        steps.clear();
        // The signal is private to QTimer and cannot be emitted from here, so it is invoked by
        // name. The tick then runs at once, without half an hour of waiting.
        ASSERT_TRUE(QMetaObject::invokeMethod(timer, "timeout"));
        // Only the first entries are compared, as a profile refresh may start further steps of its
        // own.
        EXPECT_EQ(steps.mid(0, tick.steps.size()), tick.steps);
        refreshes += tick.steps.contains(u"refreshProfile"_s) ? 1 : 0;
        // forceRuntimeRefresh false, silent true.
        ASSERT_EQ(profileRefreshes.size(), refreshes);
        // Before the first refresh the list is empty, and back() needs an entry.
        if (refreshes > 0) {
            EXPECT_EQ(profileRefreshes.back(), (QVariantList{false, true}));
        }
        // Lets the tick's operations finish first, so that the next round does not meet one still
        // running.
        ASSERT_TRUE(runTask(state->settled(hangGuard)));
    }
    EXPECT_TRUE(state->session()->signedIn());
    state->dispose();
    EXPECT_EQ(state->refreshTimer(), nullptr);
}

// The platform telling the application it became active is what starts the
// resume sync; its other states start nothing.
TEST_F(ShellStateTest, TheApplicationBecomingActiveStartsTheResumeSync)
{
    answerAccount();
    storeSession(3600);
    startAndBoot();
    ASSERT_TRUE(waitUntil([this] { return state->accountState()->current().has_value(); }));
    ASSERT_TRUE(runTask(state->settled(hangGuard)));
    // The application state is shared by the whole process, so it is put back at the end for the
    // tests that follow.
    const Qt::ApplicationState before = QGuiApplication::applicationState();
    const int fetches = gateway(0).count("/client/account");
    steps.clear();
    // The states are set through Qt's private interface, which plays the part of the platform.
    for (Qt::ApplicationState quiet : {Qt::ApplicationInactive, Qt::ApplicationHidden, Qt::ApplicationSuspended}) {
        SCOPED_TRACE(int(quiet));
        QGuiApplicationPrivate::setApplicationState(quiet);
        ASSERT_EQ(QGuiApplication::applicationState(), quiet);
        EXPECT_FALSE(state->resumeSyncRunning());
        EXPECT_TRUE(steps.isEmpty());
    }
    QGuiApplicationPrivate::setApplicationState(Qt::ApplicationActive);
    // Checked before the event loop runs again: the change itself starts the sync, which then
    // finishes later.
    EXPECT_TRUE(state->resumeSyncRunning());
    ASSERT_TRUE(waitUntil([this] { return !state->resumeSyncRunning(); }));
    EXPECT_EQ(gateway(0).count("/client/account"), fetches + 1);
    EXPECT_TRUE(steps.contains(u"loadClientConfig"_s));
    EXPECT_TRUE(steps.contains(u"syncRuntimeProfileForAccount"_s));
    EXPECT_TRUE(toasts.shown.isEmpty());
    // Once the view is gone, a return to the foreground starts nothing.
    settle(state.get());
    // Qt announces only a change of state, so the application has to leave the active state before
    // it can return to it.
    QGuiApplicationPrivate::setApplicationState(Qt::ApplicationInactive);
    // Takes the clock past the spacing between resumes, which would otherwise be enough to keep
    // the sync from starting.
    nowMs += 60'000;
    QGuiApplicationPrivate::setApplicationState(Qt::ApplicationActive);
    EXPECT_FALSE(state->resumeSyncRunning());
    EXPECT_EQ(gateway(0).count("/client/account"), fetches + 1);
    QGuiApplicationPrivate::setApplicationState(before);
}

TEST_F(ShellStateTest, ADisposedViewDropsLateAnswers)
{
    // Held back so that the answer arrives after the view has been disposed.
    gateway(0).setOperationAnswer("/client/auth/refresh",
                                  FakeAnswer::with(200, "{\"ok\":true,\"data\":" + refreshedAnswer() + "}").after(200));
    storeSession(-1000);
    // No shown value changes once the view is gone.
    QSignalSpy sessionChanged(state->session(), &TovraShellSession::sessionChanged);
    // The three spies are set up before the start, so they cover everything from initState on.
    QSignalSpy bootingChanged(state.get(), &TovraShellState::bootingChanged);
    QSignalSpy accountChanged(state->accountState(), &TovraShellAccount::accountChanged);
    state->initState();
    state->dispose();
    EXPECT_FALSE(state->refreshTimerActive());
    // Waits on the session store and not on the view: the refresh outlives the view and writes its
    // result there.
    ASSERT_TRUE(
        waitUntil([this] { return gateway(0).count("/client/auth/refresh") == 1 && !sessions->refreshRunning(); }));
    // The condition is never met; the wait just keeps events running for 100 ms, time for a late
    // signal to show up.
    waitUntil([] { return false; }, std::chrono::milliseconds(100));
    EXPECT_EQ(sessionChanged.size() + bootingChanged.size() + accountChanged.size(), 0);
    // The boot view stays as it was, since the late answer may no longer end it.
    EXPECT_TRUE(state->booting());
    EXPECT_FALSE(state->session()->signedIn());
    // The refreshed session was still kept for the next start.
    EXPECT_EQ(sessions->read().accessToken, u"A-refreshed"_s);

    // Destroyed outright while a refresh runs: nothing is touched.
    makeState();
    storeSession(-1000);
    state->initState();
    // No dispose beforehand, so the destructor alone has to cut the view off from the running
    // refresh.
    state.reset();
    EXPECT_TRUE(waitUntil([this] { return !sessions->refreshRunning(); }));
}

TEST_F(ShellStateTest, CoreStartFailuresReachTheShellUntilItIsDisposed)
{
    gateway(0).setOperationAnswer("/client/auth/refresh", FakeAnswer::never());
    storeSession(-1000);
    state->initState();
    windowsCoreStartFailureNotifier().setValue(u"core failed"_s);
    // Counted right after the value is set: the shell is told within the call.
    EXPECT_EQ(steps.count(u"handleWindowsCoreStartFailure"_s), 1);
    state->dispose();
    // A different text, so this is a real change of value and the unchanged count shows that the
    // shell no longer listens.
    windowsCoreStartFailureNotifier().setValue(u"again"_s);
    EXPECT_EQ(steps.count(u"handleWindowsCoreStartFailure"_s), 1);
    // The notifier is reached through a free function and outlasts the fixture's state, so its
    // value is cleared for the tests that follow.
    windowsCoreStartFailureNotifier().setValue(std::nullopt);
}

TEST(ShellLayoutTest, WideFromSevenHundredPixels)
{
    EXPECT_TRUE(isWideShellLayout(700));
    EXPECT_EQ(shellPageSideMargin(700), 44);
    EXPECT_FALSE(isWideShellLayout(699));
    EXPECT_EQ(shellPageSideMargin(699), 20);
    // The width is a real number: 699.5 must not be rounded up to the wide layout.
    EXPECT_EQ(shellPageSideMargin(699.5), 20);
}

TEST_F(ShellStateTest, TheDialogsOfItsFlowsOpenInItsHostAndCloseWhenItIsDisposed)
{
    startAndBoot();
    // No host: a dialog counts as dismissed at once.
    EXPECT_EQ(runTask(state->openDialog(QUrl(u"qrc:/Nowhere.qml"_s), {}, std::chrono::hours(1))), std::nullopt);

    // From here on dialogs go to a host that records them and keeps them open until something
    // closes them.
    FakeDialogHost host;
    state->setDialogs(&host);
    state->showSupportChat();
    ASSERT_EQ(host.names(), QStringList{u"SupportWebDialog.qml"_s});
    // The support chat gets a day before its time limit ends it, so the closing further down comes
    // from dispose.
    EXPECT_EQ(host.shown[0].limit, std::chrono::hours(24));
    EXPECT_EQ(host.openCount(), 1);
    state->dispose();
    // The closing may need the event loop, so it is waited for.
    EXPECT_TRUE(waitUntil([&] { return host.openCount() == 0; }));
    EXPECT_TRUE(runTask(state->settled(hangGuard)));
    // Once disposed, nothing opens.
    state->showSupportChat();
    // The list of shown dialogs keeps closed ones too, so a size still at 1 means that no second
    // dialog was asked for.
    EXPECT_EQ(host.shown.size(), 1);
}

} // namespace
