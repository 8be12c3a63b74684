/*
 * Reads the profile list through a query and collects its writes in a Batch, so a whole-list save
 * is handed over in one piece.
 */
#include "database/profiles_dao.h"

#include "database/row_mapping.h"
#include "database/table_ops.h"

namespace tovra {

using namespace Qt::StringLiterals;

Selectable<QList<Profile>> ProfilesDao::query() const
{
    const auto& t = db_.profiles;
    sql::Select select(t);
    using Col = ProfilesTable::Columns;
    select.orderBy(t.col(Col::order), false, sql::Nulls::Last).orderBy(t.col(Col::id));
    // The pointer is to the table inside db_, not to a local, so the mapping outlasts this call
    // but not the database.
    return selectList<Profile>(db_, select, [t = &t](const SqlRow& row) { return toProfile(t->map(row)); });
}

QCoro::Task<void> ProfilesDao::setAll(QList<Profile> profiles) const
{
    Batch batch;
    setAllWithBatch(batch, profiles);
    return awaited(db_.batch(std::move(batch)));
}

void ProfilesDao::setAllWithBatch(Batch& batch, const QList<Profile>& profiles) const
{
    QList<ProfilesCompanion> rows;
    QList<SqlValue> ids;
    for (qsizetype i = 0; i < profiles.size(); ++i) {
        rows.append(toCompanion(profiles[i], qint64(i)));
        ids.append(profiles[i].id);
    }
    // The filter selects the rows to delete: those whose id is not in the new list.
    tovra::setAll(batch, db_.profiles, rows, sql::isNotIn(db_.profiles.col(ProfilesTable::Columns::id), ids));
}

void ProfilesDao::putAllWithBatch(Batch& batch, const QList<ProfilesCompanion>& rows) const
{
    for (const auto& row : rows)
        batch.insertOnConflictUpdate(db_.profiles, row);
}

} // namespace tovra
