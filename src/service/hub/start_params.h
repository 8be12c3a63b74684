#pragma once

#include <string>
#include <string_view>
#include <variant>

namespace tovra::helper {

// The body of a start request.
struct StartParams {
    std::string path;
    std::string arg;
    bool operator==(const StartParams&) const = default;
};

// Reads a start body: an object with string members `path` and `arg` (other
// members skipped), or an array of exactly those two strings. On a fault the
// result is its description, ending with " at line L column C".
std::variant<StartParams, std::string> read_start_params(std::string_view body);

} // namespace tovra::helper
