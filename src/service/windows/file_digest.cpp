/*
 * Hashes an open file with the system's cryptography provider and returns the digest as text. A
 * small owner class holds the provider and hash handles and frees them on every return path; a
 * failure at any step yields no digest, never a partial one.
 */
#include "windows/file_digest.h"

#include <bcrypt.h>

namespace tovra::helper {
namespace {

constexpr DWORD READ_CHUNK = 4096;
constexpr ULONG SHA256_SIZE = 32;

bool succeeded(NTSTATUS status) { return status >= 0; }

class Sha256 {
public:
    Sha256()
    {
        // If creating the hash fails, the handle is put back to null, so ok() reports it and the
        // destructor skips it.
        if (succeeded(::BCryptOpenAlgorithmProvider(&algorithm_, BCRYPT_SHA256_ALGORITHM, nullptr, 0))
            && !succeeded(::BCryptCreateHash(algorithm_, &hash_, nullptr, 0, nullptr, 0, 0)))
            hash_ = nullptr;
    }
    ~Sha256()
    {
        if (hash_)
            ::BCryptDestroyHash(hash_);
        if (algorithm_)
            ::BCryptCloseAlgorithmProvider(algorithm_, 0);
    }
    Sha256(const Sha256&) = delete;
    Sha256& operator=(const Sha256&) = delete;

    bool ok() const { return hash_ != nullptr; }
    bool update(unsigned char* data, ULONG size) { return succeeded(::BCryptHashData(hash_, data, size, 0)); }
    bool finish(unsigned char (&digest)[SHA256_SIZE])
    {
        return succeeded(::BCryptFinishHash(hash_, digest, SHA256_SIZE, 0));
    }

private:
    BCRYPT_ALG_HANDLE algorithm_ = nullptr;
    BCRYPT_HASH_HANDLE hash_ = nullptr;
};

} // namespace

std::optional<std::string> sha256_hex_of(HANDLE file)
{
    Sha256 sha;
    if (!sha.ok())
        return std::nullopt;
    // Rewinds first, because the handle may have been read before and reads move its position.
    LARGE_INTEGER start{};
    if (!::SetFilePointerEx(file, start, nullptr, FILE_BEGIN))
        return std::nullopt;
    unsigned char buffer[READ_CHUNK];
    for (;;) {
        DWORD n = 0;
        if (!::ReadFile(file, buffer, READ_CHUNK, &n, nullptr))
            return std::nullopt;
        // A successful read of zero bytes marks the end of the file.
        if (n == 0)
            break;
        if (!sha.update(buffer, n))
            return std::nullopt;
    }
    unsigned char digest[SHA256_SIZE];
    if (!sha.finish(digest))
        return std::nullopt;
    static constexpr char HEX[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(2 * SHA256_SIZE);
    // The high half of each byte comes first: 0xA7 gives "a" and then "7".
    for (unsigned char byte : digest) {
        hex.push_back(HEX[byte >> 4]);
        hex.push_back(HEX[byte & 0xF]);
    }
    return hex;
}

} // namespace tovra::helper
