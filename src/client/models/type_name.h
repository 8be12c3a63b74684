#pragma once
// Readable names of value types, for the text forms of the generic records
// (Result<T>, VM2<A, B>, VM3<A, B, C>).
#include "common/record.h"

#include <QList>
#include <QString>

#include <optional>

namespace tovra::detail {

template <class T>
struct TypeName {
    static QString get()
    {
        if constexpr (JsonRecord<T>)
            return fromStd(T::recordName);
        else if constexpr (TovraEnum<T>)
            return fromStd(EnumMeta<T>::typeName);
        else if constexpr (std::is_same_v<T, Json>)
            return QStringLiteral("Json");
        else if constexpr (std::is_same_v<T, QString>)
            return QStringLiteral("String");
        else if constexpr (std::is_same_v<T, bool>)
            return QStringLiteral("bool");
        else if constexpr (std::is_integral_v<T>)
            return QStringLiteral("int");
        else if constexpr (std::is_floating_point_v<T>)
            return QStringLiteral("double");
        else
            return QStringLiteral("Object");
    }
};

template <class T>
struct TypeName<std::optional<T>> {
    static QString get() { return TypeName<T>::get() + u'?'; }
};

template <class T>
struct TypeName<QList<T>> {
    static QString get() { return QStringLiteral("List<") + TypeName<T>::get() + u'>'; }
};

template <class V>
struct TypeName<OrderedMap<QString, V>> {
    static QString get() { return QStringLiteral("Map<String, ") + TypeName<V>::get() + u'>'; }
};

template <class T>
QString typeName()
{
    return TypeName<T>::get();
}

} // namespace tovra::detail
