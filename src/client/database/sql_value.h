#pragma once
// The values that cross the boundary to SQLite: NULL, a 64-bit integer or a
// text. Every column of the client's tables is INTEGER or TEXT.
#include "common/traced_error.h"

#include <QList>
#include <QString>

#include <stdexcept>
#include <variant>

namespace tovra {

using SqlValue = std::variant<std::monostate, qint64, QString>;

inline bool isSqlNull(const SqlValue& v) { return std::holds_alternative<std::monostate>(v); }

enum class SqlType { Integer, Text };

// A statement that SQLite refused, or a connection that could not be opened.
class SqliteException : public std::runtime_error, public TracedError {
public:
    SqliteException(int code, const std::string& message) : std::runtime_error(message), code_(code) {}
    int code() const { return code_; }

private:
    int code_;
};

// A row that the table description refused before writing it.
class InvalidDataException : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A stored value that does not decode as its column says.
class SqlReadException : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

} // namespace tovra
