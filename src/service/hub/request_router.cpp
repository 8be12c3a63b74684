/*
 * Answers a parsed request, whichever HTTP version carried it. handle_request checks the host
 * first, then picks a route by method and path, and then checks the token before it touches the
 * core, the status or the logs. Start takes its own path through handle_start, which checks
 * content type, body and token in that order and lets the core restart only after verification.
 * The state lives in the Hub that is passed in; the helpers here keep none.
 */
#include "hub/request_router.h"

#include <array>
#include <variant>

#include "hub/helper_protocol.h"
#include "hub/start_params.h"
#include "hub/token.h"

namespace tovra::helper {
namespace {

enum class Route { ping, status, start, stop, logs };

struct RouteSpec {
    Route route;
    std::string_view method;
    std::string_view segment;
};

// Tried in this order; method and path together pick at most one.
constexpr std::array<RouteSpec, 5> ROUTES{{
    {Route::ping, "GET", "ping"},
    {Route::status, "GET", "status"},
    {Route::start, "POST", "start"},
    {Route::stop, "POST", "stop"},
    {Route::logs, "GET", "logs"},
}};

HelperReply reply(unsigned status, std::string_view content_type, std::string body)
{
    return HelperReply{status, content_type, std::move(body)};
}

HelperReply text_reply(unsigned status, std::string body) { return reply(status, TEXT_PLAIN_UTF8, std::move(body)); }

// Changes ASCII letters alone, independent of the locale.
char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool equals_ignoring_case(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (lower(a[i]) != lower(b[i]))
            return false;
    }
    return true;
}

// "/segment" or "/segment/", compared byte for byte; the query plays no part.
bool path_matches(std::string_view target, std::string_view segment)
{
    const std::string_view path = target.substr(0, target.find('?'));
    // The length test comes first, so path[0] and the later substr stay in range even for an empty
    // target.
    if (path.size() < segment.size() + 1 || path[0] != '/' || path.substr(1, segment.size()) != segment)
        return false;
    // For "status", "/status?x=1" leaves nothing and "/status/" leaves "/", so both match;
    // "/statusx" leaves "x" and does not.
    const std::string_view rest = path.substr(segment.size() + 1);
    return rest.empty() || rest == "/";
}

bool host_allowed(std::optional<std::string_view> host)
{
    if (!host)
        return false;
    // The port is part of the comparison: "LOCALHOST:47890" passes, "localhost" alone does not.
    for (std::string_view allowed : ALLOWED_HOSTS) {
        if (equals_ignoring_case(*host, allowed))
            return true;
    }
    return false;
}

bool is_header_text(std::string_view value)
{
    for (char c : value) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte != '\t' && (byte < 0x20 || byte > 0x7E))
            return false;
    }
    return true;
}

bool is_tchar(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')
           || std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
}

// Takes the longest run of token characters off the front of `s`. An empty result leaves `s`
// unchanged and tells the caller that no token stood there.
std::string_view take_token(std::string_view& s)
{
    std::size_t n = 0;
    while (n < s.size() && is_tchar(s[n]))
        ++n;
    const std::string_view token = s.substr(0, n);
    s.remove_prefix(n);
    return token;
}

void skip_ows(std::string_view& s)
{
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
}

// A media type "application/json", in any case, with any well-formed parameters.
bool content_type_acceptable(std::optional<std::string_view> value)
{
    // A missing header is accepted; one that is present has to parse completely.
    if (!value)
        return true;
    std::string_view s = *value;
    if (!is_header_text(s))
        return false;
    skip_ows(s);
    const std::string_view type = take_token(s);
    if (type.empty() || s.empty() || s.front() != '/')
        return false;
    s.remove_prefix(1);
    const std::string_view subtype = take_token(s);
    if (subtype.empty())
        return false;
    skip_ows(s);
    // Each round takes one parameter. In `application/json; charset="utf-8"` it takes ";", the
    // space, "charset", "=" and the quoted value, which leaves nothing. A ";" at the very end is
    // accepted, but a space around "=" is not.
    while (!s.empty()) {
        if (s.front() != ';')
            return false;
        s.remove_prefix(1);
        skip_ows(s);
        if (s.empty())
            break;
        if (take_token(s).empty() || s.empty() || s.front() != '=')
            return false;
        s.remove_prefix(1);
        if (!s.empty() && s.front() == '"') {
            s.remove_prefix(1);
            bool closed = false;
            while (!s.empty()) {
                const char c = s.front();
                s.remove_prefix(1);
                // A backslash takes the next character with it, so an escaped quote does not end
                // the string.
                if (c == '\\' && !s.empty()) {
                    s.remove_prefix(1);
                } else if (c == '"') {
                    closed = true;
                    break;
                }
            }
            if (!closed)
                return false;
        } else if (take_token(s).empty()) {
            return false;
        }
        skip_ows(s);
    }
    return equals_ignoring_case(type, "application") && equals_ignoring_case(subtype, "json");
}

// Appends `text` as a quoted JSON string. Bytes from 0x80 up are copied unchanged, so the text has
// to be UTF-8 for the result to be valid JSON.
void append_json_string(std::string& out, std::string_view text)
{
    static constexpr char HEX[] = "0123456789abcdef";
    out.push_back('"');
    for (char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\b':
            out += "\\b";
            break;
        case '\f':
            out += "\\f";
            break;
        default:
            if (byte < 0x20) {
                out += "\\u00";
                out.push_back(HEX[byte >> 4]);
                out.push_back(HEX[byte & 0xF]);
            } else {
                out.push_back(c);
            }
        }
    }
    out.push_back('"');
}

HelperReply handle_status(Hub& hub)
{
    const auto pid = hub.core.poll_core();
    const auto uptime = hub.clock.status_uptime_ms();
    const auto last_error = hub.last_error.read_last_error();
    std::string body = "{\"service\":";
    append_json_string(body, SERVICE_NAME);
    body += ",\"helperVersion\":";
    append_json_string(body, HELPER_VERSION);
    // tokenMatched can be a constant because handle_request calls this after the token has
    // matched.
    body += ",\"tokenMatched\":true,\"coreRunning\":";
    body += pid ? "true" : "false";
    body += ",\"pid\":";
    body += pid ? std::to_string(*pid) : "null";
    body += ",\"uptimeMs\":" + std::to_string(uptime) + ",\"lastError\":";
    if (last_error)
        append_json_string(body, *last_error);
    else
        body += "null";
    body.push_back('}');
    return reply(200, APPLICATION_JSON, std::move(body));
}

HelperReply handle_start(const HelperRequest& request, Hub& hub)
{
    // Start is the one route that reads a body. Type and body are judged before the token, so a
    // malformed start gets 415 or 400 whatever its token.
    if (!content_type_acceptable(request.content_type))
        return text_reply(415, "The request's content-type is not supported");
    auto decoded = read_start_params(request.body);
    if (const auto* fault = std::get_if<std::string>(&decoded))
        return text_reply(400, "Request body deserialize error: " + *fault);
    const auto& params = std::get<StartParams>(decoded);
    if (!token_matches(request.token, hub.expected_digest))
        return text_reply(401, "unauthorized");

    // Only our own core, started with the client's pipe name, may run with the
    // helper's rights; everything else is a verification failure.
    std::unique_ptr<VerifiedCore> core;
    // A std::string may contain a NUL, but C-style system calls stop there and would see a shorter
    // path than the one given. When either test fails, `core` stays null and verify_core is not
    // called.
    if (params.path.find('\0') == std::string::npos && is_core_pipe_name(params.arg))
        core = hub.core.verify_core(params.path);
    if (!core) {
        hub.last_error.set_last_error("start request verification failed");
        return text_reply(403, "core verification failed");
    }
    auto failure = hub.core.restart_core(*core, params.arg);
    // A failed start also gives status 200; the client tells the two apart by the body, which is
    // empty on success and holds the error text otherwise.
    return text_reply(200, failure ? std::move(*failure) : std::string());
}

} // namespace

bool is_core_pipe_name(std::string_view arg)
{
    constexpr std::string_view PREFIX = "\\\\.\\pipe\\tovraCore_";
    // substr shortens itself to what is there, so an `arg` shorter than the prefix just compares
    // unequal.
    if (arg.substr(0, PREFIX.size()) != PREFIX)
        return false;
    const std::string_view number = arg.substr(PREFIX.size());
    // Allows 0 to 9999 in one spelling each: "0" and "42" pass, while "007" and "10000" fail.
    if (number.empty() || number.size() > 4 || (number.size() > 1 && number[0] == '0'))
        return false;
    for (char c : number) {
        if (c < '0' || c > '9')
            return false;
    }
    return true;
}

// Both connection classes send this without calling handle_request, so an oversized body gets 413
// whatever its path.
HelperReply body_too_large_reply() { return text_reply(413, "Payload Too Large"); }

HelperReply body_read_error_reply(std::string_view transport_error)
{
    return text_reply(400, "Request body read error: " + std::string(transport_error));
}

HelperReply handle_request(const HelperRequest& request, Hub& hub)
{
    if (!host_allowed(request.host))
        return text_reply(403, "host not allowed");

    const RouteSpec* match = nullptr;
    for (const auto& route : ROUTES) {
        if (request.method == route.method && path_matches(request.target, route.segment)) {
            match = &route;
            break;
        }
    }
    // An unknown path and a known path with the wrong method get the same 405.
    if (!match)
        return text_reply(405, "HTTP method not allowed");
    // A token with bytes outside printable ASCII and tab is a malformed header, answered with 400
    // instead of 401 on every route.
    if (request.token && !is_header_text(*request.token))
        return text_reply(400, "Invalid request header \"" + std::string(TOKEN_HEADER) + "\"");
    // Must come before the general token check, which would otherwise hide the 415 and 400 replies
    // of handle_start behind a 401.
    if (match->route == Route::start)
        return handle_start(request, hub);
    if (!token_matches(request.token, hub.expected_digest))
        return text_reply(401, "unauthorized");

    switch (match->route) {
    case Route::ping:
        return reply(200, TEXT_PLAIN, "ok");
    case Route::status:
        return handle_status(hub);
    case Route::stop:
        hub.core.stop_core();
        return text_reply(200, {});
    case Route::logs:
        return reply(200, TEXT_PLAIN, hub.logs.read_logs());
    case Route::start:
        break;
    }
    return text_reply(405, "HTTP method not allowed");
}

} // namespace tovra::helper
