// The resident memory figure of /proc/self/statm: the second field in pages.
#include "platform/process/resident_memory.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

using namespace tovra::platform;

TEST(ResidentMemoryTest, StatmTextsGiveTheSecondFieldInBytesOrNothing)
{
    struct Case {
        std::string text;
        std::int64_t pageSize;
        std::optional<std::int64_t> bytes;
    };
    const Case cases[] = {
        {"5096 1234 456 12 0 789 0\n", 4096, 1234LL * 4096},
        {"1 0 0 0 0 0 0", 4096, 0},
        {"  7  3 1", 16384, 3LL * 16384},
        {"", 4096, std::nullopt},
        {"5096", 4096, std::nullopt},
        {"5096 -3 0", 4096, std::nullopt},
        {"5096 12x 0", 4096, std::nullopt},
        {"abc def", 4096, std::nullopt},
        {"1 1234", 0, std::nullopt},
        // Too many pages to count in bytes, or to read at all.
        {"1 9223372036854775807 0", 4096, std::nullopt},
        {"1 99999999999999999999999999 0", 4096, std::nullopt},
        {"1 2251799813685247 0", 4096, 2251799813685247LL * 4096},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(residentBytesFromStatm(c.text, c.pageSize), c.bytes);
    }
}

TEST(ResidentMemoryTest, ThisProcessHoldsSomeMemory)
{
    const std::int64_t bytes = processResidentMemory().residentBytes();
    EXPECT_GT(bytes, 0);
    // A test binary holds far less than a terabyte.
    EXPECT_LT(bytes, std::int64_t(1) << 40);
}
