#pragma once

#include <windows.h>

#include <optional>
#include <string>

namespace tovra::helper {

// The SHA-256 of everything readable through `file` from its start, as 64
// lower-case hexadecimal digits, computed with the system's cryptography
// provider in reads of 4,096 bytes. Nothing on a read or provider failure.
std::optional<std::string> sha256_hex_of(HANDLE file);

} // namespace tovra::helper
