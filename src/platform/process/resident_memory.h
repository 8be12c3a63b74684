#pragma once
// The resident memory of this process: the part of its memory held in RAM,
// which is what a user compares with other programs. Behind an interface so
// that views showing it can be tested with fixed figures.
#include <cstdint>
#include <optional>
#include <string_view>

namespace tovra::platform {

class ResidentMemory {
public:
    virtual ~ResidentMemory() = default;
    // Bytes held in RAM now; 0 when the figure cannot be read.
    virtual std::int64_t residentBytes() = 0;
};

// The resident bytes in a /proc/<pid>/statm text (its second field, in
// pages); none when the text does not hold that field as a whole number or
// the product does not fit.
std::optional<std::int64_t> residentBytesFromStatm(std::string_view statm, std::int64_t pageSize);

// This process's figure, read from /proc/self/statm.
ResidentMemory& processResidentMemory();

} // namespace tovra::platform
