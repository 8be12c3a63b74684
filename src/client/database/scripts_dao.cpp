#include "database/scripts_dao.h"

#include "database/table_ops.h"

namespace tovra {

using namespace Qt::StringLiterals;

Selectable<std::optional<Script>> ScriptsDao::get(qint64 id) const
{
    const auto* t = &db_.scripts;
    sql::Select select(*t);
    select.where(sql::equals(t->col(u"id"_s), id));
    return Selectable<std::optional<Script>>(&db_, select.readTables(), [t, statement = select.statement()](SqlConnection& c) {
        std::optional<Script> out;
        c.select(statement.sql, statement.params, [&](const SqlRow& row) {
            const RawScript raw = t->map(row);
            out = Script{raw.id, raw.label, raw.lastUpdateTime};
        });
        return out;
    });
}

void ScriptsDao::setAllWithBatch(Batch& batch, const QList<Script>& scripts) const
{
    QList<ScriptsCompanion> rows;
    QList<SqlValue> ids;
    for (const auto& s : scripts) {
        ScriptsCompanion c;
        c.id = s.id;
        c.label = s.label;
        c.lastUpdateTime = s.lastUpdateTime;
        rows.append(c);
        ids.append(s.id);
    }
    tovra::setAll(batch, db_.scripts, rows, sql::isNotIn(db_.scripts.col(u"id"_s), ids));
}

} // namespace tovra
