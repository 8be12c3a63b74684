#pragma once
// Either a value or an error text. Its text form names the value type:
// "Result<Json>(data: ..., type: ResultType.success, message: )".
#include "common/record.h"
#include "enum/enum.h"

#include <QString>

#include <optional>

namespace tovra {

namespace detail {
template <class T>
QString resultTypeName()
{
    if constexpr (JsonRecord<T>)
        return fromStd(T::recordName);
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
} // namespace detail

template <class T>
struct Result {
    std::optional<T> data;
    ResultType type = ResultType::success;
    QString message;

    static Result success(T value) { return Result{std::move(value), ResultType::success, QString()}; }
    static Result error(QString text) { return Result{std::nullopt, ResultType::error, std::move(text)}; }

    bool isSuccess() const { return type == ResultType::success; }

    // Results of different value types are different C++ types, so never equal.
    bool operator==(const Result&) const = default;
};

template <class T>
QString toString(const Result<T>& r)
{
    return QStringLiteral("Result<") + detail::resultTypeName<T>() + QStringLiteral(">(data: ")
        + JsonCodec<std::optional<T>>::show(r.data) + QStringLiteral(", type: ") + enumDiagnostic(r.type)
        + QStringLiteral(", message: ") + r.message + u')';
}

} // namespace tovra
