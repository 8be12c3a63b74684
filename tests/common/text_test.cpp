/*
 * Covers small helpers: digests and splitting of strings, JSON decoding that moves long texts to a
 * worker thread, number and traffic formatting, date display, and turning byte chunks into int
 * lists. The tests stand alone, but one JSON test shrinks the global thread pool for a while and
 * must restore it. Tasks are driven to their end with test::runTask.
 */
#include "common/byte_chunk_converter.h"
#include "common/date_time_ext.h"
#include "common/num_ext.h"
#include "common/string_ext.h"
#include "support/run_task.h"

#include <QSemaphore>
#include <QThreadPool>
#include <QTimeZone>

#include <gtest/gtest.h>

namespace tovra {
namespace {

TEST(StringExt, Md5IsTheLowerCaseHexDigestOfTheUtf8Bytes)
{
    // A null and an empty string both give the digest of zero bytes.
    EXPECT_EQ(toMd5(QString()), QStringLiteral("d41d8cd98f00b204e9800998ecf8427e"));
    EXPECT_EQ(toMd5(QStringLiteral("")), QStringLiteral("d41d8cd98f00b204e9800998ecf8427e"));
    EXPECT_EQ(toMd5(QStringLiteral("abc")), QStringLiteral("900150983cd24fb0d6963f7d28e17f72"));
    // Non-ASCII texts are digested as UTF-8: "é" is C3 A9.
    EXPECT_EQ(toMd5(QStringLiteral("\u00e9")), toMd5(QByteArrayView("\xc3\xa9")));
}

TEST(StringExt, TakeFirstValid)
{
    // Candidates are trimmed and blank ones skipped; the first argument is tried before the list.
    EXPECT_EQ(takeFirstValid(QString(), {QStringLiteral("  "), QStringLiteral("  x  ")}), QStringLiteral("x"));
    EXPECT_EQ(takeFirstValid(QStringLiteral(" y "), {QStringLiteral("x")}), QStringLiteral("y"));
    EXPECT_EQ(takeFirstValid(QString(), {QString(), QStringLiteral("\tz\n")}), QStringLiteral("z"));
    const QString none = takeFirstValid(QStringLiteral(""));
    EXPECT_TRUE(none.isEmpty());
    // With no usable candidate the result is an empty string but not a null one, a difference
    // QString keeps.
    EXPECT_FALSE(none.isNull());
}

TEST(StringExt, SplitByMultipleSeparators)
{
    const QStringList abc{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")};
    EXPECT_EQ(splitByMultipleSeparators(QStringLiteral("a, b;;c")), abc);
    // Commas, semicolons and spaces separate, and runs of them, or ones at the ends, yield no
    // empty pieces.
    EXPECT_EQ(splitByMultipleSeparators(QStringLiteral(" ;a,,b c; ")), abc);
    EXPECT_EQ(splitByMultipleSeparators(QStringLiteral("8.8.8.8")), QStringList{QStringLiteral("8.8.8.8")});
    EXPECT_TRUE(splitByMultipleSeparators(QStringLiteral(" ,; ")).isEmpty());
    // Tabs are not separators.
    EXPECT_EQ(splitByMultipleSeparators(QStringLiteral("a\tb")).size(), 1);
}

// The brackets and quotes take 4 characters, so length must be at least 4: 51,199 gives 51,195
// times x.
QString jsonListOfLength(qsizetype length)
{
    // ["xxxx...x"] padded to exactly `length` characters.
    QString text = QStringLiteral("[\"") + QString(length - 4, u'x') + QStringLiteral("\"]");
    return text;
}

TEST(CommonToJSON, LongTextsAreDecodedOffTheCallingThread)
{
    const QString shorter = jsonListOfLength(kBackgroundDecodeLength - 1);
    // The threshold itself, 51,200 characters, is the shortest text that goes to a worker.
    const QString longer = jsonListOfLength(kBackgroundDecodeLength);
    ASSERT_EQ(shorter.size(), 51'199);

    // Decoding at once finishes before the call returns; a worker's result
    // needs the event loop to come back.
    auto inPlace = commonToJSON<Json>(shorter);
    EXPECT_TRUE(inPlace.isReady());
    // The workers' one thread is held busy, so the long text's decode cannot
    // have finished (and resumed at once) before the check.
    QThreadPool* pool = QThreadPool::globalInstance();
    // Kept so that the pool gets its old size back afterwards.
    const int threads = pool->maxThreadCount();
    pool->setMaxThreadCount(1);
    QSemaphore held;
    QSemaphore release;
    pool->start([&] {
        held.release();
        release.acquire();
    });
    // Waits until the blocking job really occupies the thread; otherwise the decode could run
    // before it.
    held.acquire();
    auto offThread = commonToJSON<Json>(longer);
    EXPECT_FALSE(offThread.isReady());
    // Must come before offThread is awaited, since its decode is queued behind the blocked job.
    release.release();
    pool->setMaxThreadCount(threads);

    const Json a = test::runTask(std::move(inPlace));
    const Json b = test::runTask(std::move(offThread));
    EXPECT_EQ(a[0].get<std::string>().size(), 51'195u);
    EXPECT_EQ(b[0].get<std::string>().size(), 51'196u);
}

TEST(CommonToJSON, FailsOnTextsThatAreNotJsonOrOfAnotherType)
{
    // Trailing spaces are legal JSON whitespace, so the larger pad pushes the same texts over the
    // threshold; each case is thus checked both in place and on a worker.
    for (qsizetype pad : {qsizetype(0), kBackgroundDecodeLength}) {
        const QString spaces(pad, u' ');
        EXPECT_THROW(test::runTask(commonToJSON<Json>(QStringLiteral("{\"a\":") + spaces)), Json::parse_error);
        EXPECT_THROW(test::runTask(commonToJSON<QString>(QStringLiteral("[1]") + spaces)), JsonReadError);
        EXPECT_EQ(test::runTask(commonToJSON<QList<int>>(QStringLiteral("[1,2]") + spaces)), (QList<int>{1, 2}));
    }
    EXPECT_THROW(test::runTask(decodeJSONTask<bool>(QStringLiteral("\"no\""))), JsonReadError);
}

TEST(NumExt, Traffic)
{
    struct Case {
        double bytes;
        const char* value;
        const char* unit;
    };
    // Units step by 1024, so 1023 stays in B and 1536 / 1024 gives 1.5 KB. TB is the last unit:
    // 2048 TB does not move up.
    const Case cases[] = {
        {0, "0", "B"},
        {1023, "1023", "B"},
        {1536, "1.5", "KB"},
        {1048576, "1", "MB"},
        {1.26 * 1024 * 1024 * 1024, "1.3", "GB"},
        {2048.0 * 1024 * 1024 * 1024 * 1024, "2048", "TB"},
    };
    for (const auto& c : cases) {
        const auto t = traffic(c.bytes);
        EXPECT_EQ(t.value, QString::fromLatin1(c.value)) << c.bytes;
        EXPECT_EQ(t.unit, QString::fromLatin1(c.unit)) << c.bytes;
    }
    EXPECT_EQ(show(traffic(1536)), QStringLiteral("1.5KB"));
    EXPECT_EQ(toString(traffic(1536)), QStringLiteral("TrafficShow(value: 1.5, unit: KB)"));
}

TEST(NumExt, FixedRoundsToOneDecimalAndDropsATrailingZero)
{
    // Halves go away from zero: 1.25 gives 1.3 and -1.25 gives -1.3, both exact ties in binary.
    // 99.95 rounds to 100.0 and then loses its ".0".
    const std::pair<double, const char*> cases[] = {
        {1.04, "1"},   {1.26, "1.3"},   {1023, "1023"}, {0, "0"},       {1.25, "1.3"},
        {1.75, "1.8"}, {-1.25, "-1.3"}, {0.05, "0.1"},  {99.95, "100"}, {-0.5, "-0.5"},
    };
    for (auto [v, text] : cases)
        EXPECT_EQ(fixed(v), QString::fromLatin1(text)) << v;
}

TEST(DateTimeExt, ShowFullAndIsBeforeNow)
{
    const QDateTime utc(QDate(2024, 3, 5), QTime(7, 8, 9, 123), QTimeZone::utc());
    EXPECT_EQ(showFull(utc), QStringLiteral("2024-03-05 07:08:09"));
    // The time is shown in its own zone: 23:00 at eight hours east stays 23:00 and does not become
    // 15:00. The milliseconds of the value above are left out.
    const QDateTime east(QDate(2024, 3, 5), QTime(23, 0), QTimeZone(8 * 3600));
    EXPECT_EQ(showFull(east), QStringLiteral("2024-03-05 23:00:00"));
    EXPECT_TRUE(isBeforeNow(QDateTime::currentDateTime().addSecs(-1)));
    EXPECT_FALSE(isBeforeNow(QDateTime::currentDateTime().addSecs(60)));
}

TEST(ByteChunkConverter, PassesEachChunkOnAsOneListInOrder)
{
    QList<QList<int>> out;
    bool closed = false;
    auto sink = uint8ListToListIntConverter().startChunkedConversion([&](QList<int> l) { out.append(l); },
                                                                     [&] { closed = true; });
    // The length is given because the first byte is zero, which would end a C string. The literal
    // is split since "\xffa" would be read as one hex escape. Bytes count as unsigned: 0xff
    // becomes 255, not -1.
    sink.add(QByteArrayView("\x00\xff"
                            "a",
                            3));
    // An empty chunk still passes on an empty list.
    sink.add(QByteArrayView());
    sink.close();
    // A chunk added after close() is ignored, so out keeps two lists.
    sink.add(QByteArrayView("b"));
    EXPECT_EQ(out, (QList<QList<int>>{{0, 255, 97}, {}}));
    EXPECT_TRUE(closed);
}

} // namespace
} // namespace tovra
