#pragma once
// Value records, written once.
//
// A record is a plain struct with public fields, a defaulted operator== and a
// field list from which the JSON reader, the JSON writer and the text form are
// derived:
//
//   struct Tun {
//       using Self = Tun;
//       static constexpr std::string_view recordName = "Tun";
//       bool enable = false;
//       QString device = u"tovra"_s;
//       bool operator==(const Tun&) const = default;
//       static constexpr auto fields() {
//           return std::tuple{TOVRA_FIELD(enable), TOVRA_FIELD(device).key("device")};
//       }
//   };
//
// The field list order is the order of the text form and of the JSON keys.
// Readers are strict: a missing key or null gives the field's default (or fails
// for a required field), unknown keys are ignored, and a value of another JSON
// kind fails the whole reading with a JsonReadError; no partial record is made.
// A field may bring its own reader or writer for what the general rules do not
// cover (lenient sections, units, numeric enumeration texts).
#include "common/enum_meta.h"
#include "common/json.h"
#include "common/ordered.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <cmath>
#include <concepts>
#include <limits>
#include <optional>
#include <string_view>
#include <tuple>

namespace tovra {

using namespace Qt::StringLiterals;

template <class T>
concept JsonRecord = requires
{
    T::fields();
    T::recordName;
};

template <class T, class = void>
struct JsonCodec; // read(const Json&) -> T, write(const T&) -> Json, show(const T&) -> QString

namespace detail {
[[noreturn]] void wrongKind(const char* expected, const Json& got);
QString showDouble(double v);
QString fromStd(std::string_view s);
} // namespace detail

// The reading rules of each kind of value.

template <>
struct JsonCodec<bool> {
    static bool read(const Json& j)
    {
        if (!j.is_boolean())
            detail::wrongKind("a boolean", j);
        return j.get<bool>();
    }
    static Json write(bool v) { return v; }
    static QString show(bool v) { return v ? u"true"_s : u"false"_s; }
};

// Integers take the integer part of any JSON number; a value outside the
// field's range fails (converting it would be undefined behaviour).
template <std::integral I>
requires(!std::same_as<I, bool>) struct JsonCodec<I> {
    static I read(const Json& j)
    {
        if (j.is_number_integer() && !j.is_number_unsigned()) {
            auto v = j.get<std::int64_t>();
            if (v < std::int64_t(std::numeric_limits<I>::min())
                || (std::is_signed_v<I> && v > std::int64_t(std::numeric_limits<I>::max())))
                detail::wrongKind("an integer in range", j);
            if (!std::is_signed_v<I> && v < 0)
                detail::wrongKind("an integer in range", j);
            return static_cast<I>(v);
        }
        if (j.is_number_unsigned()) {
            auto v = j.get<std::uint64_t>();
            if (v > std::uint64_t(std::numeric_limits<I>::max()))
                detail::wrongKind("an integer in range", j);
            return static_cast<I>(v);
        }
        if (j.is_number_float()) {
            double d = std::trunc(j.get<double>());
            // 2^63 itself is out of range for a signed 64-bit integer.
            if (!std::isfinite(d) || d < double(std::numeric_limits<I>::min())
                || d >= std::ldexp(1.0, std::numeric_limits<I>::digits))
                detail::wrongKind("an integer in range", j);
            return static_cast<I>(d);
        }
        detail::wrongKind("a number", j);
    }
    static Json write(I v) { return v; }
    static QString show(I v) { return QString::number(v); }
};

template <>
struct JsonCodec<double> {
    static double read(const Json& j)
    {
        if (!j.is_number())
            detail::wrongKind("a number", j);
        return j.get<double>();
    }
    static Json write(double v) { return v; }
    static QString show(double v) { return detail::showDouble(v); }
};

template <>
struct JsonCodec<QString> {
    static QString read(const Json& j)
    {
        if (!j.is_string())
            detail::wrongKind("a text", j);
        return QString::fromStdString(j.get_ref<const std::string&>());
    }
    static Json write(const QString& v) { return v.toStdString(); }
    static QString show(const QString& v) { return v; }
};

// Date-times are ISO-8601 texts.
template <>
struct JsonCodec<QDateTime> {
    static QDateTime read(const Json& j);
    static Json write(const QDateTime& v);
    static QString show(const QDateTime& v);
};

// An untyped JSON value passes through as it is.
template <>
struct JsonCodec<Json> {
    static Json read(const Json& j) { return j; }
    static Json write(const Json& v) { return v; }
    static QString show(const Json& v) { return QString::fromStdString(v.dump()); }
};

template <TovraEnum E>
struct JsonCodec<E> {
    static E read(const Json& j)
    {
        if (!j.is_string())
            detail::wrongKind("a text", j);
        return enumFromText<E>(std::string_view(j.get_ref<const std::string&>()));
    }
    static Json write(E v) { return std::string(enumText(v)); }
    static QString show(E v) { return enumDiagnostic(v); }
};

template <class T>
struct JsonCodec<std::optional<T>> {
    static std::optional<T> read(const Json& j)
    {
        if (j.is_null())
            return std::nullopt;
        return JsonCodec<T>::read(j);
    }
    static Json write(const std::optional<T>& v) { return v ? JsonCodec<T>::write(*v) : Json(nullptr); }
    static QString show(const std::optional<T>& v) { return v ? JsonCodec<T>::show(*v) : u"null"_s; }
};

template <class T>
struct JsonCodec<QList<T>> {
    static QList<T> read(const Json& j)
    {
        if (!j.is_array())
            detail::wrongKind("a list", j);
        QList<T> out;
        out.reserve(qsizetype(j.size()));
        for (const auto& e : j)
            out.append(JsonCodec<T>::read(e));
        return out;
    }
    static Json write(const QList<T>& v)
    {
        Json out = Json::array();
        for (const auto& e : v)
            out.push_back(JsonCodec<T>::write(e));
        return out;
    }
    static QString show(const QList<T>& v)
    {
        QString out = u"["_s;
        for (qsizetype i = 0; i < v.size(); ++i) {
            if (i)
                out += u", "_s;
            out += JsonCodec<T>::show(v[i]);
        }
        return out + u']';
    }
};

// Sets are JSON lists; a repeated element counts once, first-seen order.
template <class T>
struct JsonCodec<OrderedSet<T>> {
    static OrderedSet<T> read(const Json& j)
    {
        if (!j.is_array())
            detail::wrongKind("a list", j);
        OrderedSet<T> out;
        for (const auto& e : j)
            out.insert(JsonCodec<T>::read(e));
        return out;
    }
    static Json write(const OrderedSet<T>& v) { return JsonCodec<QList<T>>::write(v.values()); }
    static QString show(const OrderedSet<T>& v)
    {
        QString list = JsonCodec<QList<T>>::show(v.values());
        return u'{' + list.mid(1, list.size() - 2) + u'}';
    }
};

// Maps are JSON objects with text keys, in insertion order.
template <class V>
struct JsonCodec<OrderedMap<QString, V>> {
    static OrderedMap<QString, V> read(const Json& j)
    {
        if (!j.is_object())
            detail::wrongKind("an object", j);
        OrderedMap<QString, V> out;
        for (const auto& [k, v] : j.items())
            out.insert(QString::fromStdString(k), JsonCodec<V>::read(v));
        return out;
    }
    static Json write(const OrderedMap<QString, V>& v)
    {
        Json out = Json::object();
        v.forEach([&](const QString& k, const V& value) { out[k.toStdString()] = JsonCodec<V>::write(value); });
        return out;
    }
    static QString show(const OrderedMap<QString, V>& v)
    {
        QString out = u"{"_s;
        bool first = true;
        v.forEach([&](const QString& k, const V& value) {
            if (!first)
                out += u", "_s;
            first = false;
            out += k + u": "_s + JsonCodec<V>::show(value);
        });
        return out + u'}';
    }
};

// One field of a record: its name, its place in the struct, its JSON key and
// the options that differ from the general rules.
template <class T, class M>
struct Field {
    using Record = T;
    using Member = M;
    using Reader = M (*)(const Json&);
    using Writer = Json (*)(const M&);

    std::string_view name;
    M T::*member;
    std::string_view jsonKey;
    bool isRequired = false;
    bool isSecret = false;
    Reader customRead = nullptr;
    Writer customWrite = nullptr;
    M (*onMissing)() = nullptr;

    // The JSON key, when it differs from the field name.
    constexpr Field key(std::string_view k) const
    {
        auto f = *this;
        f.jsonKey = k;
        return f;
    }
    // Missing or null fails the reading instead of giving the default.
    constexpr Field required() const
    {
        auto f = *this;
        f.isRequired = true;
        return f;
    }
    // Never shown in the text form (passwords, tokens).
    constexpr Field secret() const
    {
        auto f = *this;
        f.isSecret = true;
        return f;
    }
    // Reads a present, non-null value.
    constexpr Field reader(Reader r) const
    {
        auto f = *this;
        f.customRead = r;
        return f;
    }
    constexpr Field writer(Writer w) const
    {
        auto f = *this;
        f.customWrite = w;
        return f;
    }
    // Gives the value for a missing key or null (for defaults that are not the
    // struct's own, such as a fresh id).
    constexpr Field missing(M (*m)()) const
    {
        auto f = *this;
        f.onMissing = m;
        return f;
    }
};

template <class T, class M>
constexpr Field<T, M> field(std::string_view name, M T::*member)
{
    return Field<T, M>{name, member, name};
}

#define TOVRA_FIELD(member) ::tovra::field<Self>(#member, &Self::member)

namespace detail {
template <class M>
[[noreturn]] void missingRequired(std::string_view key)
{
    if constexpr (TovraEnum<M>)
        enumMissing<M>();
    else
        throw JsonReadError("Required key is missing: " + std::string(key));
}

template <class F>
void readField(typename F::Record& out, const Json& object, const F& f)
{
    using M = typename F::Member;
    auto it = object.find(std::string(f.jsonKey));
    if (it == object.end() || it->is_null()) {
        if (f.onMissing)
            out.*(f.member) = f.onMissing();
        else if (f.isRequired)
            missingRequired<M>(f.jsonKey);
        return;
    }
    out.*(f.member) = f.customRead ? f.customRead(*it) : JsonCodec<M>::read(*it);
}
} // namespace detail

// Strict reader: fails with a JsonReadError, never makes a partial record.
template <JsonRecord T>
T fromJson(const Json& j)
{
    if (!j.is_object())
        detail::wrongKind("an object", j);
    T out{};
    std::apply([&](const auto&... f) { (detail::readField(out, j, f), ...); }, T::fields());
    return out;
}

// Lenient reader: any failure inside the object gives the record's default.
template <JsonRecord T>
T safeFromJson(const Json& j) noexcept
{
    try {
        return fromJson<T>(j);
    } catch (const std::exception&) {
        return T{};
    }
}

template <JsonRecord T>
Json toJson(const T& v)
{
    Json out = Json::object();
    std::apply(
        [&](const auto&... f) {
            ((out[std::string(f.jsonKey)] =
                  f.customWrite ? f.customWrite(v.*(f.member))
                                : JsonCodec<typename std::decay_t<decltype(f)>::Member>::write(v.*(f.member))),
             ...);
        },
        T::fields());
    return out;
}

// The text form: "Name(field: value, ...)".
template <JsonRecord T>
QString toString(const T& v)
{
    QString out = detail::fromStd(T::recordName) + u'(';
    bool first = true;
    std::apply(
        [&](const auto&... f) {
            [[maybe_unused]] auto one = [&](const auto& fld) {
                using M = typename std::decay_t<decltype(fld)>::Member;
                if (!first)
                    out += u", "_s;
                first = false;
                out += detail::fromStd(fld.name) + u": "_s;
                out += fld.isSecret ? u"***"_s : JsonCodec<M>::show(v.*(fld.member));
            };
            (one(f), ...);
        },
        T::fields());
    return out + u')';
}

// Nested records read and write through their own field lists.
template <JsonRecord T>
struct JsonCodec<T> {
    static T read(const Json& j) { return fromJson<T>(j); }
    static Json write(const T& v) { return toJson(v); }
    static QString show(const T& v) { return toString(v); }
};

// Reads a JSON text as a record; a text that is not JSON fails like a bad value.
template <JsonRecord T>
T fromJsonText(const QByteArray& text)
{
    Json j = Json::parse(text.constBegin(), text.constEnd(), nullptr, false);
    if (j.is_discarded())
        throw JsonReadError("Invalid JSON text");
    return fromJson<T>(j);
}

} // namespace tovra

namespace tovra {

// A section that a strict reader takes leniently: the value must be an object
// (anything else fails the outer reading), and the section's own lenient reader
// turns any fault inside it into its fallback.
template <class T, T (*Lenient)(const Json&)>
T readObjectWith(const Json& j)
{
    if (!j.is_object())
        detail::wrongKind("an object", j);
    return Lenient(j);
}

} // namespace tovra
