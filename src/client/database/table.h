#pragma once
// The pieces every table shares, written once over the row record's field
// list: a row record (one stored row, every column decoded) and a companion
// (a partial row whose slots are present, possibly null, or absent) turn
// into bound column values; a result row turns into a row record.
//
// A table lists its columns once, as a macro that applies its argument to
// each column in order:
//
//   #define TOVRA_SCRIPTS_COLUMNS(COLUMN)
//       COLUMN(id, qint64, "id", rowKey(), Same<&Script::id>)
//       COLUMN(label, QString, "label", plain(), Same<&Script::label>)
//
// that is: the field, its type in the row record, the column's name, what
// the column has beyond its type, and where the model record keeps the value.
// The type decides the SQL kind, the encoding (its SqlCodec), whether the
// column takes NULL (std::optional) and the 0-or-1 check of a flag. From that
// list TOVRA_ROW_RECORD declares the row record (fields, `Columns` with a
// constant per column name, the column definitions, the move into a model
// record) and TOVRA_COMPANION the companion (the same fields wrapped in
// Value<>, built from a model record). A type whose name holds a comma needs
// an alias first.
#include "common/is_optional.h"
#include "common/record.h"
#include "database/column_encodings.h"
#include "database/table_info.h"

#include <type_traits>

namespace tovra {

using namespace Qt::StringLiterals;

// One slot of a companion: present with a value (which may be null), or absent.
template <class T>
struct Value {
    bool present = false;
    T value{};

    Value() = default;
    template <class U>
    requires std::constructible_from<T, U&&> &&(!std::same_as<std::remove_cvref_t<U>, Value>)Value(U&& v)
        : present(true), value(std::forward<U>(v))
    {}
    static Value absent() { return {}; }
    bool operator==(const Value&) const = default;
};

// The text form of a slot: "Value(x)" or "Value.absent()".
template <class T>
struct JsonCodec<Value<T>> {
    static QString show(const Value<T>& v)
    {
        return v.present ? u"Value("_s + JsonCodec<T>::show(v.value) + u')' : u"Value.absent()"_s;
    }
};

namespace detail {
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
concept RowRecord = requires
{
    T::fields();
    T::columnInfos();
};

template <class T>
concept CompanionRecord = RowRecord<typename T::Row> && requires
{
    T::fields();
};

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
            out.append(
                {i < infos.size() ? infos[i].name : u"rowid"_s, SqlCodec<decltype(slot.value)>::write(slot.value)});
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

// What a column has beyond what its type gives.
struct ColumnExtras {
    QStringView defaultSql;    // e.g. "0"
    QStringView constraintSql; // e.g. a REFERENCES clause
    bool keyOfSqlite = false;  // the INTEGER key: SQLite assigns it to a row without one
};

constexpr ColumnExtras plain() { return {}; }
constexpr ColumnExtras rowKey() { return {{}, {}, true}; }
constexpr ColumnExtras defaultsTo(QStringView sql) { return {sql, {}, false}; }
constexpr ColumnExtras constrained(QStringView sql) { return {{}, sql, false}; }

// The definition of a column whose row-record field has type T. A write must
// give the column when it takes no NULL, has no default and is not SQLite's
// own key.
template <class T>
ColumnInfo columnOf(QStringView name, QStringView field, const ColumnExtras& extras)
{
    using Codec = SqlCodec<typename detail::IsOptional<T>::Inner>;
    ColumnInfo c;
    c.name = name.toString();
    c.fieldName = field.toString();
    c.type = Codec::sqlType;
    c.nullable = detail::IsOptional<T>::value;
    c.defaultSql = extras.defaultSql.toString();
    if constexpr (Codec::isFlag)
        c.constraintSql = u"CHECK ("_s + quoteIdentifier(c.name) + u" IN (0, 1))"_s;
    else
        c.constraintSql = extras.constraintSql.toString();
    c.hasConverter = Codec::converts;
    c.requiredAtInsert = !c.nullable && c.defaultSql.isEmpty() && !extras.keyOfSqlite;
    return c;
}

// Where a model record keeps a column's value: the same value in a field.
template <auto Member>
struct Same {
    template <class M>
    static const auto& get(const M& model)
    {
        return model.*Member;
    }
    template <class M, class V>
    static void set(M& model, const V& value)
    {
        model.*Member = value;
    }
};

// A column that no model record holds.
struct Unmapped {
    template <class M>
    static int get(const M&)
    {
        static_assert(sizeof(M) == 0, "this column has no model field");
        return 0;
    }
    template <class M, class V>
    static void set(M&, const V&)
    {
        static_assert(sizeof(M) == 0, "this column has no model field");
    }
};

namespace detail {
// Row records write date-times as Unix milliseconds in their JSON form.
template <class T, class M>
constexpr Field<T, M> rowField(std::string_view name, M T::*member)
{
    const auto f = field<T>(name, member);
    if constexpr (std::is_same_v<M, QDateTime>)
        return f.writer(&millisJson);
    else if constexpr (std::is_same_v<M, std::optional<QDateTime>>)
        return f.writer(&optionalMillisJson);
    else
        return f;
}
} // namespace detail

// The pieces of the two records, one column at a time.
#define TOVRA_ROW_MEMBER(member, Type, name, extras, mapping) Type member{};
#define TOVRA_ROW_FIELD(member, Type, name, extras, mapping) ::tovra::detail::rowField<Self>(#member, &Self::member),
#define TOVRA_COLUMN_NAME(member, Type, name, extras, mapping) static constexpr QStringView member = u"" name;
#define TOVRA_COLUMN_INFO(member, Type, name, extras, mapping) ::tovra::columnOf<Type>(u"" name, u"" #member, extras),
#define TOVRA_ROW_INTO(member, Type, name, extras, mapping) mapping::set(model, member);
#define TOVRA_SLOT_MEMBER(member, Type, name, extras, mapping) ::tovra::Value<Type> member;
#define TOVRA_SLOT_FIELD(member, Type, name, extras, mapping) TOVRA_FIELD(member),
#define TOVRA_SLOT_FROM(member, Type, name, extras, mapping) out.member = mapping::get(model);
#define TOVRA_NO_COLUMNS(COLUMN)

// The row record `Name` of the table whose columns COLUMNS lists.
#define TOVRA_ROW_RECORD(Name, COLUMNS)                                                                                \
    struct Name {                                                                                                      \
        using Self = Name;                                                                                             \
        static constexpr std::string_view recordName = #Name;                                                          \
        COLUMNS(TOVRA_ROW_MEMBER)                                                                                      \
        bool operator==(const Name&) const = default;                                                                  \
        static constexpr auto fields() { return std::tuple{COLUMNS(TOVRA_ROW_FIELD)}; }                                \
        /* The columns' names. */                                                                                      \
        struct Columns {                                                                                               \
            COLUMNS(TOVRA_COLUMN_NAME)                                                                                 \
        };                                                                                                             \
        static const std::vector<::tovra::ColumnInfo>& columnInfos()                                                   \
        {                                                                                                              \
            static const std::vector<::tovra::ColumnInfo> columns{COLUMNS(TOVRA_COLUMN_INFO)};                         \
            return columns;                                                                                            \
        }                                                                                                              \
        /* Sets the model record's fields that the columns hold. */                                                    \
        template <class Model>                                                                                         \
        void into(Model& model) const                                                                                  \
        {                                                                                                              \
            COLUMNS(TOVRA_ROW_INTO)                                                                                    \
        }                                                                                                              \
    };

// The companion `Name` of the row record `RowName`: a slot per column, then
// the slots EXTRA lists (columns of SQLite's own, such as rowid).
#define TOVRA_COMPANION(Name, RowName, COLUMNS, EXTRA)                                                                 \
    struct Name {                                                                                                      \
        using Self = Name;                                                                                             \
        using Row = RowName;                                                                                           \
        static constexpr std::string_view recordName = #Name;                                                          \
        COLUMNS(TOVRA_SLOT_MEMBER)                                                                                     \
        EXTRA(TOVRA_SLOT_MEMBER)                                                                                       \
        bool operator==(const Name&) const = default;                                                                  \
        static constexpr auto fields() { return std::tuple{COLUMNS(TOVRA_SLOT_FIELD) EXTRA(TOVRA_SLOT_FIELD)}; }       \
        /* Every column present, with the model record's values. */                                                    \
        template <class Model>                                                                                         \
        static Name from(const Model& model)                                                                           \
        {                                                                                                              \
            Name out;                                                                                                  \
            COLUMNS(TOVRA_SLOT_FROM)                                                                                   \
            return out;                                                                                                \
        }                                                                                                              \
    };

// A table description over a row record and its companion.
template <class Derived, RowRecord R, class C>
class Table : public TableInfo {
public:
    using Row = R;
    using Companion = C;
    using Columns = typename R::Columns;

    Table(const QString& name, QStringView primaryKey) : TableInfo(name, R::columnInfos(), primaryKey.toString()) {}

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
        TableInfo::validateIntegrity(
            toColumns(partial), [&] { return toString(partial); }, isInserting);
    }
};

// Row records hash by their fields only, not their kind.
template <RowRecord R>
size_t qHash(const R& row, size_t seed = 0)
{
    return qHash(QByteArray::fromStdString(toJson(row).dump()), seed);
}

} // namespace tovra
