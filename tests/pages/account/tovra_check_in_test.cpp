// The daily check-in on the stand-in store: the status lines it passes
// through, the toast, the stored day, the account refresh after it, an
// expired session refreshed once, "already checked in" taken as done, and
// presses that do nothing.
#include "shell_store_fixture.h"

#include <gtest/gtest.h>

using namespace tovra;
using namespace tovra::pages::account;
using namespace tovra::test;
using namespace Qt::StringLiterals;
using tovra::fake::FakeAnswer;
using namespace std::chrono_literals;

namespace {

constexpr const char* checkInPath = "/client/account/checkin";

class CheckInTest : public ShellStoreFixture {
protected:
    // Every status line shown, in order (none as "").
    QStringList statuses;
    void recordStatuses()
    {
        QObject::connect(state->checkInData(), &ShellCheckInData::checkInStatusChanged, [this] {
            const QString now = state->checkInData()->checkInStatusText().value_or(QString());
            if (statuses.isEmpty() || statuses.last() != now)
                statuses.append(now);
        });
    }
    void checkInAndWait()
    {
        QSignalSpy ended(state->checkInAction(), &ShellCheckIn::finished);
        state->checkInAction()->checkIn();
        ASSERT_TRUE(waitUntil([&] { return ended.size() == 1; }));
    }
};

TEST_F(CheckInTest, EachOutcomeShowsItsLinesToastAndStoredDay)
{
    struct Case {
        const char* name;
        // The store's answer: the message, expired sessions, done already.
        QString message;
        int expired;
        bool already;
        int answerDelayMs;
        QStringList lines;
        QString toast;
        int requests;
        bool refreshesAccount;
    };
    const QString start = u"正在签到，请稍候..."_s;
    const Case cases[] = {
        {"fast answer",
         u"签到成功，获得 512 MB 流量"_s,
         0,
         false,
         0,
         {start, u"签到成功，正在刷新流量"_s, u""_s},
         u"签到成功，获得 512 MB 流量"_s,
         1,
         true},
        {"slow answer",
         u"好"_s,
         0,
         false,
         600,
         {start, u"签到处理中，请稍候..."_s, u"签到成功，正在刷新流量"_s, u""_s},
         u"好"_s,
         1,
         true},
        {"blank message", u"   "_s, 0, false, 0, {start, u"签到成功，正在刷新流量"_s, u""_s}, u"签到成功"_s, 1, true},
        {"expired session",
         u"ok"_s,
         1,
         false,
         0,
         {start, u"正在刷新登录状态..."_s, u"签到成功，正在刷新流量"_s, u""_s},
         u"ok"_s,
         2,
         true},
        {"already checked in",
         u"ok"_s,
         0,
         true,
         0,
         {start, u"今天已经签到过了"_s, u""_s},
         u"今天已经签到过了"_s,
         1,
         false},
    };
    signIn();
    recordStatuses();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        store.setCheckInMessage(c.message);
        store.setCheckedIn(c.already);
        store.expireNextCheckIns(c.expired);
        if (c.answerDelayMs > 0)
            gateway(0).setOperationAnswer(
                checkInPath, FakeAnswer::with(200, R"({"ok":true,"data":{"message":"好"}})").after(c.answerDelayMs));
        else
            gateway(0).clearOperation(checkInPath);
        // The slow answer's line comes before its answer does: at once, in
        // the event after the press, while the request is still on its way.
        // The others never see it, however long a loaded machine takes.
        state->checkInAction()->setSlowAfter(c.answerDelayMs > 0 ? 0ms : hangGuard);
        state->checkInData()->setCheckedInToday(false);
        statuses.clear();
        toasts.shown.clear();
        const int before = gateway(0).count(checkInPath);
        const int accountBefore = gateway(0).count("/client/account");
        checkInAndWait();
        EXPECT_EQ(statuses, c.lines);
        EXPECT_EQ(toasts.shown, QStringList{c.toast});
        EXPECT_EQ(gateway(0).count(checkInPath) - before, c.requests);
        EXPECT_TRUE(state->checkInData()->checkedInToday());
        EXPECT_TRUE(state->checkInData()->checkInAttempted());
        EXPECT_FALSE(state->checkInData()->checkInBusy());
        // The account is fetched again only after a check-in that happened.
        if (c.refreshesAccount)
            EXPECT_TRUE(waitUntil([&] { return gateway(0).count("/client/account") > accountBefore; }));
        else
            EXPECT_FALSE(waitUntil([&] { return gateway(0).count("/client/account") > accountBefore; },
                                   std::chrono::milliseconds(300)));
    }
}

TEST_F(CheckInTest, AnExpiredSessionWhoseRefreshIsRefusedShowsTheFirstFailure)
{
    signIn();
    store.expireNextCheckIns(2);
    gateway(0).setOperationAnswer("/client/auth/refresh", refusal(401, "INVALID_REFRESH_TOKEN"));
    checkInAndWait();
    EXPECT_EQ(toasts.shown, QStringList{u"登录已失效，请重新登录"_s});
    EXPECT_EQ(gateway(0).count(checkInPath), 1);
    EXPECT_FALSE(state->checkInData()->checkedInToday());
}

TEST_F(CheckInTest, APressWhileOneRunsOrSignedOutDoesNothing)
{
    signIn();
    gateway(0).setOperationAnswer(checkInPath,
                                  FakeAnswer::with(200, R"({"ok":true,"data":{"message":"ok"}})").after(300));
    QSignalSpy ended(state->checkInAction(), &ShellCheckIn::finished);
    state->checkInAction()->checkIn();
    state->checkInAction()->checkIn();
    ASSERT_TRUE(waitUntil([&] { return ended.size() == 1; }));
    waitUntil([] { return false; }, std::chrono::milliseconds(100));
    EXPECT_EQ(gateway(0).count(checkInPath), 1);
    EXPECT_EQ(ended.size(), 1);

    runTask(state->session()->clearSession());
    ASSERT_FALSE(state->session()->signedIn());
    runTask(state->checkInAction()->run());
    EXPECT_EQ(gateway(0).count(checkInPath), 1);
    EXPECT_FALSE(state->checkInData()->checkInAttempted());
}

} // namespace
