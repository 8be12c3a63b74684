#pragma once
// Whether a type is a std::optional, and the type it holds (the type itself
// when it is not one): the record readers, the table columns, the cell
// families and the QML mapping all treat a missing value apart.
#include <optional>
#include <type_traits>

namespace tovra::detail {

template <class T>
struct IsOptional : std::false_type {
    using Inner = T;
};
template <class T>
struct IsOptional<std::optional<T>> : std::true_type {
    using Inner = T;
};

} // namespace tovra::detail
