#pragma once
// Per-user protected storage for secrets (passwords, private keys, tokens,
// cache keys): small values kept by name, never as plain text on disk.
#include <QByteArray>
#include <QString>

#include <optional>

namespace tovra::platform {

class ProtectedStorage {
public:
    virtual ~ProtectedStorage() = default;

    // Keeps the value under the name, replacing an older one. False when it
    // could not be kept (the old value, if any, stays).
    virtual bool put(const QString& name, const QByteArray& value) = 0;
    // The value kept under the name; nothing when there is none or it cannot
    // be read back (damaged, or sealed with another key).
    virtual std::optional<QByteArray> get(const QString& name) const = 0;
    // Forgets the value; true also when there was none.
    virtual bool remove(const QString& name) = 0;
};

// The process-wide storage of the signed-in user, made on first use.
ProtectedStorage& protectedStorage();

} // namespace tovra::platform
