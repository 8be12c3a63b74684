/*
 * Turns the header into counters in two passes: it collects the pairs in a hash, then picks out
 * the four known names.
 */
#include "models/subscription_info.h"

#include <QHash>

namespace tovra {

SubscriptionInfo SubscriptionInfo::formHString(const std::optional<QString>& header)
{
    SubscriptionInfo info;
    if (!header)
        return info;
    QHash<QString, std::optional<qint64>> values;
    for (const QString& piece : header->split(u';')) {
        const QString trimmed = piece.trimmed();
        const qsizetype eq = trimmed.indexOf(u'=');
        if (eq < 0) {
            values.insert(trimmed, std::nullopt);
            continue;
        }
        const QString key = trimmed.left(eq);
        const qsizetype nextEq = trimmed.indexOf(u'=', eq + 1);
        // A second '=' ends the value, so "total=3=x" gives 3; length -1 takes the rest.
        const QString value = trimmed.mid(eq + 1, nextEq < 0 ? -1 : nextEq - eq - 1).trimmed();
        bool ok = false;
        const qint64 number = value.toLongLong(&ok, 10);
        // A failed number still replaces an earlier one: "upload=1; upload=x" ends as 0.
        values.insert(key, ok ? std::optional(number) : std::nullopt);
    }
    auto take = [&](const char16_t* key) { return values.value(QString::fromUtf16(key)).value_or(0); };
    info.upload = take(u"upload");
    info.download = take(u"download");
    info.total = take(u"total");
    info.expire = take(u"expire");
    return info;
}

} // namespace tovra
