/*
 * Converts between UTF-8 and UTF-16 and turns Windows error codes into text. Both conversions ask
 * the API for the length first, then fill a string of exactly that size; os_error_text uses
 * to_utf8 for the system's wide message.
 */
#include "windows/win_text.h"

namespace tovra::helper {

std::optional<std::wstring> to_wide(std::string_view text)
{
    // The API fails on a zero length, so empty text is answered here and not taken for invalid.
    if (text.empty())
        return std::wstring();
    // The API takes the length as an int, hence the upper bound.
    if (text.find('\0') != std::string_view::npos || text.size() > 0x7FFFFFFF)
        return std::nullopt;
    const int size = static_cast<int>(text.size());
    const int n = ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), size, nullptr, 0);
    if (n <= 0)
        return std::nullopt;
    std::wstring wide(static_cast<std::size_t>(n), L'\0');
    ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), size, wide.data(), n);
    return wide;
}

std::string to_utf8(std::wstring_view text)
{
    if (text.empty() || text.size() > 0x7FFFFFFF)
        return {};
    const int size = static_cast<int>(text.size());
    const int n = ::WideCharToMultiByte(CP_UTF8, 0, text.data(), size, nullptr, 0, nullptr, nullptr);
    if (n <= 0)
        return {};
    std::string utf8(static_cast<std::size_t>(n), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, text.data(), size, utf8.data(), n, nullptr, nullptr);
    return utf8;
}

std::string os_error_text(DWORD error)
{
    wchar_t* buffer = nullptr;
    const DWORD n =
        ::FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                         nullptr, error, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    // On failure buffer stays null and the view is empty, so the text becomes "Unknown error" plus
    // the code.
    std::wstring_view message(buffer, buffer ? n : 0);
    while (!message.empty()
           && (message.back() == L' ' || message.back() == L'\r' || message.back() == L'\n' || message.back() == L'\t'))
        message.remove_suffix(1);
    std::string text = message.empty() ? "Unknown error" : to_utf8(message);
    if (buffer)
        ::LocalFree(buffer);
    return text + " (os error " + std::to_string(error) + ")";
}

} // namespace tovra::helper
