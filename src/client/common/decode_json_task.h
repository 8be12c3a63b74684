#pragma once
// Decoding of JSON texts into an expected type, on the calling thread or on a
// short-lived background worker for long texts.
#include "common/json.h"
#include "common/record.h"

#include <QCoro/QCoroFuture>
#include <QCoro/QCoroTask>
#include <QString>
#include <QtConcurrent/QtConcurrentRun>

#include <exception>
#include <memory>
#include <optional>

namespace tovra {

// Decodes `text` and reads it as T (Json takes any value); a text that is not
// JSON fails with the decoder's parse error, a value of another kind with a
// JsonReadError.
template <class T = Json>
T decodeJSON(const QString& text)
{
    const QByteArray utf8 = text.toUtf8();
    Json value = Json::parse(utf8.constBegin(), utf8.constEnd());
    if constexpr (std::is_same_v<T, Json>)
        return value;
    else
        return JsonCodec<T>::read(value);
}

namespace detail {
template <class T>
struct DecodeOutcome {
    std::optional<T> value;
    std::exception_ptr error;
};

template <class T>
QFuture<std::shared_ptr<DecodeOutcome<T>>> startDecode(QString text)
{
    return QtConcurrent::run([text = std::move(text)] {
        auto out = std::make_shared<DecodeOutcome<T>>();
        try {
            out->value.emplace(decodeJSON<T>(text));
        } catch (...) {
            out->error = std::current_exception();
        }
        return out;
    });
}
} // namespace detail

// `decodeJSON` on a short-lived background worker: the text is copied to it,
// the result handed back, and a failure rethrown here as it was thrown there.
template <class T = Json>
QCoro::Task<T> decodeJSONTask(QString text)
{
    // Kept out of the awaited expression: g++ 12 destroys temporaries of an
    // awaited expression twice when the coroutine later throws.
    auto pending = detail::startDecode<T>(std::move(text));
    const auto outcome = co_await pending;
    if (outcome->error)
        std::rethrow_exception(outcome->error);
    co_return std::move(*outcome->value);
}

} // namespace tovra
