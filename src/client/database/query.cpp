/*
 * Builds SQL text together with the values bound to it. Small expressions are combined into larger
 * ones, and Select gathers tables, joins, a condition and ordering until statement() renders them.
 * Throughout, parameters are joined in the order in which their question marks appear in the text,
 * since SQLite binds them by position; any new clause has to keep that order.
 */
#include "database/query.h"

#include "common/json.h"

using namespace Qt::StringLiterals;

namespace tovra::sql {

// Also used by the logical operators below.
SqlExpr binary(const SqlExpr& a, const QString& op, const SqlExpr& b);
SqlExpr binary(const SqlExpr& a, const QString& op, const SqlExpr& b)
{
    // The outer parentheses keep the grouping when expressions nest: equals(x, 5) && isNull(y)
    // gives ((x = ?) AND (y IS NULL)) with the one parameter 5.
    return {u'(' + a.sql + u' ' + op + u' ' + b.sql + u')', a.params + b.params};
}

namespace {
// SQLite takes a bounded number of "?" in one statement (32,766 in its own
// build, 250,000 in the system's); a longer list goes as one JSON array that
// json_each reads back, its numbers as integers and its strings as texts.
constexpr qsizetype kMarkedListLimit = 1000;

QString jsonArray(const QList<SqlValue>& list)
{
    Json array = Json::array();
    for (const SqlValue& v : list) {
        if (const auto* n = std::get_if<qint64>(&v))
            array.push_back(*n);
        else if (const auto* t = std::get_if<QString>(&v))
            array.push_back(t->toStdString());
        else
            array.push_back(nullptr);
    }
    return QString::fromStdString(array.dump());
}

SqlExpr inList(const SqlExpr& a, const QString& op, const QList<SqlValue>& list)
{
    // A list of exactly 1000 still gets one mark per element; 1001 elements become a single
    // parameter.
    if (list.size() > kMarkedListLimit)
        return {u'(' + a.sql + u' ' + op + u" (SELECT value FROM json_each(?)))"_s,
                a.params + QList<SqlValue>{jsonArray(list)}};
    QString marks;
    marks.reserve(list.size() * 2);
    for (qsizetype i = 0; i < list.size(); ++i)
        marks += i ? u", ?"_s : u"?"_s;
    // Three elements give (a IN (?, ?, ?)). An empty list gives IN (), which SQLite accepts.
    return {u'(' + a.sql + u' ' + op + u" ("_s + marks + u"))"_s, a.params + list};
}
} // namespace
} // namespace tovra::sql

namespace tovra {
SqlExpr operator&&(const SqlExpr& a, const SqlExpr& b) { return sql::binary(a, u"AND"_s, b); }
SqlExpr operator||(const SqlExpr& a, const SqlExpr& b) { return sql::binary(a, u"OR"_s, b); }
} // namespace tovra

namespace tovra::sql {

SqlExpr value(const SqlValue& v) { return {u"?"_s, {v}}; }
// A NULL bound here never matches, because SQL comparison with NULL is not true; use isNull for
// that.
SqlExpr equals(const SqlExpr& a, const SqlValue& v) { return binary(a, u"="_s, value(v)); }
SqlExpr equals(const SqlExpr& a, const SqlExpr& b) { return binary(a, u"="_s, b); }
SqlExpr isNull(const SqlExpr& a) { return {u'(' + a.sql + u" IS NULL)"_s, a.params}; }
SqlExpr isIn(const SqlExpr& a, const QList<SqlValue>& list) { return inList(a, u"IN"_s, list); }
SqlExpr isNotIn(const SqlExpr& a, const QList<SqlValue>& list) { return inList(a, u"NOT IN"_s, list); }
SqlExpr always() { return {u"1"_s, {}}; }

SqlExpr caseWhen(const SqlExpr& base, const SqlExpr& when, const SqlExpr& then)
{
    // There is no ELSE, so the result is NULL when base does not equal when.
    return {u"CASE "_s + base.sql + u" WHEN "_s + when.sql + u" THEN "_s + then.sql + u" END"_s,
            base.params + when.params + then.params};
}

SqlExpr isNotIn(const SqlExpr& a, const Select& sub)
{
    auto s = sub.statement();
    // The sub-select must give a single column, normally set by only(). If it yields a NULL, NOT
    // IN is true for no row.
    return {u'(' + a.sql + u" NOT IN ("_s + s.sql + u"))"_s, a.params + s.params};
}

Select::Select(const TableInfo& from)
{
    // Only the table's address is kept, so the table must outlive the select.
    sources_.append(Source{&from, {}});
    tables_.insert(from.actualTableName());
}

Select& Select::innerJoin(const TableInfo& table, const SqlExpr& on)
{
    sources_.append(Source{&table, on});
    tables_.insert(table.actualTableName());
    return *this;
}

Select& Select::where(const SqlExpr& condition)
{
    // A second call replaces the first condition; join conditions with && beforehand.
    where_ = condition;
    return *this;
}

Select& Select::orderBy(const SqlExpr& term, bool descending, Nulls nulls)
{
    // Without an explicit choice SQLite treats NULL as the smallest value: first when ascending,
    // last when descending.
    QString sql = term.sql + (descending ? u" DESC"_s : u" ASC"_s);
    if (nulls == Nulls::First)
        sql += u" NULLS FIRST"_s;
    else if (nulls == Nulls::Last)
        sql += u" NULLS LAST"_s;
    // Terms add up, so a later call only breaks ties left by the earlier ones.
    order_.append(SqlExpr{sql, term.params});
    return *this;
}

Select& Select::only(const SqlExpr& column)
{
    only_ = column;
    return *this;
}

QString Select::prefixFor(const TableInfo& table) const
{
    // This must agree with the column names statement() writes, and the answer changes with the
    // first join, so ask after all joins are added.
    return sources_.size() > 1 ? table.aliasedName() : QString();
}

SqlExpr Select::statement() const
{
    SqlExpr out;
    QStringList columns;
    if (only_) {
        columns.append(only_->sql);
        out.params += only_->params;
    } else {
        const bool joined = sources_.size() > 1;
        for (const auto& s : sources_)
            for (const auto& c : s.table->columns()) {
                // In a join, two tables may both have an id; the alias, such as proxy_groups.id,
                // keeps them apart in the result.
                auto ref = s.table->col(c.name).sql;
                columns.append(joined ? ref + u" AS "_s + quoteIdentifier(s.table->aliasedName() + u'.' + c.name)
                                      : ref);
            }
    }
    out.sql = u"SELECT "_s + columns.join(u", "_s);
    for (qsizetype i = 0; i < sources_.size(); ++i) {
        const auto& s = sources_[i];
        QString name = quoteIdentifier(s.table->actualTableName());
        if (s.table->aliasedName() != s.table->actualTableName())
            name += u" AS "_s + quoteIdentifier(s.table->aliasedName());
        if (i == 0) {
            out.sql += u" FROM "_s + name;
        } else {
            out.sql += u" INNER JOIN "_s + name + u" ON "_s + s.on.sql;
            // Join parameters go in before those of the condition, as ON precedes WHERE in the
            // text.
            out.params += s.on.params;
        }
    }
    if (where_) {
        out.sql += u" WHERE "_s + where_->sql;
        out.params += where_->params;
    }
    if (!order_.isEmpty()) {
        QStringList terms;
        for (const auto& o : order_) {
            terms.append(o.sql);
            out.params += o.params;
        }
        out.sql += u" ORDER BY "_s + terms.join(u", "_s);
    }
    return out;
}

} // namespace tovra::sql
