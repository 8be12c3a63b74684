// The stored session: its six keys with the tokens sealed, what a damaged or
// older file reads as, the expiry rules, sign-out, and the one refresh that
// concurrent callers share, against the stand-in gateway.
#include "shell_gateway_fixture.h"

#include "platform/protected_storage/data_protection.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace tovra;
using namespace tovra::pages::account;
using namespace tovra::test;
using namespace Qt::StringLiterals;
using tovra::fake::FakeAnswer;

namespace {

// Adds a session builder to the gateway fixture. The cases save through the fixture's store, then
// look at the same preferences by key or at the file's raw bytes, so what is written and what is
// read back are checked apart.
class SessionStoreTest : public ShellGatewayFixture {
protected:
    // With just an access token given, the session fills all six keys once it is saved with an
    // e-mail. A case that wants a key gone must therefore pass nullopt or an empty text itself.
    GatewaySession session(const QString& access, std::optional<QString> refresh = u"R-1"_s,
                           std::optional<qint64> refreshExpiresAt = 1'800'000'000) const
    {
        return GatewaySession{access, 1'700'000'000, u"u-1"_s, refresh, refreshExpiresAt};
    }
};

TEST_F(SessionStoreTest, SavesSixKeysWithTheTokensSealedAndReadsThemBack)
{
    ASSERT_TRUE(sessions->saveSession(session(u"access-secret"_s, u"refresh-secret"_s), u"a@b.c"_s));
    // The raw bytes of the file are searched, because a read through the store would open the
    // tokens again and could not show how they were written.
    const QByteArray file = preferencesFile();
    EXPECT_FALSE(file.contains("access-secret"));
    EXPECT_FALSE(file.contains("refresh-secret"));
    // Base64 of sealed bytes.
    const QString stored = *prefs->getString(sessionAccessTokenKey);
    // Without the abort flag Qt skips characters outside the alphabet, and a plain token would
    // pass as Base64 too.
    EXPECT_TRUE(QByteArray::fromBase64Encoding(stored.toLatin1(), QByteArray::AbortOnBase64DecodingErrors));

    const StoredSession s = sessions->read();
    EXPECT_EQ(s.accessToken, u"access-secret"_s);
    EXPECT_EQ(s.expiresAt, 1'700'000'000);
    EXPECT_EQ(s.refreshToken, u"refresh-secret"_s);
    EXPECT_EQ(s.refreshExpiresAt, 1'800'000'000);
    EXPECT_EQ(s.userId, u"u-1"_s);
    EXPECT_EQ(s.email, u"a@b.c"_s);

    // Without a refresh expiry that key goes; without a refresh token both go.
    ASSERT_TRUE(sessions->saveSession(session(u"A2"_s, u"R2"_s, std::nullopt), u"a@b.c"_s));
    // The save before this one wrote the key, so a save has to remove what it does not carry, not
    // just leave it unwritten.
    EXPECT_FALSE(prefs->contains(sessionRefreshExpiresAtKey));
    EXPECT_EQ(sessions->read().refreshToken, u"R2"_s);
    // An empty refresh token counts as none. The builder still passes its default expiry of
    // 1'800'000'000 here, so the expiry is dropped because its token is missing, not because it
    // was absent.
    for (const std::optional<QString>& none : {std::optional<QString>(), std::optional<QString>(u""_s)}) {
        ASSERT_TRUE(sessions->saveSession(session(u"A3"_s, none), u"a@b.c"_s));
        EXPECT_FALSE(prefs->contains(sessionRefreshTokenKey));
        EXPECT_FALSE(prefs->contains(sessionRefreshExpiresAtKey));
    }
}

TEST_F(SessionStoreTest, AValueThatDoesNotOpenIsThePlainTokenAndIsSealedAtTheNextSave)
{
    // Written in the clear by an older version.
    prefs->setString(sessionAccessTokenKey, u"plain-access"_s);
    // This value passes the Base64 step and fails at the opening. The read must then return the
    // stored text itself, not the bytes decoded from it.
    prefs->setString(sessionRefreshTokenKey, u"cGxhaW4="_s); // valid Base64, not sealed
    EXPECT_EQ(sessions->read().accessToken, u"plain-access"_s);
    EXPECT_EQ(sessions->read().refreshToken, u"cGxhaW4="_s);

    const StoredSession before = sessions->read();
    // Saving what was just read is how a plain value becomes sealed; the read alone leaves the
    // file as it is.
    ASSERT_TRUE(sessions->saveSession(
        GatewaySession{*before.accessToken, 1'700'000'000, u"u"_s, before.refreshToken, std::nullopt}, u"e"_s));
    EXPECT_FALSE(preferencesFile().contains("plain-access"));
    EXPECT_EQ(sessions->read().accessToken, u"plain-access"_s);
    EXPECT_EQ(sessions->read().refreshToken, u"cGxhaW4="_s);
}

TEST_F(SessionStoreTest, DamagedStoredValuesReadAsAbsent)
{
    ASSERT_TRUE(sessions->saveSession(session(u"A"_s), u"a@b.c"_s));
    // The kind of a value counts, not just its amount: 1.7e9 equals a valid time but is stored as
    // a real number, so it reads as absent. A token holding a line break would split a header line
    // if it were sent in one.
    struct Case {
        const char* name;
        QString key;
        Json value;
    } cases[] = {
        {"token of another kind", sessionAccessTokenKey, Json(42)},
        {"token as a list", sessionRefreshTokenKey, Json::array({"a"})},
        {"expiry as a text", sessionExpiresAtKey, Json("1700000000")},
        {"expiry as a real number", sessionExpiresAtKey, Json(1.7e9)},
        {"refresh expiry as an object", sessionRefreshExpiresAtKey, Json::object()},
        {"huge token", sessionAccessTokenKey, Json(std::string(10 * 1024 * 1024, 'x'))},
        {"huge e-mail", sessionEmailKey, Json(std::string(1024 * 1024, 'e'))},
        {"token with a line break", sessionAccessTokenKey, Json("abc\r\nX-Injected: 1")},
        {"empty token", sessionRefreshTokenKey, Json("")},
        {"user id of another kind", sessionUserIdKey, Json(true)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from a full, valid session. This overwrites the value damaged by the
        // case before, so exactly one key is bad at a time.
        ASSERT_TRUE(sessions->saveSession(session(u"A"_s), u"a@b.c"_s));
        // The raw JSON goes in through apply, since the typed setters could not store a value of
        // the wrong kind.
        ASSERT_TRUE(prefs->apply({{{c.key, c.value}}, {}}));
        const StoredSession s = sessions->read();
        // Maps a key to the field it fills. Keys not named here fall through to the e-mail, so a
        // case for a new key needs its own branch.
        const auto isAbsent = [&](const QString& key) {
            if (key == sessionAccessTokenKey)
                return !s.accessToken;
            if (key == sessionRefreshTokenKey)
                return !s.refreshToken;
            if (key == sessionExpiresAtKey)
                return !s.expiresAt;
            if (key == sessionRefreshExpiresAtKey)
                return !s.refreshExpiresAt;
            if (key == sessionUserIdKey)
                return !s.userId;
            return !s.email;
        };
        EXPECT_TRUE(isAbsent(c.key));
        // The others still read.
        EXPECT_EQ(c.key == sessionAccessTokenKey ? std::nullopt : s.accessToken,
                  c.key == sessionAccessTokenKey ? std::nullopt : std::optional<QString>(u"A"_s));
    }
    // Text that is no Base64 at all is a plain token.
    ASSERT_TRUE(prefs->setString(sessionAccessTokenKey, u"%%not base64%%"_s));
    // The percent sign is outside the Base64 alphabet, so this takes the fallback one step earlier
    // than a value that decodes but does not open.
    EXPECT_EQ(sessions->read().accessToken, u"%%not base64%%"_s);
}

// Seals nothing: a token must then not be written at all.
class RefusingProtection final : public platform::DataProtection {
public:
    std::optional<QByteArray> protect(const QByteArray&) override { return std::nullopt; }
    std::optional<QByteArray> unprotect(const QByteArray&) const override { return std::nullopt; }
};

TEST_F(SessionStoreTest, ATokenThatCannotBeSealedIsNotWritten)
{
    ASSERT_TRUE(sessions->saveSession(session(u"old"_s), u"a@b.c"_s));
    RefusingProtection refusing;
    // Shares the preferences with the fixture's store and differs in the protection, so whatever
    // it wrote would show up in the reads through sessions below.
    TovraSessionStore store(prefs.get(), refusing, *client);
    // The save is all or nothing: the e-mail could be written without sealing, yet it must stay
    // the old one too, or the old token would end up beside a new address.
    EXPECT_FALSE(store.saveSession(session(u"new-secret"_s), u"x@y.z"_s));
    EXPECT_FALSE(preferencesFile().contains("new-secret"));
    EXPECT_EQ(sessions->read().accessToken, u"old"_s);
    EXPECT_EQ(sessions->read().email, u"a@b.c"_s);
}

TEST_F(SessionStoreTest, SignOutRemovesTheSessionAndTheSnapshotOnly)
{
    ASSERT_TRUE(sessions->saveSession(session(u"A"_s), u"a@b.c"_s));
    ASSERT_TRUE(prefs->setString(accountSnapshotKey, u"{}"_s));
    // A setting that belongs to the app and not to the account; sign-out must leave it alone.
    ASSERT_TRUE(prefs->setBool(u"tovra_tun_touched"_s, true));
    ASSERT_TRUE(sessions->clear());
    for (const QString& key : {sessionAccessTokenKey, sessionExpiresAtKey, sessionRefreshTokenKey,
                               sessionRefreshExpiresAtKey, sessionUserIdKey, sessionEmailKey, accountSnapshotKey})
        EXPECT_FALSE(prefs->contains(key)) << key.toStdString();
    EXPECT_TRUE(prefs->contains(u"tovra_tun_touched"_s));

    // Without a preferences store nothing is kept and nothing reads.
    TovraSessionStore none(nullptr, secrets, *client);
    EXPECT_FALSE(none.saveSession(session(u"A"_s), u"a@b.c"_s));
    EXPECT_FALSE(none.read().accessToken);
}

TEST(SessionExpiryTest, NormalisationAndExpiry)
{
    // The current time is passed in, so the results do not depend on the clock.
    const qint64 now = 1'750'000'000;
    // Positive values below 1'000'000'000 are lifetimes added to now: 3600 gives 1'750'003'600.
    // From there on they are points in time, and those in milliseconds are divided by 1000,
    // dropping the rest. Zero and negative values give now plus 2'592'000 seconds, which is 30
    // days.
    const struct {
        qint64 stored;
        qint64 expected;
    } cases[] = {
        {1'700'000'000'000, 1'700'000'000},
        {1'700'000'000'999, 1'700'000'000},
        {std::numeric_limits<qint64>::max(), std::numeric_limits<qint64>::max() / 1000},
        {3600, now + 3600},
        {999'999'999, now + 999'999'999},
        {1'000'000'000, 1'000'000'000},
        {0, now + 2'592'000},
        {-5, now + 2'592'000},
        {std::numeric_limits<qint64>::min(), now + 2'592'000},
        {1'760'000'000, 1'760'000'000},
    };
    for (const auto& c : cases)
        EXPECT_EQ(normalizeStoredSessionExpiresAt(c.stored, now), c.expected) << c.stored;

    // A session still counts for 300 seconds after its expiry, with the limit itself excluded:
    // 1'749'999'701 is not expired at 1'750'000'000, while 1'749'999'700 is.
    EXPECT_FALSE(isStoredSessionExpired(now - 200, now));
    EXPECT_FALSE(isStoredSessionExpired(now - 299, now));
    EXPECT_TRUE(isStoredSessionExpired(now - 300, now));
    EXPECT_FALSE(isStoredSessionExpired(std::numeric_limits<qint64>::max() / 1000, now));
}

TEST_F(SessionStoreTest, ConcurrentCallersShareOneRefresh)
{
    // The delay holds the first refresh open while the other callers arrive; with an immediate
    // answer they might start their own.
    gateway(0).setOperationAnswer(
        "/client/auth/refresh",
        FakeAnswer::with(200, "{\"ok\":true,\"data\":" + sessionAnswer("A-new", 2'000'000'000) + "}").after(200));
    QSignalSpy refreshed(sessions.get(), &TovraSessionStore::sessionRefreshed);
    auto first = sessions->refreshSessionFromToken(u"R-1"_s, u"a@b.c"_s);
    auto second = sessions->refreshSessionFromToken(u"R-1"_s, QString());
    // Another token and e-mail still join the running refresh. R-other is not sent, and this
    // caller gets the session obtained with R-1.
    auto third = sessions->refreshSessionFromToken(u"R-other"_s, u"x@y.z"_s);
    EXPECT_TRUE(sessions->refreshRunning());
    const auto a = runTask(std::move(first));
    const auto b = runTask(std::move(second));
    const auto c = runTask(std::move(third));
    ASSERT_TRUE(a);
    EXPECT_EQ(a->accessToken, u"A-new"_s);
    EXPECT_EQ(a, b);
    EXPECT_EQ(a, c);
    EXPECT_EQ(gateway(0).count("/client/auth/refresh"), 1);
    // The signal belongs to the refresh, not to its callers: three of them waited and it fired
    // once.
    EXPECT_EQ(refreshed.size(), 1);
    EXPECT_FALSE(sessions->refreshRunning());
    // Saved under the first caller's e-mail; no refresh token in the answer
    // leaves none stored.
    EXPECT_EQ(sessions->read().accessToken, u"A-new"_s);
    EXPECT_EQ(sessions->read().email, u"a@b.c"_s);
    EXPECT_FALSE(prefs->contains(sessionRefreshTokenKey));

    // A caller after the end starts a new one; no e-mail stores the user id.
    gateway(0).setData("/client/auth/refresh", sessionAnswer("A-3", 2'000'000'000, "R-3", "u-9"));
    const auto again = runTask(sessions->refreshSessionFromToken(u"R-2"_s, QString()));
    ASSERT_TRUE(again);
    EXPECT_EQ(gateway(0).count("/client/auth/refresh"), 2);
    EXPECT_EQ(sessions->read().email, u"u-9"_s);
    EXPECT_EQ(sessions->read().refreshToken, u"R-3"_s);

    // No token: none, and nothing asked.
    EXPECT_EQ(runTask(sessions->refreshSessionFromToken(QString(), u"a@b.c"_s)), std::nullopt);
    EXPECT_EQ(gateway(0).count("/client/auth/refresh"), 2);
}

TEST_F(SessionStoreTest, ARejectedTokenGivesNoneAndOtherFailuresReachEveryCaller)
{
    // A stored session from before, so that the end of the case can tell a failed refresh from one
    // that removed or replaced something.
    ASSERT_TRUE(sessions->saveSession(session(u"kept"_s), u"a@b.c"_s));
    // The gateway's refusal of the token is an expected outcome and arrives as an empty result,
    // not as an exception. Both waiting callers get it from one request.
    gateway(0).setOperationAnswer(
        "/client/auth/refresh",
        FakeAnswer::with(401, R"({"ok":false,"error":{"code":"INVALID_REFRESH_TOKEN","message":"no"}})").after(100));
    auto one = sessions->refreshSessionFromToken(u"R"_s, u"a@b.c"_s);
    auto two = sessions->refreshSessionFromToken(u"R"_s, u"a@b.c"_s);
    EXPECT_EQ(runTask(std::move(one)), std::nullopt);
    EXPECT_EQ(runTask(std::move(two)), std::nullopt);
    EXPECT_EQ(gateway(0).count("/client/auth/refresh"), 1);

    // A server error says nothing about the token, so it must not look like a refusal; it is
    // thrown to both callers.
    gateway(0).setOperationAnswer("/client/auth/refresh",
                                  FakeAnswer::with(500, R"({"ok":false,"error":{"message":"boom"}})").after(100));
    auto three = sessions->refreshSessionFromToken(u"R"_s, u"a@b.c"_s);
    auto four = sessions->refreshSessionFromToken(u"R"_s, u"a@b.c"_s);
    EXPECT_THROW(runTask(std::move(three)), std::exception);
    EXPECT_THROW(runTask(std::move(four)), std::exception);
    // The running mark has to go on failure as well, or later callers would join a refresh that
    // has already ended.
    EXPECT_FALSE(sessions->refreshRunning());
    // Nothing was removed or replaced.
    EXPECT_EQ(sessions->read().accessToken, u"kept"_s);
}

TEST_F(SessionStoreTest, ASignOutDuringARefreshDropsTheRefreshedSession)
{
    gateway(0).setOperationAnswer(
        "/client/auth/refresh",
        FakeAnswer::with(200, "{\"ok\":true,\"data\":" + sessionAnswer("A-late", 2'000'000'000, "R-late") + "}")
            .after(200));
    ASSERT_TRUE(sessions->saveSession(session(u"A"_s), u"a@b.c"_s));
    QSignalSpy refreshed(sessions.get(), &TovraSessionStore::sessionRefreshed);
    // The order matters: the refresh is under way before the sign-out, and its successful answer
    // arrives after it. Storing that answer would sign the user in again.
    auto refreshing = sessions->refreshSessionFromToken(u"R-1"_s, u"a@b.c"_s);
    ASSERT_TRUE(sessions->clear());
    EXPECT_EQ(runTask(std::move(refreshing)), std::nullopt);
    // Listeners must not hear of a session that was dropped.
    EXPECT_EQ(refreshed.size(), 0);
    EXPECT_FALSE(prefs->contains(sessionAccessTokenKey));
    EXPECT_FALSE(prefs->contains(sessionRefreshTokenKey));
}

} // namespace
