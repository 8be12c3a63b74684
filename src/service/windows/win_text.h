#pragma once

#include <windows.h>

#include <optional>
#include <string>
#include <string_view>

namespace tovra::helper {

// UTF-8 to UTF-16; nothing when the text is not valid UTF-8 or holds a NUL,
// which no Windows path or command line can carry.
std::optional<std::wstring> to_wide(std::string_view text);
std::string to_utf8(std::wstring_view text);

// The system's message for an error code, trailing white space removed,
// followed by " (os error <code>)".
std::string os_error_text(DWORD error);

} // namespace tovra::helper
