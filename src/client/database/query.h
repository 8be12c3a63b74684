#pragma once
// Typed selects: a table with inner joins, a condition, and ordering, with
// every value bound through "?". A select over joined tables names each
// column "table.column", so a row record is read under its table's prefix.
#include "database/table_info.h"

#include <QSet>

namespace tovra::sql {

SqlExpr value(const SqlValue& v);
SqlExpr equals(const SqlExpr& a, const SqlValue& v);
SqlExpr equals(const SqlExpr& a, const SqlExpr& b);
SqlExpr isNull(const SqlExpr& a);
// One "?" per element (a long list: one for all); an empty list matches
// nothing (IN) or everything (NOT IN).
SqlExpr isIn(const SqlExpr& a, const QList<SqlValue>& list);
SqlExpr isNotIn(const SqlExpr& a, const QList<SqlValue>& list);
// CASE (base) WHEN when THEN then END
SqlExpr caseWhen(const SqlExpr& base, const SqlExpr& when, const SqlExpr& then);
SqlExpr always();

enum class Nulls { Default, First, Last };

class Select {
public:
    explicit Select(const TableInfo& from);

    Select& innerJoin(const TableInfo& table, const SqlExpr& on);
    Select& where(const SqlExpr& condition);
    Select& orderBy(const SqlExpr& term, bool descending = false, Nulls nulls = Nulls::Default);
    // Selects this one expression instead of the tables' columns (a sub-select).
    Select& only(const SqlExpr& column);

    SqlExpr statement() const;
    // The tables the select reads, for watching it.
    const QSet<QString>& readTables() const { return tables_; }
    // The prefix under which a table's columns stand in the result.
    QString prefixFor(const TableInfo& table) const;

private:
    struct Source {
        const TableInfo* table;
        SqlExpr on;
    };
    QList<Source> sources_;
    std::optional<SqlExpr> where_;
    QList<SqlExpr> order_;
    std::optional<SqlExpr> only_;
    QSet<QString> tables_;
};

SqlExpr isNotIn(const SqlExpr& a, const Select& sub);

} // namespace tovra::sql

namespace tovra {
SqlExpr operator&&(const SqlExpr& a, const SqlExpr& b);
SqlExpr operator||(const SqlExpr& a, const SqlExpr& b);
} // namespace tovra
