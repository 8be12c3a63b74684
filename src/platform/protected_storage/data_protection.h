#pragma once
// Per-user data protection: seals bytes that the caller keeps wherever it
// likes (a preference value, for instance); only the same user on the same
// machine can open them again. Unlike ProtectedStorage, nothing is kept here.
#include <QByteArray>

#include <optional>

namespace tovra::platform {

class DataProtection {
public:
    virtual ~DataProtection() = default;

    // The sealed form of the bytes; none when they could not be sealed.
    virtual std::optional<QByteArray> protect(const QByteArray& plain) = 0;
    // The bytes a protect() of this user sealed; none for anything else
    // (damaged, sealed by another user, or never sealed).
    virtual std::optional<QByteArray> unprotect(const QByteArray& sealed) const = 0;
};

// The process-wide protection of the signed-in user, made on first use.
DataProtection& dataProtection();

} // namespace tovra::platform
