#pragma once
// Records in QML: a record becomes a QVariantMap keyed by its field names,
// derived from the record's one field list (as its JSON form is), so a field
// added to the record reaches QML with no further change:
//
//   tray_ = toVariantMap(trayState);      // QML: viewModel.tray.port
//
// Values map to what QML reads natively: texts, numbers, booleans, date-times,
// lists as arrays, nested records and text-keyed maps as objects, a missing
// optional as null, an enumeration as its Enums mirror. Secret fields (tokens,
// passwords) are left out: nothing on screen needs them.
#include "common/is_optional.h"
#include "common/json.h"
#include "common/ordered.h"
#include "common/record.h"
#include "views/qml_enums.h"

#include <QVariant>
#include <QVariantList>
#include <QVariantMap>

#include <optional>

namespace tovra {

// An untyped JSON value as QML reads it.
QVariant jsonToVariant(const Json& j);

template <class T>
QVariant toQmlValue(const T& v);

template <JsonRecord T>
QVariantMap toVariantMap(const T& record)
{
    QVariantMap out;
    std::apply(
        [&](const auto&... f) {
            ((f.isSecret ? void() : void(out.insert(detail::fromStd(f.name), toQmlValue(record.*(f.member))))), ...);
        },
        T::fields());
    return out;
}

namespace detail {
template <class T>
struct IsList : std::false_type {};
template <class T>
struct IsList<QList<T>> : std::true_type {};
template <class T>
struct IsList<OrderedSet<T>> : std::true_type {};
template <class T>
struct IsTextMap : std::false_type {};
template <class V>
struct IsTextMap<OrderedMap<QString, V>> : std::true_type {};

template <class L>
const auto& listItems(const L& list)
{
    if constexpr (requires { list.values(); })
        return list.values();
    else
        return list;
}
} // namespace detail

template <class T>
QVariant toQmlValue(const T& v)
{
    if constexpr (JsonRecord<T>) {
        return toVariantMap(v);
    } else if constexpr (QmlBridgedEnum<T>) {
        return QVariant::fromValue(toQml(v));
    } else if constexpr (TovraEnum<T>) {
        return enumQText(v);
    } else if constexpr (detail::IsOptional<T>::value) {
        return v ? toQmlValue(*v) : QVariant();
    } else if constexpr (std::is_same_v<T, QString> || std::is_same_v<T, QStringList>) {
        return v;
    } else if constexpr (detail::IsList<T>::value) {
        QVariantList out;
        const auto& items = detail::listItems(v);
        out.reserve(items.size());
        for (const auto& item : items)
            out.append(toQmlValue(item));
        return out;
    } else if constexpr (detail::IsTextMap<T>::value) {
        QVariantMap out;
        v.forEach([&](const QString& key, const auto& value) { out.insert(key, toQmlValue(value)); });
        return out;
    } else if constexpr (std::is_same_v<T, Json>) {
        return jsonToVariant(v);
    } else {
        return QVariant::fromValue(v);
    }
}

} // namespace tovra
