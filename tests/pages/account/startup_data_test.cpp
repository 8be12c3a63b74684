// The shell's start-up data against the stand-in gateway: the client settings
// taken, cached and restored on the next run, the one automatic announcement
// of a run and its "hide for today", hostile notice lists, the core-start
// failure dialog that holds the announcement back, the automatic node delay
// test once per runtime profile, and the dates and keys behind them.
#include "pages/tovra/brand/client_config_for_messages.h"
#include "pages/tovra/account/shell_startup_data.h"

#include "actions/core_action.h"
#include "core/wake_list.h"
#include "l10n/app_localizations.h"
#include "pages/common/fake_dialog_host.h"
#include "pages/common/held_dialogs.h"
#include "shell_state_fixture.h"

#include <gtest/gtest.h>

using namespace tovra;
using namespace tovra::pages::account;
using namespace tovra::pages::brand;
using namespace tovra::pages::home;
using namespace tovra::test;
using namespace Qt::StringLiterals;
using tovra::fake::FakeAnswer;

namespace {

// 24 × 60 × 60 × 1000 milliseconds. The tests add it to nowMs, or subtract it, to reach the
// neighbouring calendar date without waiting.
constexpr qint64 dayMs = 86'400'000;

// A missing createdAt stays std::nullopt instead of becoming 0 here, so the ordering cases can
// tell an undated notice from a dated one.
GatewayNotice notice(const QString& id, std::optional<qint64> createdAt, const QString& content = u"内容"_s)
{
    GatewayNotice n;
    n.id = id;
    n.content = content;
    n.createdAt = createdAt;
    return n;
}

TEST(StartupData, DatesKeysAndTheNewestNotice)
{
    // Month and day are padded to two digits but the year is not: 9 January 812 gives "812-01-09".
    // Keys are compared as plain text, so any change of format would make dates already stored
    // stop matching.
    const struct {
        QDate date;
        QString key;
    } dates[] = {{QDate(2026, 3, 5), u"2026-03-05"_s},
                 {QDate(1999, 12, 31), u"1999-12-31"_s},
                 {QDate(812, 1, 9), u"812-01-09"_s}};
    for (const auto& d : dates)
        EXPECT_EQ(todayKey(d.date), d.key);

    const GatewaySession session{u"A"_s, 0, u"user-7"_s, std::nullopt, std::nullopt};
    // The email is trimmed and lower-cased before it goes into the key, so both spellings of the
    // same address share one entry. A blank email counts as absent, and the session's user id
    // "user-7" takes its place.
    const struct {
        std::optional<QString> email;
        QString key;
    } accounts[] = {{u" Mixed@Case.COM "_s, u"tovra_checkin_done_mixed@case.com"_s},
                    {u"mixed@case.com"_s, u"tovra_checkin_done_mixed@case.com"_s},
                    {u"   "_s, u"tovra_checkin_done_user-7"_s},
                    {std::nullopt, u"tovra_checkin_done_user-7"_s}};
    for (const auto& a : accounts)
        EXPECT_EQ(checkInDoneKey(session, a.email), a.key) << a.email.value_or(u"(none)"_s).toStdString();
    EXPECT_EQ(announcementSuppressKey(u"n1"_s), u"tovra_announcement_suppress_n1"_s);

    // An undated notice loses to one dated 5 but beats one dated -3, which fits its counting as 0.
    // On a tie, as with 7 and 7, the earlier one in the list wins. An empty list gives a notice
    // with an empty id.
    const struct {
        QList<GatewayNotice> notices;
        QString latest;
    } lists[] = {
        {{notice(u"a"_s, 5), notice(u"b"_s, std::nullopt)}, u"a"_s},
        {{notice(u"b"_s, std::nullopt), notice(u"a"_s, 5)}, u"a"_s},
        {{notice(u"first"_s, 7), notice(u"second"_s, 7)}, u"first"_s},
        {{notice(u"old"_s, -3), notice(u"none"_s, std::nullopt)}, u"none"_s},
        {{}, QString()},
    };
    for (const auto& l : lists)
        EXPECT_EQ(latestNotice(l.notices).id, l.latest);
    // Asking for the newest of no notices is allowed: the result is a blank notice, and callers
    // have to check available() before showing it.
    EXPECT_FALSE(latestNotice({}).available());
}

// Keeps two kinds of dialog apart. Message dialogs such as the core-start failure go through the
// global presenter into `dialogs` and stay open until close() is called, while announcements go
// through a FakeDialogHost given to the state, which notes the notice id and may answer at once.
class StartupDataTest : public ShellStateFixture {
protected:
    void SetUp() override
    {
        ShellStateFixture::SetUp();
        // The active message config and the failure notifier are process-wide, so a value left by
        // an earlier test would show up in this one. They are cleared on the way in and again on
        // the way out.
        setActiveClientConfigForMessages({});
        windowsCoreStartFailureNotifier().setValue(std::nullopt);
        dialogs.answer = QVariant(true);
        globalState().setDialogPresenter(&dialogs);
        // The message dialog's own texts come from the catalogue.
        AppLocalizations::load(Locale{u"zh"_s, QString(), u"CN"_s});
        // Has to follow the base SetUp, because it dereferences the state, and to come before a
        // test starts that state, or the first announcement would find no recording host.
        watch(*state);
    }
    void TearDown() override
    {
        // Closes a failure dialog that a test left open while the state and the presenter are both
        // still in place.
        dialogs.close();
        ShellStateFixture::TearDown();
        // The presenter is a plain pointer to this fixture's own member. It must be taken back
        // before the fixture is destroyed, or the global state would point at a dead object.
        globalState().setDialogPresenter(nullptr);
        windowsCoreStartFailureNotifier().setValue(std::nullopt);
        setActiveClientConfigForMessages({});
    }

    // Records the announcement dialogs the state opens and answers each with
    // `answer` (true: hide for today; none: it stays open).
    void watch(TovraShellState& shell)
    {
        auto host = std::make_unique<FakeDialogHost>();
        // The two optionals mean different things. An empty outer one leaves the dialog open; a
        // filled outer one closes it with the inner value. Returning `answer` fills the outer one,
        // which is why the open case needs its own return.
        host->answer = [this](const FakeDialogHost::Shown& d) -> std::optional<std::optional<QVariant>> {
            // Noted before the answer is chosen, so a dialog that stays open is counted as well.
            announced.append(d.properties.value(u"notice"_s).toMap().value(u"id"_s).toString());
            if (answer)
                return answer;
            return std::nullopt;
        };
        // The state receives a bare pointer, so the host must outlive its use. Moving the
        // unique_ptr into `hosts` leaves the object at the same address, and hosts of earlier runs
        // stay alive there until the fixture goes.
        shell.setDialogs(host.get());
        hosts.push_back(std::move(host));
    }
    // The next run of the client, on the same preferences and gateway.
    void nextRun()
    {
        // The new state has no dialog host yet, hence the second watch(). Nothing is started here:
        // the caller does that with initState() or startAndBoot(), after changing whatever the run
        // should find.
        makeState();
        watch(*state);
    }
    // The text is pasted in as it is, so `list` must be a complete JSON array, brackets included.
    void answerNotices(const QByteArray& list) { gateway(0).setData("/client/notices", R"({"notices":)" + list + "}"); }
    // Signed in from the stored session, the notices loaded.
    void bootSignedIn()
    {
        // The account answer and the stored session must be in place before the start, since the
        // boot is what restores the session.
        answerAccount();
        storeSession(3600);
        startAndBoot();
        ASSERT_TRUE(state->session()->signedIn());
        // The count only proves that the request reached the gateway. settle() then leaves time
        // for the answer to be read and a dialog to open. A failed ASSERT here leaves this helper
        // but not the calling test.
        ASSERT_TRUE(waitUntil([this] { return gateway(0).count("/client/notices") > 0; }));
        settle();
    }
    // Lets answers, frames and dialogs that are due run.
    static void settle()
    {
        // The condition is never true, so the full 250 ms pass with events running. Checks that
        // something did not happen need this wait; without it they would pass before the thing had
        // a chance to happen.
        waitUntil([] { return false; }, std::chrono::milliseconds(250));
    }
    std::optional<QString> stored(const QString& key) const { return prefs->getString(key); }

    HeldDialogs dialogs;
    // False closes the announcement without hiding it, true hides it for the day, and an empty
    // optional leaves it open. It is read when a dialog opens, so it can be changed between runs.
    std::optional<QVariant> answer = QVariant(false);
    // One id for each announcement opened, gathered across runs. Tests that count a single run
    // clear it first.
    QStringList announced;
    std::vector<std::unique_ptr<FakeDialogHost>> hosts;
};

TEST_F(StartupDataTest, SettingsAreTakenCachedAndRestoredBeforeTheGatewayAnswersOnTheNextRun)
{
    gateway(0).setData("/client/app-config",
                       R"({"supportUrl":"https://help.example/chat","errorMessages":{"zh-CN":{"E_X":"服务的说法"}}})");
    startAndBoot();
    ASSERT_TRUE(waitUntil([this] { return state->clientData()->config().supportUrl.has_value(); }));
    EXPECT_EQ(state->clientData()->config().supportUrl, u"https://help.example/chat"_s);
    EXPECT_EQ(activeClientConfigForMessages().errorMessageFor(u"E_X"_s), u"服务的说法"_s);
    EXPECT_EQ(state->clientData()->clientConfig().value(u"supportUrl"_s).toString(), u"https://help.example/chat"_s);

    // The next run shows the cached settings first, then the gateway's.
    gateway(0).setOperationAnswer(
        "/client/app-config",
        FakeAnswer::with(200, R"({"ok":true,"data":{"supportUrl":"https://new.example/chat"}})").after(1500));
    // Empties the process-wide config so that the old address seen below must have been restored
    // from the cache, not left over from the first run.
    setActiveClientConfigForMessages({});
    nextRun();
    state->initState();
    // The gateway holds its answer for 1500 ms, so the first address to appear has to be the
    // cached one. If the cache were not read, this wait would end on the new address and the next
    // check would fail.
    ASSERT_TRUE(waitUntil([this] { return state->clientData()->config().supportUrl.has_value(); }));
    EXPECT_EQ(state->clientData()->config().supportUrl, u"https://help.example/chat"_s);
    EXPECT_EQ(activeClientConfigForMessages().supportUrl, u"https://help.example/chat"_s);
    EXPECT_TRUE(waitUntil([this] { return state->clientData()->config().supportUrl == u"https://new.example/chat"_s; },
                          std::chrono::seconds(20)));
    EXPECT_EQ(activeClientConfigForMessages().supportUrl, u"https://new.example/chat"_s);
}

TEST_F(StartupDataTest, TheFullRefreshReloadsTheSettingsAndSaysSoOnceAtATime)
{
    // The two numbers arrive as flags: 0 and 1 become false and true in the GatewayAuthConfig
    // compared below.
    gateway(0).setData("/client/auth/config", R"({"is_email_verify":0,"is_invite_force":1})");
    startAndBoot();
    ASSERT_FALSE(state->session()->signedIn());
    // The start-up's own load first.
    ASSERT_TRUE(waitUntil([this] { return gateway(0).count("/client/app-config") == 1; }));
    // The load made at start-up, already confirmed by the wait above. Later counts build on it: 2
    // after the spoken refresh and 3 after the silent one.
    const int configs = 1;
    // The second call comes while the first is still running and adds neither a request nor a
    // message. The busy flag is checked straight after, without a wait, so it must be set before
    // refreshClientData() returns.
    state->session()->refreshClientData();
    state->session()->refreshClientData();
    EXPECT_TRUE(state->session()->clientDataRefreshing());
    ASSERT_TRUE(waitUntil([this] { return !state->session()->clientDataRefreshing(); }));
    EXPECT_EQ(gateway(0).count("/client/app-config"), configs + 1);
    EXPECT_EQ(state->session()->currentAuthConfig(), (GatewayAuthConfig{false, true}));
    EXPECT_EQ(toasts.shown, QStringList{u"已刷新最新配置"_s});
    // Signed out, nothing of an account is asked for.
    EXPECT_EQ(gateway(0).count("/client/notices"), 0);

    // Silent: the same work, nothing said.
    runTask(state->session()->runClientDataRefresh(true));
    EXPECT_EQ(gateway(0).count("/client/app-config"), configs + 2);
    EXPECT_EQ(toasts.shown.size(), 1);
}

TEST_F(StartupDataTest, TheNewestNoticePopsUpOncePerRunAndTheButtonShowsItAnyway)
{
    // The newer notice is second in the list, so it can only be picked by its date, 9 against 3,
    // and not by its place.
    answerNotices(R"([{"id":"old","content":"旧","createdAt":3},{"id":"new","content":"新","createdAt":9}])");
    bootSignedIn();
    EXPECT_EQ(announced, QStringList{u"new"_s});
    EXPECT_FALSE(state->announcements()->announcementShowing());

    // Later notice loads pop nothing up in this run.
    runTask(state->announcements()->loadNotices(true));
    settle();
    EXPECT_EQ(announced.size(), 1);

    // The home page's button does, and closing it hides nothing.
    state->announcements()->showAnnouncement();
    EXPECT_TRUE(waitUntil([this] { return announced.size() == 2; }));
    EXPECT_FALSE(prefs->contains(announcementSuppressKey(u"new"_s)));
}

TEST_F(StartupDataTest, ANoticeHiddenForTodayStaysHiddenUntilTomorrow)
{
    // This notice has no createdAt, and still pops up: a date is needed for ordering, not for
    // showing.
    answerNotices(R"([{"id":"n1","content":"维护通知"}])");
    answer = QVariant(true);
    bootSignedIn();
    ASSERT_EQ(announced, QStringList{u"n1"_s});
    // Taken from nowMs, the value the test later moves by a day, so the expected date does not
    // depend on the day the test is run.
    const QString today = todayKey(QDateTime::fromMSecsSinceEpoch(nowMs).date());
    EXPECT_EQ(stored(announcementSuppressKey(u"n1"_s)), today);

    // Same day, next run: nothing pops up, yet the button still shows it.
    announced.clear();
    nextRun();
    state->initState();
    // Waits until the notices are really loaded. Otherwise an empty `announced` could just mean
    // that the list had not arrived yet, and would say nothing about the hiding.
    ASSERT_TRUE(waitUntil([this] { return !state->announcements()->notices().isEmpty(); }));
    settle();
    EXPECT_TRUE(announced.isEmpty());
    state->announcements()->showAnnouncement();
    EXPECT_TRUE(waitUntil([this] { return announced.size() == 1; }));

    // The next day it pops up again.
    announced.clear();
    // Closing with false leaves the stored date alone. The last check relies on this: `today` is
    // by then yesterday's date, so the notice returned because the dates differ, not because the
    // key was removed.
    answer = QVariant(false);
    nowMs += dayMs;
    nextRun();
    state->initState();
    EXPECT_TRUE(waitUntil([this] { return announced.size() == 1; }));
    EXPECT_EQ(stored(announcementSuppressKey(u"n1"_s)), today);
}

TEST_F(StartupDataTest, AForcedUpdatePromptHoldsTheAnnouncementBackWithoutUsingItUp)
{
    answerNotices(R"([{"id":"n1","content":"公告"}])");
    promptShown = true;
    bootSignedIn();
    EXPECT_TRUE(announced.isEmpty());
    state->announcements()->showAnnouncement();
    settle();
    EXPECT_TRUE(announced.isEmpty());
    // The button stays silent as well while the prompt is up; it does not claim that there is no
    // announcement.
    EXPECT_TRUE(toasts.shown.isEmpty());

    promptShown = false;
    // No new run is begun here. The pop-up can still come because the attempts made under the
    // prompt did not spend the run's one automatic announcement.
    runTask(state->announcements()->loadNotices(true));
    EXPECT_TRUE(waitUntil([this] { return announced.size() == 1; }));
}

TEST_F(StartupDataTest, HostileNoticeListsAreRefusedAndNothingIsShown)
{
    // 9 MiB of plain letters inside otherwise valid JSON, so size is the one thing wrong with that
    // answer.
    const QByteArray huge(9 * 1024 * 1024, 'a');
    // 100,000 lists inside one another: well-formed, but a parser without a depth limit could run
    // out of stack on it.
    const QByteArray deep = QByteArray(100'000, '[') + QByteArray(100'000, ']');
    const struct {
        const char* what;
        FakeAnswer answer;
    } cases[] = {
        {"over the size limit",
         FakeAnswer::with(200, R"({"ok":true,"data":{"notices":[{"id":"x","content":")" + huge + R"("}]}})")},
        {"cut off", FakeAnswer::with(200, R"({"ok":true,"data":{"notices":[{"id":"x","conte)")},
        {"nested deeply", FakeAnswer::with(200, R"({"ok":true,"data":{"notices":)" + deep + "}}")},
        {"not a list", FakeAnswer::with(200, R"({"ok":true,"data":{"notices":"公告"}})")},
        {"items of other kinds", FakeAnswer::with(200, R"({"ok":true,"data":{"notices":[1,"x",null,[{"id":"y"}]]}})")},
        {"nothing to show", FakeAnswer::with(200, R"({"ok":true,"data":{"notices":[{"id":"x","content":"  "},
                                                    {"id":"","content":"无编号"}]}})")},
        {"a refusal", refusal(500, "INTERNAL")},
    };
    answerAccount();
    storeSession(3600);
    startAndBoot();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        gateway(0).setOperationAnswer("/client/notices", c.answer);
        runTask(state->announcements()->loadNotices(true));
        settle();
        EXPECT_TRUE(state->announcements()->notices().isEmpty());
        EXPECT_TRUE(announced.isEmpty());
        // Loading may have left a message of its own. Clearing it means the single toast checked
        // below comes from opening the dialog with nothing to show.
        toasts.shown.clear();
        runTask(state->announcements()->showAnnouncementDialog(false));
        EXPECT_TRUE(announced.isEmpty());
        EXPECT_EQ(toasts.shown, QStringList{u"暂无公告"_s});
    }
}

TEST_F(StartupDataTest, ACoreStartFailureIsConfirmedFirstAndTheAnnouncementFollows)
{
    answerNotices(R"([{"id":"n1","content":"公告"}])");
    // Set before the boot, so the failure is already waiting when the state starts and competes
    // with the announcement from the beginning.
    windowsCoreStartFailureNotifier().setValue(u"核心启动失败：端口被占用"_s);
    bootSignedIn();
    ASSERT_EQ(dialogs.shown.size(), 1);
    // A reference into the list of shown dialogs, good only until another one is added. The checks
    // on the second failure therefore go through last() instead.
    const platform::DialogRequest& failure = dialogs.shown.first();
    EXPECT_EQ(failure.title, u"Windows 兼容诊断"_s);
    EXPECT_EQ(failure.body, u"核心启动失败：端口被占用"_s);
    EXPECT_FALSE(failure.dismissible);
    ASSERT_EQ(failure.buttons.size(), 1);
    EXPECT_EQ(failure.buttons.first().label, u"我知道了"_s);
    // Held back while the failure is open, also on the button.
    EXPECT_TRUE(state->clientData()->coreFailureShowing());
    state->announcements()->showAnnouncement();
    settle();
    EXPECT_TRUE(announced.isEmpty());

    // Closing sets off a chain: the notifier is emptied, the showing flag drops, and the
    // announcement held back until now opens.
    dialogs.close();
    EXPECT_TRUE(waitUntil([this] { return announced.size() == 1; }));
    EXPECT_FALSE(windowsCoreStartFailureNotifier().value().has_value());
    EXPECT_FALSE(state->clientData()->coreFailureShowing());
    EXPECT_EQ(dialogs.shown.size(), 1);

    // A later failure is shown as it comes, in the locale in force; a blank
    // one is not.
    textContext = TextContext{true, false};
    windowsCoreStartFailureNotifier().setValue(u"   "_s);
    settle();
    EXPECT_EQ(dialogs.shown.size(), 1);
    windowsCoreStartFailureNotifier().setValue(u"core exited"_s);
    ASSERT_TRUE(waitUntil([this] { return dialogs.shown.size() == 2; }));
    EXPECT_EQ(dialogs.shown.last().title, u"Windows Diagnostics"_s);
    EXPECT_EQ(dialogs.shown.last().buttons.first().label, u"OK"_s);
    dialogs.close();
    // Acknowledging a failure empties the notifier each time. The announcement count stays at 1
    // afterwards, as a later failure does not bring the announcement back.
    EXPECT_TRUE(waitUntil([] { return !windowsCoreStartFailureNotifier().value(); }));
    settle();
    EXPECT_EQ(announced.size(), 1);
}

TEST_F(StartupDataTest, TheCheckInDateIsTodaysPerAccount)
{
    const QString today = todayKey(QDateTime::fromMSecsSinceEpoch(nowMs).date());
    // Yesterday's date does not count; today's, stored for the account, does.
    prefs->setString(u"tovra_checkin_done_stored@b.c"_s,
                     todayKey(QDateTime::fromMSecsSinceEpoch(nowMs - dayMs).date()));
    // With no account answer ever arriving, checkedInToday() can only rest on the date kept in the
    // preferences, which is what both runs compare.
    gateway(0).setOperationAnswer("/client/account", FakeAnswer::never());
    storeSession(3600);
    startAndBoot();
    EXPECT_FALSE(state->checkInData()->checkedInToday());

    prefs->setString(u"tovra_checkin_done_stored@b.c"_s, today);
    nextRun();
    startAndBoot();
    EXPECT_TRUE(state->checkInData()->checkedInToday());

    const GatewaySession session{u"A"_s, 0, u"u-1"_s, std::nullopt, std::nullopt};
    state->accountState()->markCheckInDoneToday(session, u"Me@Example.com "_s);
    EXPECT_EQ(prefs->getString(u"tovra_checkin_done_me@example.com"_s), today);
    state->accountState()->markCheckInDoneToday(session, std::nullopt);
    EXPECT_EQ(prefs->getString(u"tovra_checkin_done_u-1"_s), today);
}

// The automatic delay test with stand-ins for the core's groups and the test.
class AutoDelayTest : public ShellStateFixture {
protected:
    void SetUp() override
    {
        ShellStateFixture::SetUp();
        // Shortens the pause between looks at the groups to 1 ms, so a test that goes through all
        // twelve of them stays quick.
        services->displayGroupRetryDelay = std::chrono::milliseconds(1);
        // Put in place before the start, so the state works with these groups from its first use
        // of them.
        services->setNodeGroups(std::make_unique<Groups>(*this));
        startAndBoot();
    }
    void TearDown() override
    {
        // Wakes a delay test still held by `hold`, so that no coroutine is left waiting on
        // `release` when the fixture is taken down.
        release.wakeAll();
        ShellStateFixture::TearDown();
    }
    // Keeps nothing itself and passes every call to the fixture, where tests can change the groups
    // or the outcome between runs. It holds a reference, so it must not be used after the fixture
    // is gone.
    struct Groups : pages::account::NodeGroupControl {
        explicit Groups(AutoDelayTest& t) : t(t) {}
        QList<Group> currentGroups() const override { return t.groups; }
        QCoro::Task<void> updateGroups() override { return t.countUpdate(); }
        QCoro::Task<bool> testNodeDelays(GatewayClientConfig config, Group group, QList<Proxy> proxies) override
        {
            return t.recordTest(std::move(config), std::move(group), std::move(proxies));
        }
        AutoDelayTest& t;
    };

    QCoro::Task<void> countUpdate()
    {
        // Counts first, then compares: with switchAfter at 3 the third read swaps the groups in.
        // At the default 0 it never matches, as the count is at least 1 by then.
        if (++updates == switchAfter)
            groups = laterGroups;
        co_return;
    }
    // The arguments are taken by value because a coroutine may be suspended here, and references
    // to a caller's objects could be dead when it resumes.
    QCoro::Task<bool> recordTest(GatewayClientConfig config, Group group, QList<Proxy> proxies)
    {
        QStringList names;
        for (const Proxy& p : proxies)
            names.append(p.name);
        // Recorded before any holding, so a test can wait for this entry to know that a delay test
        // is under way. The form is "GLOBAL: 香港 01, 日本 02".
        tested.append(group.name + u": "_s + names.join(u", "_s));
        timeouts.append(config.delayTimeoutMs);
        if (hold) {
            co_await release.wait(std::chrono::milliseconds(-1));
        }
        co_return testSucceeds;
    }
    static Group group(const QString& name, const QStringList& members)
    {
        Group g;
        g.name = name;
        for (const QString& m : members) {
            Proxy p;
            p.name = m;
            g.all.append(p);
        }
        return g;
    }

    // Four members, of which two are real nodes. DIRECT and the line about remaining traffic are
    // expected to be left out before the delay test is called.
    QList<Group> groups{group(u"GLOBAL"_s, {u"DIRECT"_s, u"剩余流量：10 GB"_s, u"香港 01"_s, u"日本 02"_s})};
    QStringList tested;
    QList<qint64> timeouts;
    int updates = 0;
    // The groups the core has after that many reads.
    int switchAfter = 0;
    QList<Group> laterGroups;
    bool testSucceeds = true;
    bool hold = false;
    WakeList release;
};

TEST_F(AutoDelayTest, EachRuntimeProfileIsTestedOnceUnlessForced)
{
    runTask(state->runtimeProfile()->runAutoTestNodeDelay(false, 7));
    EXPECT_EQ(tested, QStringList{u"GLOBAL: 香港 01, 日本 02"_s});
    EXPECT_EQ(timeouts, QList<qint64>{state->clientData()->config().delayTimeoutMs});
    EXPECT_EQ(state->runtimeProfile()->lastAutoDelayProfileId(), 7);
    runTask(state->runtimeProfile()->runAutoTestNodeDelay(false, 7));
    EXPECT_EQ(tested.size(), 1);
    runTask(state->runtimeProfile()->runAutoTestNodeDelay(true, 7));
    EXPECT_EQ(tested.size(), 2);
    runTask(state->runtimeProfile()->runAutoTestNodeDelay(false, 8));
    EXPECT_EQ(tested.size(), 3);
    // The first look already found nodes each time, so the groups never had to be read again.
    EXPECT_EQ(updates, 0);

    // A test that did not run leaves the profile to be tested again.
    testSucceeds = false;
    runTask(state->runtimeProfile()->runAutoTestNodeDelay(false, 9));
    EXPECT_EQ(state->runtimeProfile()->lastAutoDelayProfileId(), 8);
    testSucceeds = true;
    runTask(state->runtimeProfile()->runAutoTestNodeDelay(false, 9));
    // Three tests before, the failed one and its repeat make five. The failed one counts as an
    // attempt but left the remembered id at 8, which is why profile 9 could run again without
    // force.
    EXPECT_EQ(tested.size(), 5);
    EXPECT_EQ(state->runtimeProfile()->lastAutoDelayProfileId(), 9);
    EXPECT_FALSE(state->runtimeProfile()->autoDelayTesting());
}

TEST_F(AutoDelayTest, NoNodesAfterTwelveLooksMeansNoTest)
{
    // Neither group has anything to test: built-in entries in one, a line with a website in the
    // other.
    groups = {group(u"GLOBAL"_s, {u"DIRECT"_s, u"REJECT"_s}), group(u"Proxy"_s, {u"官网：example.com"_s})};
    runTask(state->runtimeProfile()->runAutoTestNodeDelay(false, 7));
    EXPECT_TRUE(tested.isEmpty());
    // Twelve looks with a read between each two make eleven reads; none follows the last look.
    EXPECT_EQ(updates, 11);
    EXPECT_FALSE(state->runtimeProfile()->lastAutoDelayProfileId().has_value());
    EXPECT_FALSE(state->runtimeProfile()->autoDelayTesting());

    // Groups that arrive while it looks are taken.
    updates = 0;
    // The third read brings the new groups and the fourth look finds them, so the reads stop at 3.
    // Profile 7 may run again without force because the fruitless attempt was not remembered.
    switchAfter = 3;
    laterGroups = {group(u"Proxy"_s, {u"新加坡 03"_s})};
    runTask(state->runtimeProfile()->runAutoTestNodeDelay(false, 7));
    EXPECT_EQ(tested, QStringList{u"Proxy: 新加坡 03"_s});
    EXPECT_EQ(updates, 3);
}

TEST_F(AutoDelayTest, OneTestAtATimeEvenWhenForced)
{
    hold = true;
    // Not waited for, since it cannot finish before release.wakeAll(). The test goes on while this
    // first delay test is held open.
    auto first = state->runtimeProfile()->runAutoTestNodeDelay(false, 7);
    ASSERT_TRUE(waitUntil([this] { return tested.size() == 1; }));
    EXPECT_TRUE(state->runtimeProfile()->autoDelayTesting());
    // Returns without testing anything, although it is forced and names another profile. The id
    // remembered at the end is 7, so the refused request leaves no trace.
    runTask(state->runtimeProfile()->runAutoTestNodeDelay(true, 8));
    EXPECT_EQ(tested.size(), 1);
    release.wakeAll();
    ASSERT_TRUE(waitUntil([this] { return !state->runtimeProfile()->autoDelayTesting(); }));
    EXPECT_EQ(state->runtimeProfile()->lastAutoDelayProfileId(), 7);
}

} // namespace
