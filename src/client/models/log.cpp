/*
 * Makes the client's own log lines and the local-time stamp of log records.
 */
#include "models/log.h"

#include "common/date_time_ext.h"

#include <QDateTime>

namespace tovra {

Log Log::app(const QString& payload) { return Log{LogLevel::info, payload, stampNow()}; }

QString Log::stampNow() { return showFull(QDateTime::currentDateTime()); }

} // namespace tovra
