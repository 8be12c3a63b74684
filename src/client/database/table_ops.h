#pragma once
// Operations every table offers: a single upsert, and the replacement of a
// table's content inside a batch.
#include "database/query_database.h"

namespace tovra {

// Upserts one row; gives SQLite's last inserted row id of the connection,
// which an upsert that updated an existing row leaves as it was.
template <class Tbl, class Partial>
QCoro::Task<qint64> put(QueryDatabase& db, const Tbl& table, Partial row)
{
    return awaited(db.run<qint64>([t = &table, row = std::move(row)](SqlConnection& c) { return upsert(c, *t, row); }));
}

// Adds the upsert of each row and the delete of the rows matched by `where`:
// the upserts first, or with `preDelete` the delete first.
template <class Tbl, class Partial>
void setAll(Batch& batch, const Tbl& table, const QList<Partial>& rows, const SqlExpr& where, bool preDelete = false)
{
    if (preDelete)
        batch.deleteWhere(table, where);
    for (const auto& row : rows)
        batch.insertOnConflictUpdate(table, row);
    if (!preDelete)
        batch.deleteWhere(table, where);
}

// A select whose rows map one by one to T.
template <class T, class MapRow>
Selectable<QList<T>> selectList(QueryDatabase& db, const sql::Select& select, MapRow map)
{
    return Selectable<QList<T>>(&db, select.readTables(), [statement = select.statement(), map](SqlConnection& c) {
        QList<T> out;
        c.select(statement.sql, statement.params, [&](const SqlRow& row) { out.append(map(row)); });
        return out;
    });
}

} // namespace tovra
