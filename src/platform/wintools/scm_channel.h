#pragma once

// The channel between our service manager (the supervisor that `sc start`
// leaves behind) and a service process: a Unix stream socket whose descriptor
// the service inherits, named by CHANNEL_ENV. Text lines, each ending in "\n":
//   service -> manager  "STATUS <state> <controls accepted> <win32 exit code> <service exit code>"
//   manager -> service  "CONTROL <code>"
//   service -> manager  "ANSWER <code>"   (the control handler's result)
// Header only: the helper service includes it without linking our tools.
namespace tovra::platform::scm {

inline constexpr const char* CHANNEL_ENV = "TOVRA_SCM_CHANNEL";

inline constexpr unsigned SERVICE_STOPPED = 1;
inline constexpr unsigned SERVICE_START_PENDING = 2;
inline constexpr unsigned SERVICE_STOP_PENDING = 3;
inline constexpr unsigned SERVICE_RUNNING = 4;

inline constexpr unsigned SERVICE_ACCEPT_STOP = 1;

inline constexpr unsigned SERVICE_CONTROL_STOP = 1;
inline constexpr unsigned SERVICE_CONTROL_INTERROGATE = 4;

inline constexpr unsigned NO_ERROR = 0;
inline constexpr unsigned ERROR_CALL_NOT_IMPLEMENTED = 120;
inline constexpr unsigned ERROR_FAILED_SERVICE_CONTROLLER_CONNECT = 1063;

} // namespace tovra::platform::scm
