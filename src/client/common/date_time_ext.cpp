/*
 * Formats date-times to whole seconds and compares them with now as instants, whatever their
 * zones.
 */
#include "common/date_time_ext.h"

using namespace Qt::StringLiterals;

namespace tovra {

QString showFull(const QDateTime& dateTime) { return dateTime.toString(u"yyyy-MM-dd HH:mm:ss"_s); }

bool isBeforeNow(const QDateTime& dateTime) { return dateTime < QDateTime::currentDateTimeUtc(); }

} // namespace tovra
