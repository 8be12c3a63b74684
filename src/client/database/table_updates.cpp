/*
 * Widens a list of table changes through a worklist until the rules add nothing new, and reduces
 * such a list to its distinct table names.
 */
#include "database/table_updates.h"

namespace tovra {

QList<TableUpdate> propagateUpdates(const QList<TableUpdate>& updates, const QList<UpdateRule>& rules)
{
    QList<TableUpdate> result;
    QList<TableUpdate> pending = updates;
    while (!pending.isEmpty()) {
        TableUpdate next = pending.takeFirst();
        // Skipping changes already in the result ends the loop even when rules lead back to each
        // other.
        if (result.contains(next))
            continue;
        result.append(next);
        for (const auto& rule : rules) {
            if (rule.table != next.table || (next.kind && *next.kind != rule.kind))
                continue;
            for (const auto& c : rule.consequences)
                if (!result.contains(c))
                    pending.append(c);
        }
    }
    return result;
}

QSet<QString> updatedTableNames(const QList<TableUpdate>& updates)
{
    QSet<QString> names;
    for (const auto& u : updates)
        names.insert(u.table);
    return names;
}

} // namespace tovra
