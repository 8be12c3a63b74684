#pragma once
// Early start of the next traffic period: the user text for a refusal the
// gateway explains in English (none when it is not recognised, and the shell
// shows its general error text), and whether the action may be offered at all.
#include "gateway/gateway_exception.h"
#include "gateway/gateway_records.h"

#include <optional>

namespace tovra {

std::optional<QString> tovraNewPeriodErrorMessage(const ErrorParts& error);
std::optional<QString> tovraNewPeriodErrorMessage(std::exception_ptr error);

// The plan allows it, the traffic is used up, and the account has an expiry
// and a reset day.
bool tovraCanStartNewPeriod(const std::optional<GatewayAccount>& account);

} // namespace tovra
