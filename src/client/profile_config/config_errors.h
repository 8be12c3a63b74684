#pragma once
// Failures of turning a profile into the document the core runs. The text is
// what the user sees; it never holds a secret of the configuration.
#include "common/traced_error.h"

#include <QString>

#include <stdexcept>

namespace tovra {

class ProfileConfigError : public std::runtime_error, public TracedError {
public:
    explicit ProfileConfigError(const QString& message) : std::runtime_error(message.toStdString()), message_(message)
    {}
    const QString& message() const { return message_; }

private:
    QString message_;
};

// A value of another kind than the one the configuration format (or the
// override script's contract) asks for.
class ConfigTypeError : public ProfileConfigError {
public:
    using ProfileConfigError::ProfileConfigError;
};

} // namespace tovra
