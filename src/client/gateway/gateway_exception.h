#pragma once
// The error record of every gateway call. Its text form is exactly `message`.
#include "common/traced_error.h"

#include <QString>

#include <exception>
#include <optional>
#include <stdexcept>

namespace tovra {

class GatewayException : public std::runtime_error, public TracedError {
public:
    GatewayException(QString message, std::optional<int> statusCode = std::nullopt,
                     std::optional<QString> code = std::nullopt);

    const QString& message() const { return message_; }
    const std::optional<int>& statusCode() const { return statusCode_; }
    const std::optional<QString>& code() const { return code_; }
    const QString& toString() const { return message_; }

    bool operator==(const GatewayException& other) const
    {
        return message_ == other.message_ && statusCode_ == other.statusCode_ && code_ == other.code_;
    }

private:
    QString message_;
    std::optional<int> statusCode_;
    std::optional<QString> code_;
};

// What the account helpers and the shell's error texts read of any error:
// its text form (the message of a GatewayException, the text of a thrown
// text, what() of anything else), for a GatewayException its code and HTTP
// status, and whether the HTTP client itself failed (no answer, a refused or
// broken connection, a bad certificate; its socket errors come the same way).
struct ErrorParts {
    QString text;
    std::optional<QString> code;
    std::optional<int> statusCode = std::nullopt;
    bool transport = false;

    static ErrorParts of(std::exception_ptr error);
};

} // namespace tovra
