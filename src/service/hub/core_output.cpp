/*
 * Cuts a byte stream that arrives in arbitrary pieces into lines and hands each one to the sink as
 * valid UTF-8. Bytes collect in line_ across calls to feed, and finish has to be called at the end
 * to release a last line without a newline. Conversion waits for the whole line, so a character
 * split between two pieces survives.
 */
#include "hub/core_output.h"

#include "hub/helper_protocol.h"

namespace tovra::helper {

namespace {

// Length of the valid UTF-8 sequence at the start of `s`, or 0 when the lead
// byte and its continuation bytes do not form one.
std::size_t valid_sequence(std::string_view s)
{
    // Needs a non-empty `s`.
    const auto b0 = static_cast<unsigned char>(s[0]);
    if (b0 < 0x80)
        return 1;
    std::size_t n = 0;
    unsigned char lo = 0x80;
    unsigned char hi = 0xBF;
    // 0xC0 and 0xC1 could just start overlong forms. The narrowed second byte below rules out
    // other overlong forms, surrogates and values above U+10FFFF: ED A0 80 fails because A0
    // exceeds 9F.
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        n = 2;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        n = 3;
        if (b0 == 0xE0)
            lo = 0xA0;
        if (b0 == 0xED)
            hi = 0x9F;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        n = 4;
        if (b0 == 0xF0)
            lo = 0x90;
        if (b0 == 0xF4)
            hi = 0x8F;
    } else {
        return 0;
    }
    if (s.size() < n)
        return 0;
    for (std::size_t i = 1; i < n; ++i) {
        const auto b = static_cast<unsigned char>(s[i]);
        if (b < (i == 1 ? lo : 0x80) || b > (i == 1 ? hi : 0xBF))
            return 0;
    }
    return n;
}

} // namespace

std::string utf8_lossy(std::string_view bytes)
{
    std::string out;
    out.reserve(bytes.size());
    while (!bytes.empty()) {
        const std::size_t n = valid_sequence(bytes);
        if (n > 0) {
            out.append(bytes.substr(0, n));
            bytes.remove_prefix(n);
        } else {
            out.append("\xEF\xBF\xBD");
            // Moves on by one byte, so a truncated E2 82 yields two replacement characters.
            bytes.remove_prefix(1);
        }
    }
    return out;
}

void CoreOutputLines::feed(std::string_view bytes)
{
    while (!bytes.empty()) {
        const std::size_t end = bytes.find('\n');
        const std::string_view part = bytes.substr(0, end);
        if (!cut_) {
            // line_ holds at most MAX_CORE_LINE + 1 bytes, so this cannot wrap below zero.
            const std::size_t room = MAX_CORE_LINE + 1 - line_.size(); // one more for a "\r"
            line_.append(part.substr(0, room));
            cut_ = part.size() > room;
        }
        pending_ = true;
        if (end == std::string_view::npos)
            return;
        emit_line(true);
        bytes.remove_prefix(end + 1);
    }
}

void CoreOutputLines::finish()
{
    if (pending_)
        emit_line(false);
}

void CoreOutputLines::emit_line(bool ended_by_newline)
{
    if (ended_by_newline && !cut_ && !line_.empty() && line_.back() == '\r')
        line_.pop_back();
    // The cut may split a character; utf8_lossy then replaces its remaining bytes.
    if (line_.size() > MAX_CORE_LINE)
        line_.resize(MAX_CORE_LINE);
    sink_(utf8_lossy(line_));
    line_.clear();
    cut_ = false;
    pending_ = false;
}

} // namespace tovra::helper
