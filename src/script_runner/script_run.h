#pragma once
// One evaluation of a program in a fresh engine whose global holds the
// language's standard library and nothing that reaches outside the process:
// no files, sockets, modules or processes.
#include "to_json.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace tovra::script_runner {

// Gives the script and the configuration (both UTF-8; the configuration a
// JSON object); false when they cannot be read. The views stay valid for the
// run.
using ReadInput = std::function<bool(std::string_view& script, std::string_view& configuration)>;

// Starts the engine, then reads the input (so that the engine starts while the
// input is still being made) and runs the script with its `main` called on
// the configuration, all on the calling thread, whose stack must hold
// `stackBytes`. Once per process. No outcome when the input cannot be read.
//
// The run is that of one program made of six blanks, the script, a line feed,
// six blanks, "main(", the configuration's JSON text, ")", a line feed and
// four blanks, whose value is that of the call: the script is evaluated from
// the program's first line, then `main` is called on the line after it. Only
// the configuration is read as JSON instead of being compiled as source,
// which for a large profile is most of the time the run takes.
//
// Describes the outcome in JSON text as one of
//   {"value": <main's value, an object>}
//   {"exception": <the thrown value's text, a line feed and the stack>}
//   {"typeError": <why the value is not a configuration>}
std::optional<std::string> runScript(const ReadInput& read, std::size_t stackBytes);

} // namespace tovra::script_runner
