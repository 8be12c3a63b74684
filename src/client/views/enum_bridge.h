#pragma once
// Enumerations in QML. Each enumeration a page needs is mirrored, value for
// value, as a Q_ENUM_NS of the QML namespace `Enums` (views/qml_enums.h,
// generated from the enumerations' own declarations at build time):
//
//   // C++: a view model's property of the mirrored type
//   Q_PROPERTY(tovra::qmlenums::Mode mode READ mode NOTIFY modeChanged)
//   // QML
//   visible: viewModel.mode === Enums.Mode.global
//
// toQml() and fromQml() cross between the two types; the text form of a value
// reaches QML as a text property beside it (enumQText of the C++ value).
#include "common/enum_meta.h"

#include <QString>

#include <optional>
#include <type_traits>

namespace tovra {

// QmlEnumOf<E>::type is the QML mirror of E (specialised in views/qml_enums.h).
template <class E>
struct QmlEnumOf;

template <class E>
concept QmlBridgedEnum = TovraEnum<E> && requires
{
    typename QmlEnumOf<E>::type;
};

template <QmlBridgedEnum E>
constexpr typename QmlEnumOf<E>::type toQml(E v)
{
    return static_cast<typename QmlEnumOf<E>::type>(v);
}

// The value QML handed over, or none when it is outside the enumeration (QML
// passes enumerations as plain numbers, so any number can arrive).
template <TovraEnum E>
constexpr std::optional<E> fromQml(int v)
{
    if (v < 0 || std::size_t(v) >= EnumMeta<E>::size)
        return std::nullopt;
    return static_cast<E>(v);
}

} // namespace tovra
