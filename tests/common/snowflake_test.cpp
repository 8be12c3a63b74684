/*
 * Checks ids that pack a millisecond time, a worker number and a sequence into one qint64, so that
 * later ids compare greater. The first three tests hand the generator their own clock as a lambda,
 * which makes time steps exact; the last two go through buildId and snowflake() without one.
 */
#include "common/snowflake.h"

#include <QtConcurrent>

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

namespace tovra {
namespace {

constexpr qint64 kT = 1714000000123LL;

// Bits 22 and up hold milliseconds since epochMs, bits 12 to 21 the worker and the low 12 bits the
// sequence, 0 to 4095.
qint64 msOf(qint64 id) { return (id >> 22) + Snowflake::epochMs; }
qint64 seqOf(qint64 id) { return id & 0xFFF; }

TEST(Snowflake, LayoutCarriesTimeWorkerAndSequence)
{
    qint64 now = kT;
    // The clock captures now by reference, so assigning to now moves the generator's time.
    Snowflake gen([&] { return now; });
    const qint64 first = gen.id();
    const qint64 second = gen.id();
    EXPECT_GT(first, 0);
    EXPECT_EQ(msOf(first), kT);
    EXPECT_EQ((first >> 12) & 0x3FF, 1);
    EXPECT_EQ(seqOf(first), 0);
    // Within one millisecond only the sequence differs, so neighbouring ids are one apart.
    EXPECT_EQ(second - first, 1);

    now += 3;
    const qint64 third = gen.id();
    EXPECT_EQ(msOf(third), kT + 3);
    EXPECT_EQ(seqOf(third), 0);
}

TEST(Snowflake, ExhaustedMillisecondWaitsForTheNext)
{
    // The clock stands still for the first 4,096 reads, then moves on.
    int reads = 0;
    Snowflake gen([&] { return ++reads <= 4096 ? kT : kT + 1; });
    std::vector<qint64> ids;
    // The first 4,096 ids use up sequences 0 to 4095, so the 4,097th must carry kT + 1 and start
    // again at 0.
    for (int i = 0; i < 4097; ++i)
        ids.push_back(gen.id());
    EXPECT_TRUE(std::is_sorted(ids.begin(), ids.end()));
    // A set drops duplicates, so equal sizes prove the ids distinct, which sorting alone does not.
    EXPECT_EQ(std::set<qint64>(ids.begin(), ids.end()).size(), ids.size());
    for (qint64 id : ids)
        EXPECT_EQ((id >> 12) & 0x3FF, 1);
    EXPECT_EQ(msOf(ids[4095]), kT);
    EXPECT_EQ(seqOf(ids[4095]), 4095);
    EXPECT_EQ(msOf(ids[4096]), kT + 1);
    EXPECT_EQ(seqOf(ids[4096]), 0);
}

TEST(Snowflake, ClockMovedBackFailsUntilItCatchesUp)
{
    qint64 now = kT;
    Snowflake gen([&] { return now; });
    const qint64 before = gen.id();
    now = kT - 5;
    try {
        gen.id();
        FAIL() << "expected a failure";
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "Clock moved backwards. Refusing to generate id for 5 milliseconds");
    }
    // The failure left the state as it was: the same millisecond goes on.
    now = kT;
    EXPECT_EQ(gen.id(), before + 1);
}

TEST(Snowflake, BuildIdKeepsAGivenIdAndDoesNotAdvance)
{
    EXPECT_EQ(Snowflake::buildId(42), 42);
    const qint64 a = Snowflake::buildId(std::nullopt);
    const qint64 b = snowflake().id();
    EXPECT_GT(b, a);
    EXPECT_EQ((a >> 12) & 0x3FF, 1);
}

TEST(Snowflake, WorkersOnOtherThreadsNeverShareAnId)
{
    constexpr int kPerWorker = 5000;
    auto work = [] {
        std::vector<qint64> out;
        out.reserve(kPerWorker);
        for (int i = 0; i < kPerWorker; ++i)
            out.push_back(Snowflake::buildId(std::nullopt));
        return out;
    };
    QList<QFuture<std::vector<qint64>>> futures;
    for (int w = 0; w < 4; ++w)
        futures.append(QtConcurrent::run(work));
    // Gathers the ids of the four workers; one shared id would leave fewer than 4 * 5000 = 20000
    // entries.
    std::set<qint64> all;
    for (auto& f : futures) {
        const auto ids = f.result();
        EXPECT_TRUE(std::is_sorted(ids.begin(), ids.end()));
        all.insert(ids.begin(), ids.end());
    }
    EXPECT_EQ(all.size(), size_t(4 * kPerWorker));
}

} // namespace
} // namespace tovra
