/*
 * Reads one script by id and puts a full replacement of the stored scripts on the caller's batch.
 */
#include "database/scripts_dao.h"

#include "database/row_mapping.h"
#include "database/table_ops.h"

namespace tovra {

using namespace Qt::StringLiterals;

Selectable<std::optional<Script>> ScriptsDao::get(qint64 id) const
{
    // The lambda below keeps this pointer into the Database, which must therefore outlive the
    // Selectable.
    const auto* t = &db_.scripts;
    sql::Select select(*t);
    select.where(sql::equals(t->col(ScriptsTable::Columns::id), id));
    return Selectable<std::optional<Script>>(
        &db_, select.readTables(), [t, statement = select.statement()](SqlConnection& c) {
            std::optional<Script> out;
            c.select(statement.sql, statement.params, [&](const SqlRow& row) { out = toScript(t->map(row)); });
            return out;
        });
}

void ScriptsDao::setAllWithBatch(Batch& batch, const QList<Script>& scripts) const
{
    QList<ScriptsCompanion> rows;
    QList<SqlValue> ids;
    for (const auto& s : scripts) {
        rows.append(toCompanion(s));
        ids.append(s.id);
    }
    // The condition matches stored scripts absent from the new list, so ids must name every entry
    // of rows.
    tovra::setAll(batch, db_.scripts, rows, sql::isNotIn(db_.scripts.col(ScriptsTable::Columns::id), ids));
}

} // namespace tovra
