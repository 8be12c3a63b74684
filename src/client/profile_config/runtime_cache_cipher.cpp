/*
 * Encrypts and decrypts whole byte arrays through OpenSSL's EVP interface, returning nothing on
 * failure. Both directions check sizes first, then run init, update and final in one chain that
 * stops at the first failing call, and the context frees itself on every way out. The nonce and
 * tag that encrypt returns must reach decrypt together with the cipher text.
 */
#include "profile_config/runtime_cache_cipher.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <limits>
#include <memory>

namespace tovra {

namespace {

using Context = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

const unsigned char* bytes(const QByteArray& b) { return reinterpret_cast<const unsigned char*>(b.constData()); }

// data() detaches a shared array first, so writing here leaves other copies unchanged.
unsigned char* bytes(QByteArray& b) { return reinterpret_cast<unsigned char*>(b.data()); }

} // namespace

std::optional<QByteArray> RuntimeCacheCipher::randomBytes(int size)
{
    QByteArray out(size, Qt::Uninitialized);
    if (RAND_bytes(bytes(out), size) != 1)
        return std::nullopt;
    return out;
}

std::optional<SealedBytes> RuntimeCacheCipher::encrypt(const QByteArray& key, const QByteArray& plain)
{
    // EVP takes lengths as int and reads the key without being told its size, so both are checked
    // before the calls.
    if (key.size() != keySize || plain.size() > std::numeric_limits<int>::max())
        return std::nullopt;
    // A nonce used twice under one key breaks GCM, so no caller can supply one.
    auto nonce = randomBytes(nonceSize);
    if (!nonce)
        return std::nullopt;
    SealedBytes out{*nonce, QByteArray(plain.size(), Qt::Uninitialized), QByteArray(macSize, Qt::Uninitialized)};
    Context ctx(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
    int len = 0;
    int last = 0;
    // The tag exists only after the final call, so it is fetched last.
    if (!ctx || EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, bytes(key), bytes(out.nonce)) != 1
        || EVP_EncryptUpdate(ctx.get(), bytes(out.cipherText), &len, bytes(plain), int(plain.size())) != 1
        || EVP_EncryptFinal_ex(ctx.get(), bytes(out.cipherText) + len, &last) != 1
        || EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, macSize, bytes(out.mac)) != 1)
        return std::nullopt;
    return out;
}

std::optional<QByteArray> RuntimeCacheCipher::decrypt(const QByteArray& key, const SealedBytes& sealed)
{
    if (key.size() != keySize || sealed.nonce.size() != nonceSize || sealed.mac.size() != macSize
        || sealed.cipherText.size() > std::numeric_limits<int>::max())
        return std::nullopt;
    QByteArray plain(sealed.cipherText.size(), Qt::Uninitialized);
    QByteArray mac = sealed.mac;
    Context ctx(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
    int len = 0;
    int last = 0;
    // Plain text is written before it is authenticated: EVP_DecryptFinal_ex compares the tag,
    // which must therefore be set before it.
    const bool ok =
        ctx && EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, bytes(key), bytes(sealed.nonce)) == 1
        && EVP_DecryptUpdate(ctx.get(), bytes(plain), &len, bytes(sealed.cipherText), int(sealed.cipherText.size()))
               == 1
        && EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, macSize, mac.data()) == 1
        && EVP_DecryptFinal_ex(ctx.get(), bytes(plain) + len, &last) == 1;
    if (!ok) {
        // Nothing of an unauthenticated plain text is used.
        OPENSSL_cleanse(plain.data(), std::size_t(plain.size()));
        return std::nullopt;
    }
    return plain;
}

} // namespace tovra
