#pragma once
// AES-256-GCM with a 12-byte nonce and a 16-byte tag, no associated data: the
// cipher of the runtime-profile cache, whose envelope keeps nonce, cipher
// text and tag apart.
#include <QByteArray>

#include <optional>

namespace tovra {

struct SealedBytes {
    QByteArray nonce;      // 12 bytes, random for every encryption
    QByteArray cipherText; // as long as the plain text
    QByteArray mac;        // 16 bytes
};

class RuntimeCacheCipher {
public:
    static constexpr int keySize = 32;
    static constexpr int nonceSize = 12;
    static constexpr int macSize = 16;

    // Nothing when the key is not 32 bytes or the random source fails.
    static std::optional<SealedBytes> encrypt(const QByteArray& key, const QByteArray& plain);
    // Nothing for a wrong key, nonce or tag, or altered bytes.
    static std::optional<QByteArray> decrypt(const QByteArray& key, const SealedBytes& sealed);
    // `size` bytes from the cryptographic random source; nothing on failure.
    static std::optional<QByteArray> randomBytes(int size);
};

} // namespace tovra
