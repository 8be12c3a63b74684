#pragma once
// The pieces every table shares, written once over the row record's field
// list: a row record (one stored row, every column decoded) and a companion
// (a partial row whose slots are present, possibly null, or absent) turn
// into bound column values; a result row turns into a row record.
//
// A row record declares `fields()` (record.h) in column order and
// `columnInfos()`, the column definitions in the same order. Its companion
// declares the same fields wrapped in Value<> and `using Row = ...`.
#include "common/record.h"
#include "database/column_encodings.h"
#include "database/table_info.h"

#include <type_traits>

namespace tovra {

// One slot of a companion: present with a value (which may be null), or absent.
template <class T>
struct Value {
    bool present = false;
    T value{};

    Value() = default;
    template <class U>
        requires std::constructible_from<T, U&&> && (!std::same_as<std::remove_cvref_t<U>, Value>)
    Value(U&& v)
        : present(true), value(std::forward<U>(v))
    {
    }
    static Value absent() { return {}; }
    bool operator==(const Value&) const = default;
};

// The text form of a slot: "Value(x)" or "Value.absent()".
template <class T>
struct JsonCodec<Value<T>> {
    static QString show(const Value<T>& v)
    {
        return v.present ? QStringLiteral("Value(") + JsonCodec<T>::show(v.value) + u')' : QStringLiteral("Value.absent()");
    }
};

namespace detail {
template <class T>
struct IsOptional : std::false_type {};
template <class T>
struct IsOptional<std::optional<T>> : std::true_type {
    using Inner = T;
};

template <class Rec, class F>
void forEachField(F&& f)
{
    std::size_t i = 0;
    std::apply([&](const auto&... fld) { (f(i++, fld), ...); }, Rec::fields());
}

[[noreturn]] void missingColumnValue(const TableInfo& table, const ColumnInfo& column);

// Row records use Unix milliseconds for date-times in their JSON form.
Json millisJson(const QDateTime& t);
Json optionalMillisJson(const std::optional<QDateTime>& t);
} // namespace detail

template <class T>
concept RowRecord = requires {
    T::fields();
    T::columnInfos();
};

template <class T>
concept CompanionRecord = RowRecord<typename T::Row> && requires { T::fields(); };

// Every non-null field of a row record, in column order.
template <RowRecord R>
ColumnValues toColumns(const R& row)
{
    ColumnValues out;
    const auto& infos = R::columnInfos();
    detail::forEachField<R>([&](std::size_t i, const auto& fld) {
        using M = typename std::decay_t<decltype(fld)>::Member;
        const M& v = row.*(fld.member);
        if constexpr (detail::IsOptional<M>::value) {
            if (!v)
                return;
        }
        out.append({infos[i].name, SqlCodec<M>::write(v)});
    });
    return out;
}

// Every present slot of a companion, in column order; a present null is NULL.
template <CompanionRecord C>
ColumnValues toColumns(const C& companion)
{
    ColumnValues out;
    const auto& infos = C::Row::columnInfos();
    detail::forEachField<C>([&](std::size_t i, const auto& fld) {
        using Slot = typename std::decay_t<decltype(fld)>::Member;
        const Slot& slot = companion.*(fld.member);
        // A slot after the table's columns is SQLite's own rowid.
        if (slot.present)
            out.append({i < infos.size() ? infos[i].name : QStringLiteral("rowid"),
                        SqlCodec<decltype(slot.value)>::write(slot.value)});
    });
    return out;
}

// Builds a row record from a result row; the table (or its alias) gives the
// positions, read by prefix "." column name when a prefix is given.
template <RowRecord R>
R mapRow(const SqlRow& row, const TableInfo& table, const QString& prefix = {})
{
    const auto& at = row.positions(table, prefix);
    R out;
    detail::forEachField<R>([&](std::size_t i, const auto& fld) {
        using M = typename std::decay_t<decltype(fld)>::Member;
        const int pos = at[i];
        const bool null = pos < 0 || row.isNull(pos);
        if constexpr (detail::IsOptional<M>::value) {
            if (null)
                out.*(fld.member) = std::nullopt;
            else
                out.*(fld.member) = SqlCodec<typename detail::IsOptional<M>::Inner>::read(row, pos);
        } else {
            if (null)
                detail::missingColumnValue(table, table.columns()[i]);
            out.*(fld.member) = SqlCodec<M>::read(row, pos);
        }
    });
    return out;
}

// Column definitions, in the order the tables declare them.
ColumnInfo integerColumn(const QString& name, const QString& field, bool nullable, bool requiredAtInsert);
ColumnInfo textColumn(const QString& name, const QString& field, bool nullable, bool requiredAtInsert);
// An INTEGER 0 or 1, guarded by CHECK ("name" IN (0, 1)).
ColumnInfo boolColumn(const QString& name, const QString& field, bool nullable, bool requiredAtInsert,
                      const QString& defaultSql = {});
ColumnInfo withConstraint(ColumnInfo c, const QString& constraintSql);
ColumnInfo converted(ColumnInfo c);

// A table description over a row record and its companion.
template <class Derived, RowRecord R, class C>
class Table : public TableInfo {
public:
    using Row = R;
    using Companion = C;

    Table(const QString& name, const QString& primaryKey)
        : TableInfo(name, R::columnInfos(), primaryKey)
    {
    }

    Derived createAlias(const QString& alias) const
    {
        Derived copy = static_cast<const Derived&>(*this);
        copy.setAlias(alias);
        return copy;
    }

    R map(const SqlRow& row, const QString& tablePrefix = {}) const { return mapRow<R>(row, *this, tablePrefix); }

    template <class Partial>
    void validateIntegrity(const Partial& partial, bool isInserting) const
    {
        TableInfo::validateIntegrity(toColumns(partial), [&] { return toString(partial); }, isInserting);
    }
};

// Row records hash by their fields only, not their kind.
template <RowRecord R>
size_t qHash(const R& row, size_t seed = 0)
{
    return qHash(QByteArray::fromStdString(toJson(row).dump()), seed);
}

} // namespace tovra
