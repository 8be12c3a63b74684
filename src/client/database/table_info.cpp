/*
 * Turns a table's column list into SQL text and checks rows against that list before they are
 * written. Column references go through the alias, while the CREATE statement uses the actual
 * table name. Failures are gathered as text first, so that one exception can report them together.
 */
#include "database/table_info.h"

namespace tovra {

using namespace Qt::StringLiterals;

// Quoting lets a keyword such as order serve as a column name. An inner quote is doubled: a"b
// becomes "a""b".
QString quoteIdentifier(const QString& name)
{
    QString escaped = name;
    escaped.replace(u'"', u"\"\""_s);
    return u'"' + escaped + u'"';
}

// The name is copied before it is moved from, which holds only while actualTableName_ is declared
// ahead of aliasedName_.
TableInfo::TableInfo(QString actualTableName, std::vector<ColumnInfo> columns, QString primaryKey)
    : actualTableName_(actualTableName), aliasedName_(std::move(actualTableName)), columns_(std::move(columns)),
      primaryKey_(std::move(primaryKey))
{}

int TableInfo::columnIndex(QStringView name) const
{
    for (size_t i = 0; i < columns_.size(); ++i)
        if (columns_[i].name == name)
            return int(i);
    return -1;
}

SqlExpr TableInfo::col(QStringView name) const
{
    return {quoteIdentifier(aliasedName_) + u'.' + quoteIdentifier(name.toString()), {}};
}

QString TableInfo::createTableSql() const
{
    QStringList parts;
    for (const auto& c : columns_) {
        QString def = quoteIdentifier(c.name) + (c.type == SqlType::Integer ? u" INTEGER"_s : u" TEXT"_s)
                      + (c.nullable ? u" NULL"_s : u" NOT NULL"_s);
        if (!c.defaultSql.isEmpty())
            def += u" DEFAULT "_s + c.defaultSql;
        if (!c.constraintSql.isEmpty())
            def += u' ' + c.constraintSql;
        parts.append(def);
    }
    // When the key is a single column typed exactly INTEGER, SQLite makes it the rowid and assigns
    // it if an insert gives none.
    parts.append(u"PRIMARY KEY ("_s + quoteIdentifier(primaryKey_) + u')');
    return u"CREATE TABLE IF NOT EXISTS "_s + quoteIdentifier(actualTableName_) + u" ("_s + parts.join(u", "_s)
           + u");"_s;
}

QStringList TableInfo::integrityFailures(const ColumnValues& row, bool isInserting) const
{
    QStringList failures;
    for (const auto& c : columns_) {
        if (c.hasConverter)
            continue;
        const ColumnValue* held = nullptr;
        // The scan does not stop at a match, so for a column listed twice the last value is the
        // one checked.
        for (const auto& v : row)
            if (v.column == c.name)
                held = &v;
        // A null counts against a non-nullable column on any write, but an absent one only on
        // insert, since an update leaves it as stored.
        if (held) {
            if (!c.nullable && isSqlNull(held->value))
                failures.append(c.fieldName
                                + u": This column is not nullable and doesn't have a default value. Null fields thus "_s
                                  u"can't be inserted."_s);
        } else if (isInserting && c.requiredAtInsert) {
            failures.append(c.fieldName + u": This value was required, but isn't present"_s);
        }
    }
    return failures;
}

// Throws even for an empty list, so call it only when there are failures.
void TableInfo::raiseInvalid(const QString& rowText, const QStringList& failures)
{
    QString text = u"Sorry, "_s + rowText + u" cannot be used for that because: \n"_s;
    for (const auto& f : failures)
        text += u"• "_s + f + u'\n';
    throw InvalidDataException(text.toStdString());
}

} // namespace tovra
