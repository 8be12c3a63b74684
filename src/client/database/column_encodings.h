#pragma once
// How each kind of model value is stored: texts and integers as they are,
// booleans as 0 or 1, date-times as whole Unix seconds, enumerations by their
// declared name, and lists, sets and maps of texts as compact JSON texts.
#include "common/enum_meta.h"
#include "common/ordered.h"
#include "database/sql_connection.h"

#include <QDateTime>

#include <optional>

namespace tovra {

using namespace Qt::StringLiterals;

struct StringListConverter {
    static QString toSql(const QList<QString>& list);
    static QList<QString> fromSql(const QString& text);
};

struct StringSetConverter {
    static QString toSql(const OrderedSet<QString>& set);
    static OrderedSet<QString> fromSql(const QString& text);
};

struct StringMapConverter {
    static QString toSql(const OrderedMap<QString, QString>& map);
    static OrderedMap<QString, QString> fromSql(const QString& text);
};

namespace detail {
[[noreturn]] void badStoredValue(const QString& what);
qint64 dateTimeToSeconds(const QDateTime& t);
QDateTime dateTimeFromSeconds(qint64 seconds);
} // namespace detail

// SqlCodec<T>: write(T) -> SqlValue, read(row, position) -> T for a non-NULL
// value; `sqlType` is the column's SQL kind, `isFlag` marks a 0-or-1 column
// and `converts` one whose text is an encoding of its own (an enumeration's
// name, JSON), which SQLite does not check.
template <class T, class = void>
struct SqlCodec;

// The traits of the codecs below.
template <SqlType Kind, bool Converts = false, bool Flag = false>
struct SqlEncoding {
    static constexpr SqlType sqlType = Kind;
    static constexpr bool converts = Converts;
    static constexpr bool isFlag = Flag;
};

template <>
struct SqlCodec<qint64> : SqlEncoding<SqlType::Integer> {
    static SqlValue write(qint64 v) { return v; }
    static qint64 read(const SqlRow& r, int i) { return r.integer(i); }
};

template <>
struct SqlCodec<QString> : SqlEncoding<SqlType::Text> {
    static SqlValue write(const QString& v) { return v; }
    static QString read(const SqlRow& r, int i) { return r.text(i); }
};

template <>
struct SqlCodec<bool> : SqlEncoding<SqlType::Integer, false, true> {
    static SqlValue write(bool v) { return qint64(v ? 1 : 0); }
    static bool read(const SqlRow& r, int i) { return r.integer(i) != 0; }
};

template <>
struct SqlCodec<QDateTime> : SqlEncoding<SqlType::Integer> {
    static SqlValue write(const QDateTime& v) { return detail::dateTimeToSeconds(v); }
    static QDateTime read(const SqlRow& r, int i) { return detail::dateTimeFromSeconds(r.integer(i)); }
};

template <TovraEnum E>
struct SqlCodec<E> : SqlEncoding<SqlType::Text, true> {
    static SqlValue write(E v)
    {
        auto n = enumName(v);
        return QString::fromUtf8(n.data(), qsizetype(n.size()));
    }
    static E read(const SqlRow& r, int i)
    {
        const std::string_view name = r.utf8(i);
        if (auto v = enumTryFromName<E>(name))
            return *v;
        auto type = EnumMeta<E>::typeName;
        detail::badStoredValue(u'`' + QString::fromUtf8(name.data(), qsizetype(name.size())) + u"` is not a value of "_s
                               + QString::fromUtf8(type.data(), qsizetype(type.size())));
    }
};

template <>
struct SqlCodec<QList<QString>> : SqlEncoding<SqlType::Text, true> {
    static SqlValue write(const QList<QString>& v) { return StringListConverter::toSql(v); }
    static QList<QString> read(const SqlRow& r, int i) { return StringListConverter::fromSql(r.text(i)); }
};

template <>
struct SqlCodec<OrderedSet<QString>> : SqlEncoding<SqlType::Text, true> {
    static SqlValue write(const OrderedSet<QString>& v) { return StringSetConverter::toSql(v); }
    static OrderedSet<QString> read(const SqlRow& r, int i) { return StringSetConverter::fromSql(r.text(i)); }
};

template <>
struct SqlCodec<OrderedMap<QString, QString>> : SqlEncoding<SqlType::Text, true> {
    static SqlValue write(const OrderedMap<QString, QString>& v) { return StringMapConverter::toSql(v); }
    static OrderedMap<QString, QString> read(const SqlRow& r, int i) { return StringMapConverter::fromSql(r.text(i)); }
};

// A nullable column: NULL for an absent value, read back as absent without decoding.
template <class T>
struct SqlCodec<std::optional<T>> {
    static SqlValue write(const std::optional<T>& v) { return v ? SqlCodec<T>::write(*v) : SqlValue{}; }
};

} // namespace tovra
