#include "platform/quor_api/quor_socket.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using tovra::platform::QuorFrameReader;
using tovra::platform::quorFrame;

namespace {

// The messages the reader hands out, fed `step` bytes at a time.
std::vector<std::string> readAll(QuorFrameReader& reader, const std::string& bytes, std::size_t step)
{
    std::vector<std::string> out;
    std::string message;
    std::string error;
    for (std::size_t at = 0; at < bytes.size(); at += step) {
        reader.feed(bytes.data() + at, std::min(step, bytes.size() - at));
        while (reader.next(message, error))
            out.push_back(message);
        EXPECT_TRUE(error.empty()) << error;
    }
    return out;
}

} // namespace

// A reader lives as long as its connection: a large message once read must
// not leave its room behind, however it arrived and whatever follows it.
TEST(QuorFrameReader, givesBackTheRoomOfALargeMessageOnceItIsRead)
{
    const std::string large(6 * 1024 * 1024, 'p');
    const std::string small = "{\"id\":2}";
    struct Case {
        const char* name;
        std::string bytes;
        std::size_t step;
        std::vector<std::string> expected;
    };
    const std::vector<Case> cases{
        {"alone, in one piece", quorFrame(large), std::size_t(-1) / 2, {large}},
        {"alone, in socket-sized pieces", quorFrame(large), 65536, {large}},
        {"with a small one after it in the same read", quorFrame(large) + quorFrame(small), std::size_t(-1) / 2,
         {large, small}},
        {"with half of a small one after it", quorFrame(large) + quorFrame(small).substr(0, 6),
         std::size_t(-1) / 2, {large}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QuorFrameReader reader;
        EXPECT_EQ(readAll(reader, c.bytes, c.step), c.expected);
        EXPECT_LE(reader.heldBytes(), QuorFrameReader::keptCapacity);
    }
}

// What stays buffered after the room is given back is still read whole.
TEST(QuorFrameReader, aMessageSplitAcrossTheGivingBackArrivesWhole)
{
    const std::string large(1024 * 1024, 'q');
    const std::string next(100 * 1024, 'n');
    const std::string bytes = quorFrame(large) + quorFrame(next) + quorFrame("{}");
    QuorFrameReader reader;
    // The first read ends inside the second message.
    const std::size_t cut = quorFrame(large).size() + 1000;
    std::vector<std::string> got = readAll(reader, bytes.substr(0, cut), cut);
    const std::vector<std::string> rest = readAll(reader, bytes.substr(cut), 4096);
    got.insert(got.end(), rest.begin(), rest.end());
    EXPECT_EQ(got, (std::vector<std::string>{large, next, "{}"}));
    EXPECT_LE(reader.heldBytes(), QuorFrameReader::keptCapacity);
}
