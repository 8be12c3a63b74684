#pragma once
#include <QDateTime>
#include <QString>

namespace tovra {

// "YYYY-MM-DD HH:MM:SS" in the date-time's own time zone (log time stamps).
QString showFull(const QDateTime& dateTime);

bool isBeforeNow(const QDateTime& dateTime);

} // namespace tovra
