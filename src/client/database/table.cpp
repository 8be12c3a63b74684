/*
 * Holds the non-template helpers behind the record templates: the error for a non-optional column
 * without a value, and the JSON form of date-times as milliseconds.
 */
#include "database/table.h"

using namespace Qt::StringLiterals;

namespace tovra {

namespace detail {

void missingColumnValue(const TableInfo& table, const ColumnInfo& column)
{
    throw SqlReadException(
        ("Column " + table.actualTableName() + u'.' + column.name + u" holds no value"_s).toStdString());
}

Json millisJson(const QDateTime& t) { return t.toMSecsSinceEpoch(); }

Json optionalMillisJson(const std::optional<QDateTime>& t) { return t ? millisJson(*t) : Json(nullptr); }

} // namespace detail

} // namespace tovra
