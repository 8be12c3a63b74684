#include "gateway/gateway_crypto.h"

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <memory>

using namespace Qt::StringLiterals;

namespace tovra {

namespace {

using MdCtx = std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)>;

const unsigned char* bytesOf(QByteArrayView view) { return reinterpret_cast<const unsigned char*>(view.data()); }

std::shared_ptr<EVP_PKEY> privateKeyOf(QByteArrayView seed)
{
    if (seed.size() != Ed25519KeyPair::keySize)
        throw GatewayCryptoError("An Ed25519 seed has 32 bytes");
    std::shared_ptr<EVP_PKEY> key(
        EVP_PKEY_new_raw_private_key(EVP_PKEY_ED25519, nullptr, bytesOf(seed), size_t(seed.size())), &EVP_PKEY_free);
    if (!key)
        throw GatewayCryptoError("Ed25519 is not available");
    return key;
}

} // namespace

Ed25519KeyPair::Ed25519KeyPair(QByteArray seed, QByteArray publicKey, std::shared_ptr<EVP_PKEY> key)
    : seed_(std::move(seed)), publicKey_(std::move(publicKey)), key_(std::move(key)),
      signer_(EVP_MD_CTX_new(), &EVP_MD_CTX_free)
{
    if (!signer_ || EVP_DigestSignInit(signer_.get(), nullptr, nullptr, nullptr, key_.get()) != 1)
        throw GatewayCryptoError("Ed25519 signing is not available");
}

Ed25519KeyPair Ed25519KeyPair::fromSeed(QByteArrayView seed)
{
    auto key = privateKeyOf(seed);
    QByteArray publicKey(keySize, Qt::Uninitialized);
    size_t length = size_t(keySize);
    if (EVP_PKEY_get_raw_public_key(key.get(), reinterpret_cast<unsigned char*>(publicKey.data()), &length) != 1
        || length != size_t(keySize))
        throw GatewayCryptoError("Ed25519 public key not available");
    return Ed25519KeyPair(seed.toByteArray(), publicKey, std::move(key));
}

Ed25519KeyPair Ed25519KeyPair::generate() { return fromSeed(secureRandomBytes(keySize)); }

QByteArray Ed25519KeyPair::sign(QByteArrayView message) const
{
    // A copy of the context made ready once: readying one for the key (the
    // algorithm looked up among the providers) costs a fifth of a signature.
    // The copy only reads the original, so threads may sign at once.
    MdCtx ctx(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    QByteArray signature(signatureSize, Qt::Uninitialized);
    size_t length = size_t(signatureSize);
    if (!ctx || EVP_MD_CTX_copy_ex(ctx.get(), signer_.get()) != 1
        || EVP_DigestSign(ctx.get(), reinterpret_cast<unsigned char*>(signature.data()), &length, bytesOf(message),
                          size_t(message.size()))
               != 1
        || length != size_t(signatureSize))
        throw GatewayCryptoError("Ed25519 signing failed");
    return signature;
}

QByteArray secureRandomBytes(qsizetype count)
{
    QByteArray out(count, Qt::Uninitialized);
    if (count > 0 && RAND_bytes(reinterpret_cast<unsigned char*>(out.data()), int(count)) != 1)
        throw GatewayCryptoError("The secure random source failed");
    return out;
}

QByteArray sha256(QByteArrayView bytes)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    // Looked up among the providers once, not at each digest.
    static EVP_MD* const fetched = EVP_MD_fetch(nullptr, "SHA256", nullptr);
    const EVP_MD* md = fetched ? fetched : EVP_sha256();
    if (EVP_Digest(bytes.data(), size_t(bytes.size()), digest, &length, md, nullptr) != 1)
        throw GatewayCryptoError("SHA-256 is not available");
    return QByteArray(reinterpret_cast<const char*>(digest), qsizetype(length));
}

QString base64UrlNoPadding(QByteArrayView bytes)
{
    return QString::fromLatin1(
        bytes.toByteArray().toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

QString sha256Base64Url(QByteArrayView bytes) { return base64UrlNoPadding(sha256(bytes)); }

QString randomBase64Url()
{
    // Drawn from the secure source for several at a time, per thread: a draw
    // costs as much as the rest of a small request's headers. What is drawn
    // is handed out once and names nothing secret (a nonce, a device id).
    constexpr qsizetype size = 18;
    constexpr qsizetype batch = 64;
    thread_local QByteArray drawn;
    thread_local qsizetype used = 0;
    if (used == drawn.size()) {
        drawn = secureRandomBytes(size * batch);
        used = 0;
    }
    const QByteArrayView next = QByteArrayView(drawn).sliced(used, size);
    used += size;
    return base64UrlNoPadding(next);
}

QString publicKeyToPem(QByteArrayView publicKey)
{
    if (publicKey.size() != Ed25519KeyPair::keySize)
        throw GatewayCryptoError("An Ed25519 public key has 32 bytes");
    // DER SubjectPublicKeyInfo: SEQUENCE { SEQUENCE { OID 1.3.101.112 }, BIT STRING }.
    static const QByteArray prefix = QByteArray::fromHex("302a300506032b6570032100");
    const QByteArray base64 = (prefix + publicKey.toByteArray()).toBase64();
    QString pem = u"-----BEGIN PUBLIC KEY-----\n"_s;
    for (qsizetype at = 0; at < base64.size(); at += 64)
        pem += QString::fromLatin1(base64.mid(at, 64)) + u'\n';
    pem += u"-----END PUBLIC KEY-----\n"_s;
    return pem;
}

} // namespace tovra
