#pragma once
// The signed-in session kept across runs, and the one refresh of an expired
// session that every caller shares.
//
//   tovra_session_access_token        text: the token sealed for this user, in Base64
//   tovra_session_expires_at          integer: epoch seconds
//   tovra_session_refresh_token       text: sealed like the access token; only with a refresh token
//   tovra_session_refresh_expires_at  integer: only with a refresh token and an expiry
//   tovra_session_user_id             text
//   tovra_session_email               text
//
// A stored token that does not open (written in the clear by an older
// version, or sealed elsewhere) is taken as the token itself and is sealed at
// the next save. A token is never written in the clear: when it cannot be
// sealed, the save writes nothing. Values of another kind, texts over 64 KiB
// and tokens holding control characters read as absent, so a damaged file
// leads to a refresh or to the sign-in view and never into a request.
#include "gateway/gateway_records.h"

#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <exception>
#include <functional>
#include <memory>
#include <optional>

namespace tovra {
class GatewayClient;
class PreferencesStore;
namespace platform {
class DataProtection;
} // namespace platform
} // namespace tovra

namespace tovra::pages::account {

using namespace Qt::StringLiterals;

inline const QString sessionAccessTokenKey = u"tovra_session_access_token"_s;
inline const QString sessionExpiresAtKey = u"tovra_session_expires_at"_s;
inline const QString sessionRefreshTokenKey = u"tovra_session_refresh_token"_s;
inline const QString sessionRefreshExpiresAtKey = u"tovra_session_refresh_expires_at"_s;
inline const QString sessionUserIdKey = u"tovra_session_user_id"_s;
inline const QString sessionEmailKey = u"tovra_session_email"_s;
// The account snapshot goes with the session at sign-out.
inline const QString accountSnapshotKey = u"tovra_account_snapshot_v1"_s;

// The six values as read; each none when absent or unusable.
struct StoredSession {
    std::optional<QString> accessToken;
    std::optional<qint64> expiresAt;
    std::optional<QString> refreshToken;
    std::optional<qint64> refreshExpiresAt;
    std::optional<QString> userId;
    std::optional<QString> email;
};

// A stored expiry in epoch seconds: milliseconds (10^12 and above) divided by
// 1000, a lifetime (below 10^9) added to now, zero or less now + 30 days.
qint64 normalizeStoredSessionExpiresAt(qint64 value, qint64 now);
// Used until 300 s after its expiry.
bool isStoredSessionExpired(qint64 expiresAt, qint64 now);

namespace detail {
class PendingRefresh;
}

class TovraSessionStore : public QObject {
    Q_OBJECT
public:
    // Epoch seconds.
    using Clock = std::function<qint64()>;
    static qint64 systemNow();

    // `preferences` may be null (the store did not open): nothing is kept
    // then. `protection` and `gateway` must outlive the store.
    TovraSessionStore(PreferencesStore* preferences, platform::DataProtection& protection, GatewayClient& gateway,
                      Clock clock = &TovraSessionStore::systemNow, QObject* parent = nullptr);
    ~TovraSessionStore() override;

    qint64 now() const { return clock_(); }
    // The store under the session (and the account snapshot); null when it
    // did not open.
    PreferencesStore* preferences() const { return preferences_; }

    StoredSession read() const;
    // Rewrites the stored expiry (the restore's normalisation).
    bool writeExpiresAt(qint64 expiresAt);
    // The six keys in one write: the refresh keys removed when the session
    // has no (or an empty) refresh token, the refresh expiry removed when it
    // has none. False, and nothing written, when a token cannot be sealed or
    // the file cannot be written.
    bool saveSession(const GatewaySession& session, const QString& email);
    // Sign-out: the six keys and the account snapshot, in one write.
    bool clear();

    // One refresh with the refresh token, shared by every caller that asks
    // while it runs: the new session, saved under `email` (else its user id)
    // and announced by sessionRefreshed before any caller resumes. None for an
    // empty token, one the gateway rejected, and a refresh that a sign-out
    // (clear) overtook; any other failure reaches every waiting caller. The wait is bounded by the gateway client's own time
    // limits.
    QCoro::Task<std::optional<GatewaySession>> refreshSessionFromToken(QString refreshToken, QString email);
    bool refreshRunning() const { return pending_ != nullptr; }

Q_SIGNALS:
    void sessionRefreshed(const tovra::GatewaySession& session);

private:
    QCoro::Task<void> runRefresh(std::shared_ptr<detail::PendingRefresh> pending, QString refreshToken, QString email);
    std::optional<QString> readToken(const QString& key) const;
    std::optional<QString> readText(const QString& key) const;
    std::optional<qint64> readInt(const QString& key) const;
    std::optional<QString> sealed(const QString& token);

    PreferencesStore* preferences_;
    platform::DataProtection& protection_;
    GatewayClient& gateway_;
    Clock clock_;
    std::shared_ptr<detail::PendingRefresh> pending_;
    // Sign-outs so far: a refresh that ends after one is not kept.
    quint64 clears_ = 0;
};

} // namespace tovra::pages::account
