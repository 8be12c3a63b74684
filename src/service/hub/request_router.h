#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "hub/core_control.h"
#include "hub/last_error_slot.h"
#include "hub/log_ring.h"
#include "hub/status_clock.h"

namespace tovra::helper {

// One request as the transport hands it over; header values are the first
// occurrence of each header.
struct HelperRequest {
    std::string_view method;
    std::string_view target;
    std::optional<std::string_view> host;
    std::optional<std::string_view> token;
    std::optional<std::string_view> content_type;
    std::string_view body;
};

struct HelperReply {
    unsigned status = 200;
    std::string_view content_type;
    std::string body;
};

inline constexpr std::string_view TEXT_PLAIN = "text/plain";
inline constexpr std::string_view TEXT_PLAIN_UTF8 = "text/plain; charset=utf-8";
inline constexpr std::string_view APPLICATION_JSON = "application/json";

// What the routes work on: the expected digest (also the API token) and the
// helper's process-wide state.
struct Hub {
    std::string_view expected_digest;
    CoreControl& core;
    LogRing& logs;
    LastErrorSlot& last_error;
    StatusClock& clock;
};

// Answers one request: a pure function of the request and the hub's state, so
// every route and every malformed input can be tested without sockets.
HelperReply handle_request(const HelperRequest& request, Hub& hub);

// The transport's own refusals, in the same form as the routes' replies.
HelperReply body_too_large_reply();
HelperReply body_read_error_reply(std::string_view transport_error);

// The client's pipe name: "\\.\pipe\tovraCore_" and a number from 0 to 9999.
bool is_core_pipe_name(std::string_view arg);

} // namespace tovra::helper
