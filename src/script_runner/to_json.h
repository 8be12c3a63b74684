#pragma once
// A script's value as JSON text: objects become maps of their own enumerable
// properties in property order, arrays lists, and texts, numbers, booleans
// and null stay what they are. Written straight from the value: a large
// profile's configuration is a few megabytes, and a tree in between would
// cost more than the walk.
#include <js/TypeDecls.h>

#include <string>
#include <string_view>

namespace tovra::script_runner {

// The value has no JSON form (too large, too deep or holding itself, a BigInt
// beyond 64 bits).
struct ValueTypeError {
    std::string text;
};

// Script code run by the walk (a getter, a proxy's trap) threw; the exception
// is pending on the context.
struct ScriptThrew {};

// Appends the value's JSON text to `out`; throws ValueTypeError or
// ScriptThrew (`out` then holds part of it).
void appendJson(JSContext* cx, JS::HandleValue value, std::string& out);

// Appends `text` (UTF-8) as a JSON string.
void appendJsonString(std::string_view text, std::string& out);

// The UTF-8 form of a string, lone surrogates replaced; throws
// std::bad_alloc when the engine is out of memory.
std::string utf8(JSContext* cx, JS::HandleString text);

} // namespace tovra::script_runner
