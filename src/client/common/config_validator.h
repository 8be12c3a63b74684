#pragma once
// The core's check of a configuration file, as the profile download needs it.
// The core controller implements it (the actions hand in the run's); tests
// hand in a fake.

#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

namespace tovra {

class ConfigValidator {
public:
    virtual ~ConfigValidator() = default;
    // The core's verdict on the file at `path`: "" when it accepts it as a
    // configuration, else its error message; none when the core gave no answer
    // (not connected in time, or the request ran out of time). Never throws.
    virtual QCoro::Task<std::optional<QString>> validateConfig(QString path) = 0;
};

} // namespace tovra
