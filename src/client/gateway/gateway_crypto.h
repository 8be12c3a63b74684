#pragma once
// The primitives behind the device identity and request signing: Ed25519 key
// pairs and signatures, SHA-256, secure random bytes and the base64url and PEM
// texts the gateway reads. All of them come from OpenSSL.
#include "common/traced_error.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <memory>
#include <stdexcept>

struct evp_pkey_st;
struct evp_md_ctx_st;

namespace tovra {

// A primitive failed or was handed a value of the wrong shape.
class GatewayCryptoError : public std::runtime_error, public TracedError {
public:
    using std::runtime_error::runtime_error;
};

// An Ed25519 key pair, kept as its 32-byte seed and 32-byte public key.
class Ed25519KeyPair {
public:
    static constexpr qsizetype keySize = 32;
    static constexpr qsizetype signatureSize = 64;

    // The pair of a seed; throws when the seed is not 32 bytes.
    static Ed25519KeyPair fromSeed(QByteArrayView seed);
    // A new pair from the system's secure random source.
    static Ed25519KeyPair generate();

    const QByteArray& seed() const { return seed_; }
    const QByteArray& publicKey() const { return publicKey_; }
    // The 64-byte signature of the message.
    QByteArray sign(QByteArrayView message) const;

private:
    Ed25519KeyPair(QByteArray seed, QByteArray publicKey, std::shared_ptr<evp_pkey_st> key);
    QByteArray seed_;
    QByteArray publicKey_;
    // Made once: deriving the key from the seed costs more than a signature.
    std::shared_ptr<evp_pkey_st> key_;
    // A signing context readied for the key, copied for each signature.
    std::shared_ptr<evp_md_ctx_st> signer_;
};

// `count` bytes from the system's cryptographically secure random source.
QByteArray secureRandomBytes(qsizetype count);
QByteArray sha256(QByteArrayView bytes);
// Base64url (RFC 4648 section 5) without trailing "=".
QString base64UrlNoPadding(QByteArrayView bytes);
// Base64url of the SHA-256 of the bytes, without trailing "=" (43 characters).
QString sha256Base64Url(QByteArrayView bytes);
// 18 secure random bytes in base64url without trailing "=" (24 characters).
QString randomBase64Url();
// The public key as the PEM text of its SubjectPublicKeyInfo (RFC 8410,
// RFC 7468): three lines, each ending in a line feed.
QString publicKeyToPem(QByteArrayView publicKey);

} // namespace tovra
