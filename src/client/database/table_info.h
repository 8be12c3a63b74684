#pragma once
// Table descriptions: what the query layer knows of a table (its SQL name or
// alias, its columns in order with their definitions, its primary key), the
// CREATE statement made from that, and the test of a partial row before it is
// written.
#include "database/sql_value.h"

#include <QHash>
#include <QList>
#include <QString>

#include <vector>

namespace tovra {

struct ColumnInfo {
    QString name;      // SQL name
    QString fieldName; // the row record's field, used in failure texts
    SqlType type = SqlType::Text;
    bool nullable = false;
    bool requiredAtInsert = false;
    QString defaultSql;    // e.g. "0"; empty for none
    QString constraintSql; // e.g. CHECK ("src" IN (0, 1)); empty for none
    bool hasConverter = false;
};

// One column and its bound value, as a partial row hands it to a write.
struct ColumnValue {
    QString column;
    SqlValue value;
};
using ColumnValues = QList<ColumnValue>;

// A fragment of SQL with its "?" parameters in order.
struct SqlExpr {
    QString sql;
    QList<SqlValue> params;
};

QString quoteIdentifier(const QString& name);

class TableInfo {
public:
    TableInfo(QString actualTableName, std::vector<ColumnInfo> columns, QString primaryKey);
    virtual ~TableInfo() = default;

    const QString& actualTableName() const { return actualTableName_; }
    const QString& aliasedName() const { return aliasedName_; }
    const std::vector<ColumnInfo>& columns() const { return columns_; }
    const QString& primaryKey() const { return primaryKey_; }
    int columnIndex(QStringView name) const;

    // `"alias"."column"`, for conditions and ordering.
    SqlExpr col(QStringView name) const;

    // CREATE TABLE IF NOT EXISTS with every column in order and the primary key last.
    QString createTableSql() const;

    // Throws InvalidDataException when a partial row may not be written:
    // a present null in a NOT NULL column, or (when inserting) a required
    // column left out. Columns with a converter are left to SQLite.
    // The row's text form is made only for the error.
    template <class RowText>
    void validateIntegrity(const ColumnValues& row, RowText&& rowText, bool isInserting) const
    {
        const QStringList failures = integrityFailures(row, isInserting);
        if (!failures.isEmpty())
            raiseInvalid(rowText(), failures);
    }
    QStringList integrityFailures(const ColumnValues& row, bool isInserting) const;
    [[noreturn]] static void raiseInvalid(const QString& rowText, const QStringList& failures);

    bool operator==(const TableInfo& other) const
    {
        return actualTableName_ == other.actualTableName_ && aliasedName_ == other.aliasedName_;
    }

protected:
    void setAlias(const QString& alias) { aliasedName_ = alias; }

private:
    QString actualTableName_;
    QString aliasedName_;
    std::vector<ColumnInfo> columns_;
    QString primaryKey_;
};

inline size_t qHash(const TableInfo& t, size_t seed = 0)
{
    return qHashMulti(seed, t.aliasedName(), t.actualTableName());
}

} // namespace tovra
