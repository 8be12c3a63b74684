/*
 * Keeps the signed-in session in the preferences with its tokens sealed, and lets all callers
 * share one running refresh. Reading turns missing, oversized or unusable values into none; saving
 * seals first and then hands the changes over in one apply. The first caller of a refresh creates
 * the shared PendingRefresh and starts runRefresh as a detached task; later callers wait on the
 * same object and read its result after the finished signal. clear raises a counter that
 * runRefresh compares around the gateway call, so a sign-out in between discards the new session.
 */
#include "pages/tovra/account/tovra_session_store.h"

#include "pages/tovra/brand/gateway_error_texts.h"

#include "actions/detached_task.h"
#include "common/preferences_store.h"
#include "gateway/gateway_client.h"
#include "platform/protected_storage/data_protection.h"

#include <QDateTime>
#include <QPointer>
#include <QtDebug>

#include <qcoro/qcorosignal.h>

namespace tovra::pages::account {

namespace detail {
// The running refresh: its end, for every caller waiting on it.
class PendingRefresh : public QObject {
    Q_OBJECT
public:
    // Set before finished is emitted. A caller that finds it true must not await the signal, which
    // comes only once.
    bool done = false;
    std::optional<GatewaySession> session;
    std::exception_ptr error;

    void finish()
    {
        done = true;
        Q_EMIT finished();
    }

Q_SIGNALS:
    void finished();
};
} // namespace detail

namespace {
// This bound and the next name the same moment, as 10^12 ms and as 10^9 s. A present-day time in
// seconds lies between them, which tells it from milliseconds above and from a lifetime below.
constexpr qint64 millisecondsFrom = 1'000'000'000'000;
constexpr qint64 lifetimeBelow = 1'000'000'000;
constexpr qint64 defaultLifetime = 2'592'000;
constexpr qint64 expiryGrace = 300;
// Far above any token or address; a larger value is damage.
constexpr qsizetype maxStoredText = 64 * 1024;

bool usableToken(const QString& token)
{
    if (token.isEmpty())
        return false;
    // It becomes a request header.
    for (QChar c : token)
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            return false;
    return true;
}
} // namespace

// With now = 1'700'000'000, a stored 1'700'003'600'000 and a stored 3600 both give 1'700'003'600,
// 0 gives 1'702'592'000, and 1'700'003'600 stays as it is. A result of this kind passes through
// unchanged the next time, so it can be written back.
qint64 normalizeStoredSessionExpiresAt(qint64 value, qint64 now)
{
    if (value >= millisecondsFrom)
        return value / 1000;
    if (value > 0 && value < lifetimeBelow)
        return now + value;
    if (value <= 0)
        return now + defaultLifetime;
    return value;
}

// For an expiry of 1'700'000'000 the session is still used at 1'700'000'299 and counts as expired
// from 1'700'000'300 on.
bool isStoredSessionExpired(qint64 expiresAt, qint64 now)
{
    // Normalised expiries stay far below the limits of the sum.
    return now >= expiresAt + expiryGrace;
}

qint64 TovraSessionStore::systemNow() { return QDateTime::currentSecsSinceEpoch(); }

TovraSessionStore::TovraSessionStore(PreferencesStore* preferences, platform::DataProtection& protection,
                                     GatewayClient& gateway, Clock clock, QObject* parent)
    : QObject(parent), preferences_(preferences), protection_(protection), gateway_(gateway), clock_(std::move(clock))
{}

TovraSessionStore::~TovraSessionStore() = default;

std::optional<QString> TovraSessionStore::readText(const QString& key) const
{
    if (!preferences_)
        return std::nullopt;
    try {
        auto value = preferences_->getString(key);
        if (value && value->size() > maxStoredText)
            return std::nullopt;
        return value;
    } catch (const PreferencesError&) {
        return std::nullopt;
    }
}

std::optional<qint64> TovraSessionStore::readInt(const QString& key) const
{
    if (!preferences_)
        return std::nullopt;
    try {
        return preferences_->getInt(key);
    } catch (const PreferencesError&) {
        return std::nullopt;
    }
}

std::optional<QString> TovraSessionStore::readToken(const QString& key) const
{
    auto stored = readText(key);
    if (!stored)
        return std::nullopt;
    QString token = *stored;
    // Strict decoding tells sealed text from most plain tokens: a character outside Base64 aborts
    // it and the stored text stays the token. A plain token that happens to be valid Base64 gets
    // as far as unprotect, and when that gives nothing the stored text is kept too.
    const auto decoded = QByteArray::fromBase64Encoding(stored->toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (decoded && !decoded.decoded.isEmpty()) {
        if (auto plain = protection_.unprotect(decoded.decoded))
            token = QString::fromUtf8(*plain);
    }
    if (!usableToken(token))
        return std::nullopt;
    return token;
}

StoredSession TovraSessionStore::read() const
{
    StoredSession s;
    s.accessToken = readToken(sessionAccessTokenKey);
    s.expiresAt = readInt(sessionExpiresAtKey);
    s.refreshToken = readToken(sessionRefreshTokenKey);
    s.refreshExpiresAt = readInt(sessionRefreshExpiresAtKey);
    s.userId = readText(sessionUserIdKey);
    s.email = readText(sessionEmailKey);
    return s;
}

bool TovraSessionStore::writeExpiresAt(qint64 expiresAt)
{
    return preferences_ && preferences_->setInt(sessionExpiresAtKey, expiresAt);
}

std::optional<QString> TovraSessionStore::sealed(const QString& token)
{
    auto bytes = protection_.protect(token.toUtf8());
    if (!bytes)
        return std::nullopt;
    return QString::fromLatin1(bytes->toBase64());
}

// Changes are only collected while the tokens are sealed, so a failure at either token returns
// before apply and leaves the earlier stored session as it was.
bool TovraSessionStore::saveSession(const GatewaySession& session, const QString& email)
{
    if (!preferences_)
        return false;
    PreferencesChanges changes;
    const auto access = sealed(session.accessToken);
    if (!access) {
        qWarning() << "session: the token cannot be sealed; the session is not kept";
        return false;
    }
    changes.set.append({sessionAccessTokenKey, Json(access->toStdString())});
    changes.set.append({sessionExpiresAtKey, Json(session.expiresAt)});
    if (session.refreshToken && !session.refreshToken->isEmpty()) {
        const auto refresh = sealed(*session.refreshToken);
        if (!refresh) {
            qWarning() << "session: the token cannot be sealed; the session is not kept";
            return false;
        }
        changes.set.append({sessionRefreshTokenKey, Json(refresh->toStdString())});
        if (session.refreshExpiresAt)
            changes.set.append({sessionRefreshExpiresAtKey, Json(*session.refreshExpiresAt)});
        else
            changes.remove.append(sessionRefreshExpiresAtKey);
    } else {
        changes.remove.append(sessionRefreshTokenKey);
        changes.remove.append(sessionRefreshExpiresAtKey);
    }
    changes.set.append({sessionUserIdKey, Json(session.userId.toStdString())});
    changes.set.append({sessionEmailKey, Json(email.toStdString())});
    return preferences_->apply(changes);
}

bool TovraSessionStore::clear()
{
    // Counted before the store is checked, so a sign-out overtakes a running refresh even when
    // nothing is kept on disk.
    ++clears_;
    if (!preferences_)
        return false;
    PreferencesChanges changes;
    changes.remove = {sessionAccessTokenKey, sessionExpiresAtKey, sessionRefreshTokenKey, sessionRefreshExpiresAtKey,
                      sessionUserIdKey,      sessionEmailKey,     accountSnapshotKey};
    return preferences_->apply(changes);
}

QCoro::Task<std::optional<GatewaySession>> TovraSessionStore::refreshSessionFromToken(QString refreshToken,
                                                                                      QString email)
{
    if (refreshToken.isEmpty())
        co_return std::nullopt;
    std::shared_ptr<detail::PendingRefresh> pending = pending_;
    if (!pending) {
        pending = std::make_shared<detail::PendingRefresh>();
        // Set before the task starts: a refresh that ends without suspending clears pending_
        // itself, and assigning it afterwards would leave a finished refresh for later callers to
        // join.
        pending_ = pending;
        // Its own task: a caller that goes away does not end it for the others.
        runDetached(runRefresh(pending, refreshToken, email), u"session refresh"_s);
    }
    if (!pending->done) {
        auto finished = qCoro(pending.get(), &detail::PendingRefresh::finished);
        co_await finished;
    }
    // From here on only the local pending is used, not the store, which may have been destroyed
    // during the wait.
    if (pending->error)
        std::rethrow_exception(pending->error);
    // A copy: the task would move a member handed to co_return, and the
    // other callers still read it.
    std::optional<GatewaySession> result = pending->session;
    co_return result;
}

QCoro::Task<void> TovraSessionStore::runRefresh(std::shared_ptr<detail::PendingRefresh> pending, QString refreshToken,
                                                QString email)
{
    QPointer self{this};
    const quint64 clearsBefore = clears_;
    try {
        auto refreshing = gateway_.refreshSession(refreshToken);
        GatewaySession session = co_await refreshing;
        // The order matters, as clears_ can be read only while the store exists. When either test
        // fails, pending->session stays empty.
        if (self && clears_ == clearsBefore) {
            if (!saveSession(session, email.isEmpty() ? session.userId : email))
                qWarning() << "session: the refreshed session could not be kept";
            Q_EMIT sessionRefreshed(session);
            pending->session = std::move(session);
        }
        // Signed out meanwhile: the new session would bring the user back
        // at the next start, so it is dropped and the callers get none.
    } catch (...) {
        // A refused refresh token is an ordinary result, no session; anything else thrown in the
        // block is kept for the waiting callers.
        if (!brand::isRefreshTokenInvalid(std::current_exception()))
            pending->error = std::current_exception();
    }
    // Reset before finish(), so a resumed caller that asks again starts a new refresh instead of
    // joining this one. finish() is called even without the store, because the waiters hold
    // pending and need its signal.
    if (self && pending_ == pending)
        pending_.reset();
    pending->finish();
}

} // namespace tovra::pages::account

#include "tovra_session_store.moc"
