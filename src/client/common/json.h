#pragma once
// The client's JSON value type: insertion order is kept (writers' key order and
// the configuration document's order matter) and 64-bit integers stay exact.
#include <nlohmann/json.hpp>

#include <QByteArray>

namespace tovra {
using Json = nlohmann::ordered_json;

// Whether JSON text nests arrays and objects no deeper than `maxDepth` (a
// scan without parsing, so a hostile text costs one pass).
bool jsonDepthWithin(const QByteArray& bytes, int maxDepth);
} // namespace tovra
