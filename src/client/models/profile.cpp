/*
 * Builds new profiles and converts their dates to and from JSON text; readDate() and writeDate()
 * are the hooks that the lastUpdateDate field names.
 */
#include "models/profile.h"

#include "common/snowflake.h"

using namespace Qt::StringLiterals;

namespace tovra {

Profile Profile::normal(const QString& label, const QString& url)
{
    Profile p;
    p.id = Snowflake::buildId(std::nullopt);
    p.label = label;
    p.url = url;
    p.autoUpdateDuration = defaultAutoUpdateDuration;
    return p;
}

std::optional<QDateTime> Profile::readDate(const Json& j)
{
    QDateTime date = JsonCodec<QDateTime>::read(j);
    // An offset such as +02:00 is folded into UTC here because the writer would drop it:
    // 12:00+02:00 becomes 10:00 UTC.
    if (date.timeSpec() == Qt::OffsetFromUTC)
        date = date.toUTC();
    return date;
}

Json Profile::writeDate(const std::optional<QDateTime>& date)
{
    if (!date)
        return nullptr;
    QString text = date->toString(u"yyyy-MM-dd'T'HH:mm:ss.zzz"_s);
    if (date->timeSpec() == Qt::UTC)
        text += u'Z';
    return text.toStdString();
}

} // namespace tovra
