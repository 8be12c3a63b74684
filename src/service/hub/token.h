#pragma once

#include <optional>
#include <string_view>

namespace tovra::helper {

// True exactly when the header is present and equals the expected digest byte
// for byte; compared in constant time so the token cannot be guessed by timing.
bool token_matches(std::optional<std::string_view> header, std::string_view expected);

} // namespace tovra::helper
