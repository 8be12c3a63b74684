#include "common/date_time_ext.h"

namespace tovra {

QString showFull(const QDateTime& dateTime)
{
    return dateTime.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

bool isBeforeNow(const QDateTime& dateTime)
{
    return dateTime < QDateTime::currentDateTimeUtc();
}

} // namespace tovra
