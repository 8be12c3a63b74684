/*
 * Checks by exact text the ring that stores log entries and joins them on reading, and the
 * splitter that turns chunks of core output into lines.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "hub/core_output.h"
#include "hub/helper_protocol.h"
#include "hub/log_ring.h"

using namespace tovra::helper;

TEST(LogRing, JoinsEntriesAndKeepsTheNewestHundred)
{
    LogRing ring;
    EXPECT_EQ(ring.read_logs(), "");
    ring.push_log("a");
    ring.push_log("b");
    EXPECT_EQ(ring.read_logs(), "a\n\nb\n");
    // With "a" and "b" this makes 103 entries; keeping 100 drops "a", "b" and "0", so the text
    // starts at "1".
    for (int i = 0; i < 101; ++i)
        ring.push_log(std::to_string(i));
    const auto text = ring.read_logs();
    EXPECT_EQ(text.substr(0, 3), "1\n\n");
    EXPECT_EQ(text.substr(text.size() - 5), "\n100\n");
}

TEST(CoreOutputLines, SplitsStripsRepairsAndCuts)
{
    struct Case {
        std::vector<std::string> chunks;
        std::vector<std::string> lines;
    };
    const std::string long_line(MAX_CORE_LINE + 10, 'x');
    // A CR goes only when an LF follows, even in the next chunk; a character split over two chunks
    // stays whole.
    const Case cases[] = {
        {{"a\r\nb"}, {"a", "b"}},
        {{"a\r", "\nb\r\n", "\n"}, {"a", "b", ""}},
        {{"x\r"}, {"x\r"}},
        {{"ok\xFF\xFEyes\n", "next\n"}, {"ok\xEF\xBF\xBD\xEF\xBF\xBDyes", "next"}},
        {{"\xE2\x82", "\xAC\n"}, {"\xE2\x82\xAC"}},
        {{long_line + "\n", "after\n"}, {std::string(MAX_CORE_LINE, 'x'), "after"}},
    };
    for (const auto& c : cases) {
        std::vector<std::string> got;
        CoreOutputLines lines([&got](std::string_view line) { got.emplace_back(line); });
        for (const auto& chunk : c.chunks)
            lines.feed(chunk);
        // Hands over a last line that has no LF, such as "b" in the first case.
        lines.finish();
        EXPECT_EQ(got, c.lines) << c.chunks[0].substr(0, 20);
    }
}
