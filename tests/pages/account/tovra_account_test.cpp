// The account: the stored snapshot as written and as read back (also when it
// is damaged), the merge rules, the usage a runtime profile carries, and the
// fetch's fallbacks against the stand-in gateway.
#include "pages/tovra/brand/gateway_error_texts.h"
#include "pages/tovra/account/tovra_account_snapshot.h"

#include "shell_state_fixture.h"

#include <gtest/gtest.h>

using namespace tovra;
using namespace tovra::pages::account;
using namespace tovra::pages::brand;
using namespace tovra::test;
using namespace Qt::StringLiterals;
using tovra::fake::FakeAnswer;

namespace {

// The LL suffix makes the whole product 64-bit, so later terms such as 100 * GB (107374182400) do
// not overflow an int.
constexpr qint64 GB = 1024LL * 1024 * 1024;

// Sets each field apart from banned, and gives the numbers different values, so a writer, reader
// or merge that swaps two fields fails an equality test instead of passing by chance.
GatewayAccount fullAccount()
{
    GatewayAccount a;
    a.email = u"a@b.c"_s;
    a.upload = 1;
    a.download = 2;
    a.transferEnable = 3;
    a.expiredAt = 4;
    a.resetDay = 5;
    a.deviceLimit = 6;
    a.allowNewPeriod = true;
    a.balance = 7.5;
    a.commissionBalance = 8;
    a.commissionPending = 9;
    a.commissionTotal = 10;
    a.commissionRate = 0.25;
    a.planId = 11;
    a.planName = u"月卡"_s;
    a.inviteCode = u"X"_s;
    a.inviteUrl = u"https://i.example/X"_s;
    a.inviteCodes = {u"X"_s, u"Y"_s};
    a.inviteUserCount = 12;
    return a;
}

// The label decides whether the profile counts as the app's own: the default "tovra" does, while
// the freshness test passes "Work" to get a refusal. The update time is in milliseconds, but the
// expiry inside info is in seconds.
Profile runtimeProfile(qint64 updatedMs, SubscriptionInfo info, const QString& label = u"tovra"_s)
{
    Profile p = Profile::normal(label);
    p.lastUpdateDate = QDateTime::fromMSecsSinceEpoch(updatedMs);
    p.subscriptionInfo = info;
    return p;
}

TEST(AccountSnapshotTest, WrittenCompactInItsKeyOrderAndReadBackWithoutBanned)
{
    // banned is set although it is not meant to be stored; that way the false read back shows it
    // was left out of the text, not merely false by default.
    GatewayAccount a = fullAccount();
    a.banned = true;
    // Comparing the dumped text, not parsed values, fixes key order and spacing as well. The money
    // fields are floating point, so 8 is written as 8.0, while the integer fields stay bare.
    EXPECT_EQ(accountSnapshotToJson(a).dump(),
              R"({"email":"a@b.c","upload":1,"download":2,"transferEnable":3,"expiredAt":4,"resetDay":5,)"
              R"("deviceLimit":6,"allowNewPeriod":true,"balance":7.5,"commissionBalance":8.0,)"
              R"("commissionPending":9.0,"commissionTotal":10.0,"commissionRate":0.25,"planId":11,)"
              R"("planName":"月卡","inviteCode":"X","inviteUrl":"https://i.example/X","inviteCodes":["X","Y"],)"
              R"("inviteUserCount":12})");
    GatewayAccount back = accountSnapshotFromJson(accountSnapshotToJson(a));
    EXPECT_FALSE(back.banned);
    // With banned put back by hand, one equality covers all the remaining fields of the round
    // trip.
    back.banned = true;
    EXPECT_EQ(back, a);

    // Absent optional values are written as null instead of being left out, while traffic is
    // written as 0 and the invite list as []. Reading the text back must give empty optionals
    // again, not zeros.
    const GatewayAccount empty;
    EXPECT_EQ(accountSnapshotToJson(empty).dump(),
              R"({"email":null,"upload":0,"download":0,"transferEnable":0,"expiredAt":null,"resetDay":null,)"
              R"("deviceLimit":null,"allowNewPeriod":false,"balance":null,"commissionBalance":null,)"
              R"("commissionPending":null,"commissionTotal":null,"commissionRate":null,"planId":null,)"
              R"("planName":null,"inviteCode":null,"inviteUrl":null,"inviteCodes":[],"inviteUserCount":null})");
    EXPECT_EQ(accountSnapshotFromJson(accountSnapshotToJson(empty)), empty);
}

TEST(AccountSnapshotTest, ValuesOfOtherKindsAreReadLeniently)
{
    // A value of an unexpected JSON kind costs at most its own field, not the whole snapshot. Text
    // is trimmed and may be hexadecimal, so " 0x1F " gives 31, and fractions are cut toward zero,
    // so 2.9 gives 2 and -4.7 gives -4.
    const GatewayAccount a = accountSnapshotFromJson(
        Json::parse(R"({"email":7,"upload":"12","download":" 0x1F ","transferEnable":2.9,"expiredAt":"never",)"
                    R"("allowNewPeriod":"true","balance":"3.5","commissionRate":"0x10","planId":-4.7,"planName":false,)"
                    R"("inviteCodes":["A","",5,null],"inviteUserCount":{"n":1}})"));
    EXPECT_EQ(a.email, u"7"_s);
    EXPECT_EQ(a.upload, 12);
    EXPECT_EQ(a.download, 31);
    EXPECT_EQ(a.transferEnable, 2);
    EXPECT_EQ(a.expiredAt, std::nullopt);
    EXPECT_FALSE(a.allowNewPeriod); // only the JSON value true
    EXPECT_EQ(a.balance, 3.5);
    EXPECT_EQ(a.commissionRate, 16.0);
    EXPECT_EQ(a.planId, -4);
    EXPECT_EQ(a.planName, u"false"_s);
    // List entries are turned into text one by one: the empty string is dropped, 5 becomes "5" and
    // null becomes the word "null".
    EXPECT_EQ(a.inviteCodes, (QList<QString>{u"A"_s, u"5"_s, u"null"_s}));
    EXPECT_EQ(a.inviteUserCount, std::nullopt);
    // A bare string where the list belongs gives an empty list, not a list of one.
    EXPECT_EQ(accountSnapshotFromJson(Json::parse(R"({"inviteCodes":"A"})")).inviteCodes, QList<QString>{});

    // The limits of qint64 are tested from both sides: 9223372036854775807 is read, one more is
    // absent instead of wrapping. 18446744073709551615 is a valid unsigned JSON number and must
    // not turn into -1. Text with an exponent, such as "1e3", is not an integer here.
    const std::pair<const char*, std::optional<qint64>> ints[] = {
        {"12", 12},
        {"-12.9", -12},
        {R"(" +7 ")", 7},
        {R"("-0x10")", -16},
        {R"("0XfF")", 255},
        {R"("9223372036854775807")", 9223372036854775807LL},
        {R"("-9223372036854775808")", std::numeric_limits<qint64>::min()},
        {R"("9223372036854775808")", std::nullopt},
        {"1e300", std::nullopt},
        {"18446744073709551615", std::nullopt},
        {R"("1e3")", std::nullopt},
        {R"("0x")", std::nullopt},
        {R"("")", std::nullopt},
        {R"("1 2")", std::nullopt},
        {"null", std::nullopt},
        {"true", std::nullopt},
        {"[1]", std::nullopt},
    };
    // The input text is appended to the message because all rows share one assertion.
    for (const auto& [text, expected] : ints)
        EXPECT_EQ(jsonInt(Json::parse(text)), expected) << text;

    // Unlike jsonInt, text with an exponent is accepted, so "-2e2" gives -200. Results that are
    // not finite are absent, whether spelled out ("nan", "inf") or reached by overflow ("1e999"),
    // and a comma is not a decimal point. The {} entries mean no value.
    const std::pair<const char*, std::optional<double>> nums[] = {
        {"1.25", 1.25},   {R"(" 1.5 ")", 1.5}, {R"("0x10")", 16.0}, {R"("-2e2")", -200.0},
        {R"("nan")", {}}, {R"("inf")", {}},    {R"("1,5")", {}},    {"null", {}},
        {"false", {}},    {R"("1e999")", {}},  {R"({"a":1})", {}},
    };
    for (const auto& [text, expected] : nums)
        EXPECT_EQ(jsonNum(Json::parse(text)), expected) << text;
}

class AccountTest : public ShellStateFixture {
protected:
    // Both helpers go straight to the preferences, past the account state, so a test can plant a
    // snapshot or check what a fetch really stored.
    void storeSnapshot(const GatewayAccount& account) { saveAccountSnapshot(prefs.get(), account); }
    std::optional<GatewayAccount> storedSnapshot() const { return loadAccountSnapshot(prefs.get()); }

    // The expiry lies one hour ahead of the fixture's clock, so the session is not out of date by
    // its own time; a test that needs an expired one lets the gateway refuse the token.
    GatewaySession session() const { return GatewaySession{u"A-1"_s, nowSeconds + 3600, u"u-1"_s, u"R-1"_s, {}}; }
    // Runs the fetch to its end before returning. A failed fetch throws out of here, which the
    // EXPECT_ANY_THROW and try blocks below rely on.
    GatewayAccount fetch() { return runTask(state->accountState()->fetchAccount(session())); }

    // The store the gateway client was made over: a restart replaces the
    // shell's store, but the client, and its requests still in flight, keep
    // this one.
    std::unique_ptr<PreferencesStore> firstRunPrefs;
};

TEST_F(AccountTest, DamagedSnapshotsReadAsAbsent)
{
    // The first rows store nothing or the wrong preference type, the next ones text that is not a
    // JSON object. The last two are well-formed objects that must still be refused, one for a plan
    // name of 1048576 characters, one for its nesting.
    const std::pair<const char*, std::function<void()>> cases[] = {
        {"missing", [] {}},
        {"a number", [this] { prefs->setInt(accountSnapshotKey, 5); }},
        {"a list", [this] { prefs->setStringList(accountSnapshotKey, {u"{}"_s}); }},
        {"not JSON", [this] { prefs->setString(accountSnapshotKey, u"{\"email\":"_s); }},
        {"a JSON list", [this] { prefs->setString(accountSnapshotKey, u"[{}]"_s); }},
        {"huge",
         [this] { prefs->setString(accountSnapshotKey, u"{\"planName\":\""_s + QString(1 << 20, u'x') + u"\"}"_s); }},
        {"deeply nested",
         [this] {
             // 100000 opening brackets, properly closed again, would take a recursive parser just
             // as many levels down. The read has to end as absent, not by exhausting the stack.
             prefs->setString(accountSnapshotKey,
                              u"{\"inviteCodes\":"_s + QString(100'000, u'[') + QString(100'000, u']') + u"}"_s);
         }},
    };
    for (const auto& [name, store] : cases) {
        SCOPED_TRACE(name);
        // Clears what the row before left behind; otherwise a row could be judged by its
        // predecessor's value.
        prefs->remove(accountSnapshotKey);
        store();
        EXPECT_FALSE(storedSnapshot());
        EXPECT_FALSE(state->accountState()->loadCachedAccountSnapshot());
    }
    // Without a store nothing is read or kept.
    EXPECT_FALSE(loadAccountSnapshot(nullptr));
    // There is nothing to assert afterwards: the call just has to return when it is given no
    // store.
    saveAccountSnapshot(nullptr, fullAccount());

    // The next successful fetch overwrites a damaged one.
    prefs->setString(accountSnapshotKey, u"[[[["_s);
    // Any successful fetch will do here; what counts is that the damaged text neither stops the
    // fetch nor survives it.
    answerAccount();
    fetch();
    ASSERT_TRUE(storedSnapshot());
    EXPECT_EQ(storedSnapshot()->email, u"acc@b.c"_s);
}

TEST_F(AccountTest, MergeKeepsThePlanAndMoneyOfTheCachedAccount)
{
    // The three fresh accounts build on each other: zero has just an e-mail, usage adds traffic,
    // expiry and a device limit, and named adds a plan name. Each step changes which rule of the
    // merge applies.
    const GatewayAccount cached = fullAccount();
    GatewayAccount zero;
    zero.email = u"new@b.c"_s;
    GatewayAccount usage = zero;
    usage.download = 50;
    usage.expiredAt = 99;
    usage.deviceLimit = 3;
    GatewayAccount named = usage;
    named.planName = u"年卡"_s;

    // With nothing cached the fresh account is taken as it is.
    EXPECT_EQ(mergeAccountSnapshot(std::nullopt, zero), zero);
    // A fresh account with a plan name replaces the cached one completely, so even the cached
    // balance of 7.5 is gone.
    EXPECT_EQ(mergeAccountSnapshot(cached, named), named);

    // No usage, no expiry: the cached traffic and expiry stay.
    GatewayAccount expected = cached;
    // The e-mail is the one value that changes. The fresh zeros do not overwrite the cached upload
    // 1, download 2 and total 3.
    expected.email = u"new@b.c"_s;
    EXPECT_EQ(mergeAccountSnapshot(cached, zero), expected);

    // Traffic moves as one group: the fresh download of 50 brings its upload 0 and total 0 along,
    // replacing 1 and 3. The reset day stays 5, since the fresh account has none.
    expected.upload = 0;
    expected.download = 50;
    expected.transferEnable = 0;
    expected.expiredAt = 99;
    expected.deviceLimit = 3;
    EXPECT_EQ(mergeAccountSnapshot(cached, usage), expected);
}

TEST_F(AccountTest, ARuntimeProfileGivesItsUsageWhileFresh)
{
    // The fields are upload, download, total and expiry; an expiry of 0 means there is none.
    const SubscriptionInfo info{10, 20, 100 * GB, 0};
    const qint64 hour = 3'600'000;
    GatewayAccount base = fullAccount();
    // Age is tested around the limit: one second short of 8 hours still gives usage, exactly 8
    // hours does not. An expiry equal to the current second already counts as expired.
    const struct {
        const char* name;
        std::optional<Profile> profile;
        bool gives;
    } cases[] = {
        {"7 h old", runtimeProfile(nowMs - 7 * hour, info), true},
        {"just under 8 h", runtimeProfile(nowMs - 8 * hour + 1000, info), true},
        {"8 h old", runtimeProfile(nowMs - 8 * hour, info), false},
        {"9 h old", runtimeProfile(nowMs - 9 * hour, info), false},
        {"from the future", runtimeProfile(nowMs + hour, info), false},
        {"no total", runtimeProfile(nowMs, {10, 20, 0, 0}), false},
        {"expired", runtimeProfile(nowMs, {10, 20, 100, nowMs / 1000}), false},
        {"user's own profile", runtimeProfile(nowMs, info, u"Work"_s), false},
        {"none", std::nullopt, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(accountFromRuntimeProfile(c.profile, base, nowMs).has_value(), c.gives);
    }
    // The expiry is in seconds, hence the division; 60 seconds ahead is enough for the usage to
    // count. Usage and expiry come from the profile, the balance from the base.
    const auto fromRuntime =
        accountFromRuntimeProfile(runtimeProfile(nowMs, {10, 20, 100, nowMs / 1000 + 60}), base, nowMs);
    ASSERT_TRUE(fromRuntime);
    EXPECT_EQ(fromRuntime->transferEnable, 100);
    EXPECT_EQ(fromRuntime->upload, 10);
    EXPECT_EQ(fromRuntime->expiredAt, nowMs / 1000 + 60);
    EXPECT_EQ(fromRuntime->balance, base.balance);
    // Without an expiry of its own the base's stays; without a base, an
    // empty account.
    EXPECT_EQ(accountFromRuntimeProfile(runtimeProfile(nowMs, info), base, nowMs)->expiredAt, base.expiredAt);
    EXPECT_EQ(accountFromRuntimeProfile(runtimeProfile(nowMs, info), std::nullopt, nowMs)->planName, std::nullopt);
}

TEST_F(AccountTest, AMissingAccountRouteFallsBackToTheSubscriptionOverTheSnapshot)
{
    // Three different answers count as a missing route: a plain 404, a 500 whose message says the
    // route was not found, and a 503 for maintenance.
    const FakeAnswer failures[] = {
        refusal(404, "NOT_FOUND"),
        refusal(500, "UPSTREAM_ERROR", "Route not found"),
        refusal(503, "MAINTENANCE", "客户端接口正在更新"),
    };
    gateway(0).setData("/client/subscription",
                       R"({"email":"sub@b.c","upload":5,"download":6,"transferEnable":1000,"expiredAt":4000000000,)"
                       R"("resetDay":9,"deviceLimit":2})");
    for (const FakeAnswer& failure : failures) {
        SCOPED_TRACE(failure.body.toStdString());
        // Stored anew in each round, because the fetch replaces the snapshot with its own result.
        storeSnapshot(fullAccount());
        gateway(0).setOperationAnswer("/client/account", failure);
        const GatewayAccount a = fetch();
        EXPECT_EQ(a.email, u"sub@b.c"_s);
        EXPECT_EQ(a.transferEnable, 1000);
        // 4000000000 is above the largest signed 32-bit number, so an expiry narrowed on the way
        // would show here.
        EXPECT_EQ(a.expiredAt, 4'000'000'000);
        EXPECT_EQ(a.resetDay, 9);
        EXPECT_EQ(a.deviceLimit, 2);
        // The snapshot's plan, money and invitations stay.
        EXPECT_EQ(a.planName, u"月卡"_s);
        EXPECT_EQ(a.balance, 7.5);
        EXPECT_EQ(a.commissionRate, 0.25);
        EXPECT_EQ(a.inviteCodes, (QList<QString>{u"X"_s, u"Y"_s}));
        // What is stored is the merged account as returned, not the bare subscription answer.
        EXPECT_EQ(storedSnapshot(), a);
    }
}

TEST_F(AccountTest, AnAccountWithoutPlanIsCompletedFromTheSubscription)
{
    // The account answers but names no plan and no traffic, which makes the fetch ask the
    // subscription too.
    gateway(0).setData("/client/account", R"({"email":"acc@b.c","balance":12.5,"inviteCode":"Q"})");
    gateway(0).setData("/client/subscription",
                       R"({"upload":5,"download":6,"transferEnable":1000,"expiredAt":4000000000,"resetDay":9,)"
                       R"("deviceLimit":2})");
    const GatewayAccount a = fetch();
    // The subscription answer has no e-mail, and that gap must not erase the account's own.
    EXPECT_EQ(a.email, u"acc@b.c"_s);
    EXPECT_EQ(a.balance, 12.5);
    EXPECT_EQ(a.inviteCode, u"Q"_s);
    EXPECT_EQ(a.upload, 5);
    EXPECT_EQ(a.transferEnable, 1000);
    EXPECT_EQ(a.expiredAt, 4'000'000'000);
    EXPECT_EQ(a.resetDay, 9);
    EXPECT_EQ(a.deviceLimit, 2);
    EXPECT_EQ(storedSnapshot(), a);

    // The subscription unreachable as well: the stored plan under the
    // account's own values.
    storeSnapshot(fullAccount());
    // The connection is dropped for the subscription while the account route still answers, so the
    // fetch succeeds without it.
    gateway(0).setOperationAnswer("/client/subscription", FakeAnswer::closing());
    const GatewayAccount b = fetch();
    EXPECT_EQ(b.email, u"acc@b.c"_s);
    EXPECT_EQ(b.planName, u"月卡"_s);
    // The account answer carries no usage, so the total of 3 can only come from the stored
    // snapshot.
    EXPECT_EQ(b.transferEnable, 3);
}

TEST_F(AccountTest, OfflineTheRuntimeProfileThenTheSnapshotStandIn)
{
    gateway(0).setOperationAnswer("/client/account", FakeAnswer::closing());
    gateway(0).setOperationAnswer("/client/subscription", FakeAnswer::closing());
    const qint64 hour = 3'600'000;
    GatewayAccount snapshot = fullAccount();
    // A total of its own, unlike the 100 GB and 50 GB of the runtime profiles, shows which source
    // an answer came from.
    snapshot.transferEnable = 7;

    // With nothing to fall back on the network failure reaches the caller.
    EXPECT_ANY_THROW(fetch());

    storeSnapshot(snapshot);
    // Seven hours old is still usable, and a snapshot is stored as well, so the failure below is
    // not for want of a fallback.
    current = runtimeProfile(nowMs - 7 * hour, {1, 2, 100 * GB, 0});
    // A network failure is passed on: only a missing route falls back.
    EXPECT_ANY_THROW(fetch());

    // Both routes missing (a half-updated gateway, or something between
    // that answers 404): the usage of the runtime profile.
    gateway(0).setOperationAnswer("/client/account", refusal(404, "NOT_FOUND"));
    gateway(0).setOperationAnswer("/client/subscription", refusal(404, "NOT_FOUND"));
    GatewayAccount a = fetch();
    EXPECT_EQ(a.transferEnable, 100 * GB);
    EXPECT_EQ(a.download, 2);
    // The stored snapshot does have a plan name. Its absence shows that the runtime usage was not
    // laid over that snapshot.
    EXPECT_EQ(a.planName, std::nullopt);
    EXPECT_EQ(storedSnapshot(), a);

    // 9 h old: the stored snapshot with a plan, unchanged.
    storeSnapshot(snapshot);
    current = runtimeProfile(nowMs - 9 * hour, {1, 2, 100 * GB, 0});
    EXPECT_EQ(fetch(), snapshot);

    // The cached runtime profile when the current one is stale: it is made
    // current.
    madeCurrent.clear();
    // One hour old, while the current profile is still the one from 9 hours ago.
    const Profile cachedProfile = runtimeProfile(nowMs - hour, {3, 4, 50 * GB, 0});
    cached = cachedProfile;
    EXPECT_EQ(fetch().transferEnable, 50 * GB);
    EXPECT_EQ(madeCurrent, QList<qint64>{cachedProfile.id});

    // No plan anywhere: the first failure.
    cached.reset();
    // The stored snapshot alone would be enough to answer, so it has to go along with the cached
    // profile.
    prefs->remove(accountSnapshotKey);
    EXPECT_ANY_THROW(fetch());
}

TEST_F(AccountTest, AnExpiredSessionIsRefreshedOnceAndAsksAgain)
{
    gateway(0).setData("/client/auth/refresh", sessionAnswer("A-2", nowSeconds + 7200, "R-2"));
    FakeAnswer expired = refusal(401, "AUTH_EXPIRED");
    // The refusal is used up by one request, so the repeated one gets the ordinary account answer.
    expired.times = 1;
    gateway(0).setOperationAnswer("/client/account", expired);
    fetch();
    EXPECT_EQ(gateway(0).count("/client/auth/refresh"), 1);
    // Two requests: the refused one and its repeat, which carries the refreshed token A-2.
    EXPECT_EQ(gateway(0).count("/client/account"), 2);
    EXPECT_EQ(gateway(0).requests().last().header("Authorization"), QByteArray("Bearer A-2"));

    // A rejected refresh token: the fetch fails with the account's failure.
    gateway(0).clearLog();
    // This refusal has no limit on its uses, so a wrongly repeated request would be refused and
    // counted as well.
    gateway(0).setOperationAnswer("/client/account", refusal(401, "AUTH_EXPIRED", "expired"));
    gateway(0).setOperationAnswer("/client/auth/refresh", refusal(401, "INVALID_REFRESH_TOKEN"));
    // Caught by hand because the kind of failure matters: it must be the account's expired
    // session, not the refused refresh token that came after it.
    try {
        fetch();
        ADD_FAILURE() << "no failure";
    } catch (const GatewayException& e) {
        EXPECT_TRUE(isAuthExpired(std::make_exception_ptr(e)));
        EXPECT_FALSE(isRefreshTokenInvalid(std::make_exception_ptr(e)));
    }
    EXPECT_EQ(gateway(0).count("/client/auth/refresh"), 1);
    // Without a new token there is nothing to ask again with, so the count stays at one.
    EXPECT_EQ(gateway(0).count("/client/account"), 1);
}

TEST_F(AccountTest, TheSnapshotSurvivesARestartAndShowsAtOnce)
{
    // The plan name and balance here are what the second run must find again in the file.
    gateway(0).setData("/client/account", R"({"email":"acc@b.c","transferEnable":100,"planName":"季卡","balance":3})");
    storeSession(3600);
    startAndBoot();
    ASSERT_TRUE(waitUntil([this] { return state->accountState()->current().has_value(); }));

    // The next run: a new store over the same file, the account answering
    // late. The frame shows the stored account at once.
    state.reset();
    // Moved aside, not destroyed, and done after the state is gone. Replacing prefs directly would
    // destroy the store the client still uses.
    firstRunPrefs = std::move(prefs);
    prefs = PreferencesStore::open(home + u"/shared_preferences.json"_s);
    // Rebuilt in order of dependence: the sessions need the new store, the services need the
    // sessions, and makeState comes last.
    sessions = std::make_unique<TovraSessionStore>(prefs.get(), secrets, *client, [this] { return nowSeconds; });
    services = std::make_unique<TovraShellServices>(*client, *sessions, frame::runFrame());
    // The request stays open for good, so whatever the frame shows must have come from the file.
    gateway(0).setOperationAnswer("/client/account", FakeAnswer::never());
    makeState();
    startAndBoot();
    ASSERT_TRUE(state->accountState()->current());
    EXPECT_EQ(state->accountState()->current()->planName, u"季卡"_s);
    EXPECT_EQ(state->accountState()->current()->balance, 3);
    EXPECT_EQ(state->session()->shownEmail(), u"acc@b.c"_s);
    // The request is still running, but with an account already shown the frame does not report
    // loading.
    EXPECT_FALSE(state->accountState()->homeAccountLoading());
}

} // namespace
