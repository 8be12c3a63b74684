#pragma once
// What the on-demand reader of large core replies needs around simdjson: a
// text with the padding the reader demands, a parser per thread, a check of
// a whole value (the reader itself skips what it does not read, unchecked),
// and the failures in the words the tree reader uses.

#include <QByteArray>

#include <simdjson.h>

#include <string_view>

namespace tovra::simd {

namespace ondemand = simdjson::ondemand;

// Arrays and objects nested deeper than this are refused. Real replies nest
// a few levels; the limit keeps every recursive reader (ours and the tree
// decoder's) far from the end of a worker's stack.
inline constexpr std::size_t maxDepth = 1024;

// Bytes a text must have readable behind its end for the reader.
inline constexpr qsizetype padding = simdjson::SIMDJSON_PADDING;

// A JSON text the reader can iterate: the caller's bytes when they have the
// padding behind them, else a padded copy.
class PaddedText {
public:
    explicit PaddedText(const QByteArray& text);
    simdjson::padded_string_view view() const;
    const char* data() const { return data_; }
    std::size_t size() const { return size_; }

private:
    QByteArray holder_;
    const char* data_ = nullptr;
    std::size_t size_ = 0;
};

// The bytes of a text with the reader's padding reserved behind them, so that
// PaddedText takes them without a copy.
QByteArray paddedCopy(std::string_view text);

// Texts up to this size keep the thread's parser's buffers for the next
// reply. A parser's buffers are several times its text; every worker thread
// keeps its own, so buffers kept for a reply of megabytes (the groups, a
// configuration) would hold tens of MiB for nothing once it is read.
inline constexpr std::size_t keptCapacity = std::size_t(256) << 10;

// The calling thread's parser. A parser keeps buffers for the largest text it
// has read; after a large one they are given back.
ondemand::parser& threadParser();
void releaseLargeBuffers();

// Gives a very large text's buffers back when a reading ends.
struct ReleaseLargeBuffers {
    ReleaseLargeBuffers() = default;
    ReleaseLargeBuffers(const ReleaseLargeBuffers&) = delete;
    ReleaseLargeBuffers& operator=(const ReleaseLargeBuffers&) = delete;
    ~ReleaseLargeBuffers() { releaseLargeBuffers(); }
};

// Checks the whole value as a full decoder would (structure, escapes,
// numbers, nesting depth); the value is consumed.
simdjson::error_code validate(ondemand::value value, std::size_t depth = 0);

// The value as JSON text, pointing into the document (a scalar without the
// blanks behind it); the value is consumed.
simdjson::error_code rawJson(ondemand::value value, std::string_view& out);

// The reader's failure as a decoding error, with simdjson's explanation.
[[noreturn]] void fail(simdjson::error_code error);

// The tree reader's "wrong kind" failure for a value given as JSON text.
[[noreturn]] void wrongKind(const char* expected, std::string_view rawJson);

} // namespace tovra::simd
