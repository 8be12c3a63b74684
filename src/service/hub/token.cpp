#include "hub/token.h"

#include <openssl/crypto.h>

namespace tovra::helper {

bool token_matches(std::optional<std::string_view> header, std::string_view expected)
{
    if (!header || expected.size() != 64 || header->size() != expected.size())
        return false;
    return CRYPTO_memcmp(header->data(), expected.data(), expected.size()) == 0;
}

}  // namespace tovra::helper
