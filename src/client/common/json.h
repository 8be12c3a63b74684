#pragma once
// The client's JSON value type: insertion order is kept (writers' key order and
// the configuration document's order matter) and 64-bit integers stay exact.
#include <nlohmann/json.hpp>

namespace tovra {
using Json = nlohmann::ordered_json;
}
