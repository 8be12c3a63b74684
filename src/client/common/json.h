#pragma once
// The client's JSON value type: insertion order is kept (writers' key order and
// the configuration document's order matter) and 64-bit integers stay exact.
#include <nlohmann/json.hpp>

#include <QByteArray>

namespace tovra {
using Json = nlohmann::ordered_json;

// Whether JSON text is safe to parse: arrays and objects nest no deeper than
// `maxDepth`, and indexing its objects' keys stays within the budget (an
// ordered JSON object checks each new key against all keys before it, so one
// object of a million keys would take minutes). A scan without parsing, so a
// hostile text costs one pass.
inline constexpr qint64 maxJsonKeyComparisons = 1LL << 25;
bool jsonShapeWithin(const QByteArray& bytes, int maxDepth, qint64 maxKeyComparisons = maxJsonKeyComparisons);
} // namespace tovra
