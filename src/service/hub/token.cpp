#include "hub/token.h"

namespace tovra::helper {

bool token_matches(std::optional<std::string_view> header, std::string_view expected)
{
    if (!header || expected.size() != 64 || header->size() != expected.size())
        return false;
    // Every byte is looked at whatever the earlier ones gave, so the time taken
    // tells nothing about how much of the token was right. The volatile
    // accumulator keeps the compiler from ending the loop early.
    volatile unsigned char difference = 0;
    for (std::size_t i = 0; i < expected.size(); ++i)
        difference = difference | static_cast<unsigned char>((*header)[i] ^ expected[i]);
    return difference == 0;
}

} // namespace tovra::helper
