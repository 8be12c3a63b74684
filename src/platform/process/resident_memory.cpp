/*
 * Reads how much RAM the process holds from the kernel's statm text, with the parsing kept apart
 * from the file access so that it works on any given text.
 */
#include "platform/process/resident_memory.h"

#include <unistd.h>

#include <charconv>
#include <cstdio>
#include <limits>

namespace tovra::platform {

namespace {

class StatmResidentMemory final : public ResidentMemory {
public:
    std::int64_t residentBytes() override
    {
        // The file is one short line of seven numbers; a bounded read is enough.
        std::FILE* file = std::fopen("/proc/self/statm", "re");
        if (!file)
            return 0;
        char buffer[256];
        const std::size_t n = std::fread(buffer, 1, sizeof buffer, file);
        std::fclose(file);
        const long pageSize = ::sysconf(_SC_PAGESIZE);
        return residentBytesFromStatm(std::string_view(buffer, n), pageSize > 0 ? pageSize : 4096).value_or(0);
    }
};

} // namespace

std::optional<std::int64_t> residentBytesFromStatm(std::string_view statm, std::int64_t pageSize)
{
    if (pageSize <= 0)
        return std::nullopt;
    const char* p = statm.data();
    const char* end = p + statm.size();
    std::uint64_t fields[2] = {0, 0};
    // The first number is parsed only to reach the second, so a malformed first field fails the
    // whole text.
    for (std::uint64_t& field : fields) {
        while (p < end && *p == ' ')
            ++p;
        const auto [next, error] = std::from_chars(p, end, field);
        // from_chars reports a value too big for 64 bits as an error, and takes no minus sign for
        // an unsigned field.
        if (error != std::errc() || next == p)
            return std::nullopt;
        p = next;
        if (p < end && *p != ' ' && *p != '\n')
            return std::nullopt;
    }
    const std::uint64_t pages = fields[1];
    // Dividing the limit avoids an overflow in the product; 2500 pages of 4096 bytes give
    // 10240000.
    if (pages > std::uint64_t(std::numeric_limits<std::int64_t>::max() / pageSize))
        return std::nullopt;
    return std::int64_t(pages) * pageSize;
}

ResidentMemory& processResidentMemory()
{
    static StatmResidentMemory memory;
    return memory;
}

} // namespace tovra::platform
