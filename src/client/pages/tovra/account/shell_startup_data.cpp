/*
 * Builds the preference keys and date text that the start-up steps use, reads stored text without
 * letting a preferences error out, and picks the newest notice. The functions keep no state: the
 * same date, session or list gives the same result, which is what lets a key written on one run be
 * found on the next.
 */
#include "pages/tovra/account/shell_startup_data.h"

#include "common/preferences_store.h"

namespace tovra::pages::account {

using namespace Qt::StringLiterals;

std::optional<QString> storedText(PreferencesStore* prefs, const QString& key)
{
    if (!prefs)
        return std::nullopt;
    try {
        return prefs->getString(key);
    } catch (const PreferencesError&) {
        return std::nullopt;
    }
}

QString todayKey(const QDate& date)
{
    return u"%1-%2-%3"_s.arg(date.year()).arg(date.month(), 2, 10, QChar(u'0')).arg(date.day(), 2, 10, QChar(u'0'));
}

QString checkInAccountKey(const GatewaySession& session, const std::optional<QString>& email)
{
    const QString trimmed = email ? email->trimmed() : QString();
    // Text of spaces alone trims to empty and falls back to the user id. Lower-casing gives one
    // account one key however its e-mail was typed.
    return trimmed.isEmpty() ? session.userId : trimmed.toLower();
}

QString checkInDoneKey(const GatewaySession& session, const std::optional<QString>& email)
{
    return u"tovra_checkin_done_"_s + checkInAccountKey(session, email);
}

QString announcementSuppressKey(const QString& noticeId) { return u"tovra_announcement_suppress_"_s + noticeId; }

GatewayNotice latestNotice(const QList<GatewayNotice>& notices)
{
    if (notices.isEmpty()) {
        GatewayNotice none;
        none.title.clear();
        return none;
    }
    qsizetype best = 0;
    // The strict comparison keeps the earlier of equals: for times 5, 9, 9 the result is index 1.
    for (qsizetype i = 1; i < notices.size(); ++i)
        if (notices[i].createdAt.value_or(0) > notices[best].createdAt.value_or(0))
            best = i;
    return notices[best];
}

} // namespace tovra::pages::account
