#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace tovra::helper {

// Turns the core's error output into log lines: one "\n" and then one "\r"
// before it are removed, a last line without "\n" is kept whole, bytes that are
// not UTF-8 become U+FFFD, and a line longer than MAX_CORE_LINE is cut (the
// rest of it up to the next "\n" is dropped).
class CoreOutputLines {
public:
    using Sink = std::function<void(std::string_view)>;

    explicit CoreOutputLines(Sink sink) : sink_(std::move(sink)) {}

    void feed(std::string_view bytes);
    // The end of the stream: emits a pending last line.
    void finish();

private:
    void emit_line(bool ended_by_newline);

    Sink sink_;
    std::string line_;
    bool cut_ = false;
    bool pending_ = false;
};

// Valid UTF-8 stays as it is; every ill-formed sequence becomes U+FFFD.
std::string utf8_lossy(std::string_view bytes);

} // namespace tovra::helper
