#pragma once
// Either a value or an error text. Its text form names the value type:
// "Result<Json>(data: ..., type: ResultType.success, message: )".
#include "common/record.h"
#include "enum/enum.h"
#include "models/type_name.h"

#include <QString>

#include <optional>

namespace tovra {

using namespace Qt::StringLiterals;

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
    return u"Result<"_s + detail::typeName<T>() + u">(data: "_s + JsonCodec<std::optional<T>>::show(r.data)
           + u", type: "_s + enumDiagnostic(r.type) + u", message: "_s + r.message + u')';
}

} // namespace tovra
