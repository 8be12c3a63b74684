#include "models/log.h"

#include <QDateTime>

namespace tovra {

Log Log::app(const QString& payload)
{
    return Log{LogLevel::info, payload, stampNow()};
}

QString Log::stampNow()
{
    return QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

} // namespace tovra
