#pragma once
// The dates and preference keys of the shell's start-up data, and which
// notice is the newest. Two families of preferences hold a local date each:
//
//   tovra_checkin_done_<account key>      the day of the account's last check-in
//   tovra_announcement_suppress_<id>      the day the user hid that notice
//
// Neither is removed at sign-out; an old date simply stops matching.
#include "gateway/gateway_records.h"

#include <QDate>
#include <QList>
#include <QString>

#include <optional>

namespace tovra {
class PreferencesStore;
} // namespace tovra

namespace tovra::pages::account {

// A stored text, none when absent, of another kind, or without preferences.
std::optional<QString> storedText(PreferencesStore* prefs, const QString& key);

// The local date as year-MM-dd: "2026-03-05". The year is written as it is.
QString todayKey(const QDate& date);

// The account a check-in date belongs to: the e-mail trimmed and lower-cased
// when it is not blank, else the session's user id.
QString checkInAccountKey(const GatewaySession& session, const std::optional<QString>& email);
QString checkInDoneKey(const GatewaySession& session, const std::optional<QString>& email);

QString announcementSuppressKey(const QString& noticeId);

// The notice with the greatest createdAt (none counts as 0; the earlier in
// the list wins a tie); an empty notice, which is not available, for none.
GatewayNotice latestNotice(const QList<GatewayNotice>& notices);

} // namespace tovra::pages::account
