/*
 * Reads one profile's proxy groups as an ordered, watchable query and queues the replacement of
 * the whole table, with list position turned into sortable keys.
 */
#include "database/proxy_groups_dao.h"

#include "common/indexing.h"
#include "database/row_mapping.h"
#include "database/table_ops.h"

namespace tovra {

using namespace Qt::StringLiterals;

Selectable<QList<ProxyGroup>> ProxyGroupsDao::query(qint64 profileId) const
{
    const auto& t = db_.proxyGroups;
    sql::Select select(t);
    using Col = ProxyGroupsTable::Columns;
    // SQLite sorts NULL first in ascending order, so Last must be asked for.
    select.where(sql::equals(t.col(Col::profileId), profileId)).orderBy(t.col(Col::order), false, sql::Nulls::Last);
    return selectList<ProxyGroup>(db_, select, [t = &t](const SqlRow& row) { return toProxyGroup(t->map(row)); });
}

void ProxyGroupsDao::setAllWithBatch(Batch& batch, const QList<ProxyGroup>& groups) const
{
    const QStringList keys = indexing().generateNKeysBetween(int(groups.size()));
    QList<ProxyGroupsCompanion> rows;
    for (qsizetype i = 0; i < groups.size(); ++i)
        rows.append(toCompanion(groups[i], keys[i]));
    // always() matches the rows of every profile, not just one.
    tovra::setAll(batch, db_.proxyGroups, rows, sql::always(), true);
}

} // namespace tovra
