#pragma once
// Fractional order keys: texts whose plain character order is the order of the
// rows they label, so a key can be made before any other key without
// renumbering the rest. A key is a variable-length integer part (a head letter
// fixing its length, then base-62 digits) and an optional fraction that never
// ends in "0". The first key is "a0".
#include <QString>
#include <QStringList>

#include <optional>
#include <stdexcept>

namespace tovra {

// A key that is not a valid order key, or keys in the wrong order.
class OrderKeyError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class Indexing {
public:
    // A key strictly between a and b; an absent bound is open. With both
    // absent, "a0".
    QString generateKeyBetween(const std::optional<QString>& a, const std::optional<QString>& b) const;

    // n ascending keys from "a0"; empty when n < 1.
    QStringList generateNKeysBetween(int n) const;
};

// The process-wide instance (it has no state).
const Indexing& indexing();

} // namespace tovra
