#pragma once

#include <cstdint>
#include <string_view>

// The helper's wire constants, shared by the routes, the host and the tests.
namespace tovra::helper {

inline constexpr std::string_view SERVICE_NAME = "tovraHelperService";
inline constexpr std::string_view HELPER_VERSION = "0.1.0";
inline constexpr std::string_view TOKEN_HEADER = "x-tovra-helper-token";
inline constexpr std::string_view LISTEN_HOST = "127.0.0.1";
inline constexpr std::uint16_t LISTEN_PORT = 47890;

// The only Host values we serve; anything else may be a page reached through
// DNS rebinding and is refused before any route runs.
inline constexpr std::string_view ALLOWED_HOSTS[] = {"127.0.0.1:47890", "localhost:47890"};

// Limits on outside input: the start body and one line of the core's output.
inline constexpr std::size_t MAX_START_BODY = 64 * 1024;
inline constexpr std::size_t MAX_CORE_LINE = 64 * 1024;

// The file name the core must have, beside the helper's own executable.
inline constexpr std::string_view CORE_FILE_NAME = "tovraCore.exe";

} // namespace tovra::helper
