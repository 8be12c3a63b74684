#pragma once
// One evaluation of a program in a fresh engine whose global holds the
// language's standard library and nothing that reaches outside the process:
// no files, sockets, modules or processes.
#include "to_json.h"

#include <string_view>

namespace tovra::script_runner {

// Starts the engine and evaluates `program` (UTF-8) in it, on the calling
// thread, whose stack must hold `stackBytes`. Once per process. Describes the
// outcome in JSON text as one of
//   {"value": <the program's value, an object>}
//   {"exception": <the thrown value's text, a line feed and the stack>}
//   {"typeError": <why the value is not a configuration>}
std::string runProgram(std::string_view program, std::size_t stackBytes);

} // namespace tovra::script_runner
