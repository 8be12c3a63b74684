/*
 * Maps a C++ type to display text by template choice: the primary template names simple types, and
 * the partial specialisations wrap the name of their inner type, so QList<std::optional<bool>>
 * gives "List<bool?>".
 */
#pragma once
// Readable names of value types, for the text forms of the generic records
// (Result<T>, VM2<A, B>, VM3<A, B, C>).
#include "common/record.h"

#include <QList>
#include <QString>

#include <optional>

namespace tovra::detail {

using namespace Qt::StringLiterals;

template <class T>
struct TypeName {
    static QString get()
    {
        // The order matters: bool also counts as an integral type, so it has to be tested before
        // the integral branch or it would read "int".
        if constexpr (JsonRecord<T>)
            return fromStd(T::recordName);
        else if constexpr (TovraEnum<T>)
            return fromStd(EnumMeta<T>::typeName);
        else if constexpr (std::is_same_v<T, Json>)
            return u"Json"_s;
        else if constexpr (std::is_same_v<T, QString>)
            return u"String"_s;
        else if constexpr (std::is_same_v<T, bool>)
            return u"bool"_s;
        else if constexpr (std::is_integral_v<T>)
            return u"int"_s;
        else if constexpr (std::is_floating_point_v<T>)
            return u"double"_s;
        else
            return u"Object"_s;
    }
};

template <class T>
struct TypeName<std::optional<T>> {
    static QString get() { return TypeName<T>::get() + u'?'; }
};

template <class T>
struct TypeName<QList<T>> {
    static QString get() { return u"List<"_s + TypeName<T>::get() + u'>'; }
};

// Matches QString keys only; a map with another key type goes to the primary template.
template <class V>
struct TypeName<OrderedMap<QString, V>> {
    static QString get() { return u"Map<String, "_s + TypeName<V>::get() + u'>'; }
};

template <class T>
QString typeName()
{
    return TypeName<T>::get();
}

} // namespace tovra::detail
