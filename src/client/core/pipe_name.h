#pragma once

#include <QString>

namespace tovra {

// "\\.\pipe\tovraCore_" and a number from 0 to 9999 drawn once per run from
// a cryptographic generator.
const QString& windowsPipeName();

} // namespace tovra
