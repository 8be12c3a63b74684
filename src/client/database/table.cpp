#include "database/table.h"

namespace tovra {

namespace detail {

void missingColumnValue(const TableInfo& table, const ColumnInfo& column)
{
    throw SqlReadException(("Column " + table.actualTableName() + u'.' + column.name + QStringLiteral(" holds no value"))
                               .toStdString());
}

Json millisJson(const QDateTime& t) { return t.toMSecsSinceEpoch(); }

Json optionalMillisJson(const std::optional<QDateTime>& t) { return t ? millisJson(*t) : Json(nullptr); }

} // namespace detail

ColumnInfo integerColumn(const QString& name, const QString& field, bool nullable, bool requiredAtInsert)
{
    return {name, field, SqlType::Integer, nullable, requiredAtInsert, {}, {}, false};
}

ColumnInfo textColumn(const QString& name, const QString& field, bool nullable, bool requiredAtInsert)
{
    return {name, field, SqlType::Text, nullable, requiredAtInsert, {}, {}, false};
}

ColumnInfo boolColumn(const QString& name, const QString& field, bool nullable, bool requiredAtInsert,
                      const QString& defaultSql)
{
    ColumnInfo c = integerColumn(name, field, nullable, requiredAtInsert);
    c.defaultSql = defaultSql;
    c.constraintSql = QStringLiteral("CHECK (") + quoteIdentifier(name) + QStringLiteral(" IN (0, 1))");
    return c;
}

ColumnInfo withConstraint(ColumnInfo c, const QString& constraintSql)
{
    c.constraintSql = constraintSql;
    return c;
}

ColumnInfo converted(ColumnInfo c)
{
    c.hasConverter = true;
    return c;
}

} // namespace tovra
