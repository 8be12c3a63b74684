/*
 * Builds the text key of a link from the parts that are set; with neither profile nor scene it is
 * the bare rule id, such as "7".
 */
#include "models/profile_rule_link.h"

#include <QStringList>

namespace tovra {

QString ProfileRuleLink::key() const
{
    QStringList parts;
    if (profileId)
        parts.append(QString::number(*profileId));
    parts.append(QString::number(ruleId));
    if (scene)
        parts.append(enumQText(*scene));
    return parts.join(u'_');
}

} // namespace tovra
