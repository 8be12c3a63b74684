#pragma once
// The one way a failure becomes a user text in the shell and its pages, and
// the three questions the session and account logic asks of a failure. The
// service's own texts for an error code (activeClientConfigForMessages) come
// before the built-in ones. The texts are shown as they are, never
// translated. None of these throws or waits; each reads the error once.
#include "gateway/gateway_exception.h"

#include <QString>

#include <exception>
#include <optional>

namespace tovra::pages::brand {

// The service's text for the error: its code, then its HTTP status (as
// HTTP_502, STATUS_502, 502), then the known codes and a few words its text
// contains; none when the service has no text for any of them.
std::optional<QString> dynamicErrorMessage(const ErrorParts& error);
std::optional<QString> dynamicErrorMessage(std::exception_ptr error);

// The general mapper, used wherever the shell reports a failure.
QString friendlyGatewayError(const ErrorParts& error);
QString friendlyGatewayError(std::exception_ptr error);

// A failed sign-in: credentials, permission and malformed input get texts
// of their own; the rest as friendlyGatewayError.
QString friendlyLoginError(const ErrorParts& error);
QString friendlyLoginError(std::exception_ptr error);

// A failed daily check-in.
QString friendlyCheckInError(const ErrorParts& error);
QString friendlyCheckInError(std::exception_ptr error);

// The access token is no longer accepted: refresh the session once and retry.
bool isAuthExpired(const ErrorParts& error);
bool isAuthExpired(std::exception_ptr error);

// The refresh token itself was rejected: the session is lost.
bool isRefreshTokenInvalid(const ErrorParts& error);
bool isRefreshTokenInvalid(std::exception_ptr error);

// The gateway's account operation is missing or being updated: read the
// account from the subscription instead. Also holds for an error already
// turned into the "being updated" text.
bool shouldFallbackToSubscription(const ErrorParts& error);
bool shouldFallbackToSubscription(std::exception_ptr error);

} // namespace tovra::pages::brand
