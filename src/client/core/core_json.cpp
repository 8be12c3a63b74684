#include "core/core_json.h"

#include "common/worker_task.h"
#include "core/simd_json.h"
#include "enum/enum.h"

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

namespace tovra {

namespace {

namespace ondemand = simdjson::ondemand;

// The whole message checked as the tree decoder would check it; false sends
// the message down the tree decoder's path, which then words the failure.
bool checked(ondemand::parser& parser, const simd::PaddedText& text)
{
    ondemand::document document;
    if (parser.iterate(text.view()).get(document))
        return false;
    ondemand::object message;
    if (document.get_object().get(message))
        return false;
    for (auto member : message) {
        ondemand::field field;
        std::string_view key;
        if (std::move(member).get(field) || field.unescaped_key().get(key) || simd::validate(field.value(), 1))
            return false;
    }
    // Nothing may follow the object.
    return document.current_location().error() == simdjson::OUT_OF_BOUNDS;
}

// The top-level values of a checked message as JSON texts; a repeated key
// keeps its last value, as the tree decoder does.
std::optional<std::vector<std::pair<std::string, std::string_view>>> topLevel(ondemand::parser& parser,
                                                                              const simd::PaddedText& text)
{
    std::vector<std::pair<std::string, std::string_view>> out;
    ondemand::document document;
    ondemand::object message;
    if (parser.iterate(text.view()).get(document) || document.get_object().get(message))
        return std::nullopt;
    for (auto member : message) {
        ondemand::field field;
        std::string_view key;
        std::string_view raw;
        if (std::move(member).get(field) || field.unescaped_key().get(key) || simd::rawJson(field.value(), raw))
            return std::nullopt;
        auto same = std::find_if(out.begin(), out.end(), [&](const auto& kv) { return kv.first == key; });
        if (same != out.end())
            same->second = raw;
        else
            out.emplace_back(std::string(key), raw);
    }
    return out;
}

// A reply to "getProxies" with its data kept as text; none for every other
// message and for replies the tree decoder must read.
std::optional<ActionResult> readProxiesReply(const QByteArray& utf8)
{
    const simd::PaddedText text(utf8);
    const simd::ReleaseLargeBuffers release;
    ondemand::parser& parser = simd::threadParser();
    if (!checked(parser, text))
        return std::nullopt;
    const auto values = topLevel(parser, text);
    if (!values)
        return std::nullopt;
    Json envelope = Json::object();
    std::string_view data;
    for (const auto& [key, raw] : *values) {
        if (key == "data")
            data = raw;
        else
            envelope[key] = Json::parse(raw);
    }
    const auto method = envelope.find("method");
    const auto id = envelope.find("id");
    if (method == envelope.end() || !method->is_string()
        || method->get_ref<const std::string&>() != enumText(ActionMethod::getProxies) || id == envelope.end()
        || !id->is_string() || id->get_ref<const std::string&>().empty() || !data.starts_with('{'))
        return std::nullopt;
    ActionResult result = fromJson<ActionResult>(envelope);
    result.rawData = simd::paddedCopy(data);
    return result;
}

Json parseJson(const QByteArray& utf8) { return Json::parse(utf8.constData(), utf8.constData() + utf8.size()); }

} // namespace

QCoro::Task<Json> decodeCoreJson(QByteArray utf8, qsizetype characters)
{
    if (characters < backgroundDecodeThreshold)
        co_return parseJson(utf8);
    // The worker gets its own share of the text; the parameter keeps this
    // frame's until the await is over (see worker_task.h).
    auto decoding = onWorker([bytes = utf8] { return parseJson(bytes); });
    Json json = co_await decoding;
    co_return json;
}

bool nestsWithin(std::string_view text, std::size_t limit)
{
    std::size_t depth = 0;
    bool quoted = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (quoted) {
            if (c == '\\')
                ++i;
            else if (c == '"')
                quoted = false;
            continue;
        }
        switch (c) {
        case '"':
            quoted = true;
            break;
        case '[':
        case '{':
            if (++depth > limit)
                return false;
            break;
        case ']':
        case '}':
            if (depth > 0)
                --depth;
            break;
        default:
            break;
        }
    }
    return true;
}

ActionResult readCoreMessage(const QByteArray& utf8)
{
    const std::string_view text(utf8.constData(), std::size_t(utf8.size()));
    // Checked on the way, to a bounded depth.
    if (text.find("\"getProxies\"") != std::string_view::npos)
        if (auto reply = readProxiesReply(utf8))
            return std::move(*reply);
    // The tree decoder and the records' readers recurse once per level.
    if (!nestsWithin(text, simd::maxDepth))
        throw std::runtime_error("the message nests deeper than " + std::to_string(simd::maxDepth) + " levels");
    Json json = Json::parse(text);
    if (!json.is_object())
        throw std::runtime_error("the message is not a JSON object");
    return fromJsonTakingData<ActionResult>(json);
}

ActionResult readCoreBytes(const QByteArray& bytes)
{
    if (!simdjson::validate_utf8(bytes.constData(), std::size_t(bytes.size())))
        throw std::runtime_error("the message is not valid UTF-8");
    return readCoreMessage(bytes.trimmed());
}

QCoro::Task<ActionResult> decodeCoreMessage(QByteArray bytes)
{
    // A message holds at least a character per byte: the long texts go to
    // the worker as the decoders of texts do.
    if (bytes.size() < backgroundDecodeThreshold)
        co_return readCoreBytes(bytes);
    // As in decodeCoreJson.
    auto reading = onWorker([copy = bytes] { return readCoreBytes(copy); });
    ActionResult result = co_await reading;
    co_return result;
}

} // namespace tovra
