#pragma once
// The YAML text of a JSON-like map: the configuration document handed to the
// core. Block style, keys in the map's own order. The writer never produces a
// document that reads back as a different structure: texts are always
// double-quoted (or literal blocks when that is exact), and keys stay plain
// only when no reader could take them for anything but that text.
#include "common/json.h"

#include <stdexcept>
#include <string>

namespace tovra {

// A document nested deeper than the writer goes.
class YamlDepthError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class Yaml {
public:
    // Nesting levels a document may have (the top map is the first). No
    // configuration comes near it; the bound keeps the writer's recursion and
    // its indentation, which grows with depth, finite.
    static constexpr int kMaxDepth = 512;

    // The document: the map's lines joined with line feeds, plus a final one.
    // Throws YamlDepthError, writing nothing, when the map nests deeper than
    // kMaxDepth.
    std::string encode(const Json& map) const;
    // The same, appended to `out` (a caller can reuse one buffer).
    void encode(const Json& map, std::string& out) const;
};

// Stateless; one for the process.
const Yaml& yaml();

} // namespace tovra
