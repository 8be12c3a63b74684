#pragma once
// Whether a failed check-in only means the user already checked in today:
// the shell then shows that rather than an error. Note that a message saying
// "not checked in yet" counts too, since it contains "checked in".
#include "gateway/gateway_exception.h"

namespace tovra {

bool isTovraAlreadyCheckedInError(const ErrorParts& error);
bool isTovraAlreadyCheckedInError(std::exception_ptr error);

} // namespace tovra
