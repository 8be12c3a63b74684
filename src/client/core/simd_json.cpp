#include "core/simd_json.h"

#include <new>

#include "common/record.h"

#include <cstring>
#include <memory>

namespace tovra::simd {

namespace {

std::unique_ptr<ondemand::parser>& parserSlot()
{
    thread_local std::unique_ptr<ondemand::parser> parser;
    return parser;
}

std::string_view withoutTrailingBlanks(std::string_view token)
{
    while (!token.empty()
           && (token.back() == ' ' || token.back() == '\t' || token.back() == '\n' || token.back() == '\r'))
        token.remove_suffix(1);
    return token;
}

} // namespace

PaddedText::PaddedText(const QByteArray& text) : holder_(text)
{
    // Only the room behind the last byte counts: an array whose front was
    // cut off has its spare room before its data.
    if (holder_.isNull() || holder_.data_ptr().freeSpaceAtEnd() < padding)
        holder_ = paddedCopy(std::string_view(text.constData(), std::size_t(text.size())));
    data_ = holder_.constData();
    size_ = std::size_t(holder_.size());
}

simdjson::padded_string_view PaddedText::view() const
{
    return simdjson::padded_string_view(data_, size_, size_ + std::size_t(padding));
}

QByteArray paddedCopy(std::string_view text)
{
    QByteArray out;
    out.reserve(qsizetype(text.size()) + padding);
    out.append(text.data(), qsizetype(text.size()));
    return out;
}

ondemand::parser& threadParser()
{
    auto& parser = parserSlot();
    if (!parser) {
        parser = std::make_unique<ondemand::parser>();
        // Room beyond our own limit: the document and its root take levels
        // of their own, and our check must refuse a deep text before the
        // parser reaches its end (where it would write past its stack).
        if (parser->allocate(64 * 1024, maxDepth + 8) != simdjson::SUCCESS)
            throw std::bad_alloc();
    }
    return *parser;
}

void releaseLargeBuffers()
{
    auto& parser = parserSlot();
    if (parser && parser->capacity() > keptCapacity)
        parser.reset();
}

simdjson::error_code validate(ondemand::value value, std::size_t depth)
{
    using simdjson::SUCCESS;
    if (depth >= maxDepth)
        return simdjson::DEPTH_ERROR;
    ondemand::json_type type;
    if (auto error = value.type().get(type))
        return error;
    switch (type) {
    case ondemand::json_type::array: {
        ondemand::array array;
        if (auto error = value.get_array().get(array))
            return error;
        for (auto element : array) {
            ondemand::value item;
            if (auto error = std::move(element).get(item))
                return error;
            if (auto error = validate(item, depth + 1))
                return error;
        }
        return SUCCESS;
    }
    case ondemand::json_type::object: {
        ondemand::object object;
        if (auto error = value.get_object().get(object))
            return error;
        for (auto member : object) {
            ondemand::field field;
            if (auto error = std::move(member).get(field))
                return error;
            std::string_view key;
            if (auto error = field.unescaped_key().get(key))
                return error;
            if (auto error = validate(field.value(), depth + 1))
                return error;
        }
        return SUCCESS;
    }
    case ondemand::json_type::number: {
        const std::string_view token = withoutTrailingBlanks(value.raw_json_token());
        ondemand::number number;
        if (!value.get_number().get(number))
            return SUCCESS;
        // Integers beyond 64 bits are numbers to the tree decoder (it keeps
        // them as floating point); let it judge what simdjson does not take.
        return Json::accept(token) ? SUCCESS : simdjson::NUMBER_ERROR;
    }
    case ondemand::json_type::string: {
        std::string_view text;
        return value.get_string().get(text);
    }
    case ondemand::json_type::boolean: {
        bool flag = false;
        return value.get_bool().get(flag);
    }
    case ondemand::json_type::null: {
        bool isNull = false;
        if (auto error = value.is_null().get(isNull))
            return error;
        return isNull ? SUCCESS : simdjson::N_ATOM_ERROR;
    }
    }
    return simdjson::INCORRECT_TYPE;
}

simdjson::error_code rawJson(ondemand::value value, std::string_view& out)
{
    ondemand::json_type type;
    if (auto error = value.type().get(type))
        return error;
    if (type == ondemand::json_type::array) {
        ondemand::array array;
        if (auto error = value.get_array().get(array))
            return error;
        return array.raw_json().get(out);
    }
    if (type == ondemand::json_type::object) {
        ondemand::object object;
        if (auto error = value.get_object().get(object))
            return error;
        return object.raw_json().get(out);
    }
    out = withoutTrailingBlanks(value.raw_json_token());
    return simdjson::SUCCESS;
}

void fail(simdjson::error_code error)
{
    throw JsonReadError(std::string("Invalid JSON text: ") + simdjson::error_message(error));
}

void wrongKind(const char* expected, std::string_view rawJson)
{
    // The value was checked on its way in and nests at most maxDepth deep:
    // the tree decoder may read it to word the failure as it always has.
    const Json value = Json::parse(rawJson, nullptr, false);
    detail::wrongKind(expected, value);
}

} // namespace tovra::simd
