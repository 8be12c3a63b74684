/*
 * Implements protected storage over a plain hash that tests can read and fill directly, so values
 * last no longer than the object.
 */
#pragma once
// Protected storage kept in memory, for tests. `failPuts` makes every put fail.
#include "platform/protected_storage/protected_storage.h"

#include <QHash>

namespace tovra {

class FakeProtectedStorage final : public platform::ProtectedStorage {
public:
    bool put(const QString& name, const QByteArray& value) override
    {
        // Tested before the insert, so a refused put keeps the old value and does not count.
        if (failPuts)
            return false;
        values.insert(name, value);
        ++puts;
        return true;
    }
    std::optional<QByteArray> get(const QString& name) const override
    {
        auto it = values.constFind(name);
        if (it == values.cend())
            return std::nullopt;
        return *it;
    }
    bool remove(const QString& name) override
    {
        // Removing an absent name succeeds too, and failPuts has no effect here.
        values.remove(name);
        return true;
    }

    QHash<QString, QByteArray> values;
    bool failPuts = false;
    int puts = 0;
};

} // namespace tovra
