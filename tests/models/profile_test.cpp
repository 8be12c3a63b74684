/*
 * Checks subscription profiles and the traffic figures attached to them, both as built in code and
 * as read from text. The header parser for subscription figures is forgiving and turns what it
 * cannot use into zeros, whereas the JSON readers throw JsonReadError on a wrong type. Profile
 * tests cover the factory defaults, the keys a stored object must have, and round trips through
 * JSON. Dates get special care, since local and UTC times are written differently and have to
 * survive reading.
 */
#include "models/profile.h"
#include "models/subscription_info.h"

#include <gtest/gtest.h>

namespace tovra {
namespace {

TEST(SubscriptionInfo, FromHeaderValue)
{
    struct Case {
        std::optional<QString> header;
        SubscriptionInfo expected;
    };
    // Keys must match exactly, so "upload " and "Download" are ignored, while spaces around a
    // value are dropped. Text after a second "=" is cut off and a later duplicate wins:
    // "upload=5=6; upload=7" gives 7. Numbers are signed decimals; "x", "0x10" and a value too
    // large for 64 bits give 0.
    const Case cases[] = {
        {std::nullopt, {0, 0, 0, 0}},
        {QString(), {0, 0, 0, 0}},
        {"upload=1; download=2; total=3; expire=4;", {1, 2, 3, 4}},
        {"upload=1; download=2; total=3; expire=4", {1, 2, 3, 4}},
        {"upload =1; Download=2; total=x; expire= 4 ", {0, 0, 0, 4}},
        {"upload=5=6; upload=7; total=+8", {7, 0, 8, 0}},
        {"upload=1=2; download=2; total; expire=4", {1, 2, 0, 4}},
        {"total=99999999999999999999; expire=-1", {0, 0, 0, -1}},
        {"total=0x10", {0, 0, 0, 0}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SubscriptionInfo::formHString(c.header), c.expected) << c.header.value_or("<none>").toStdString();
}

TEST(SubscriptionInfo, JsonReadsNumbersOnly)
{
    // A fraction is cut, 1.9 to 1, and null reads as 0 like an absent key. A number inside a
    // string is refused here, though the header parser above reads numbers out of text.
    EXPECT_EQ(fromJson<SubscriptionInfo>(Json::parse(R"({"upload":1.9,"total":null})")),
              (SubscriptionInfo{1, 0, 0, 0}));
    EXPECT_THROW(fromJson<SubscriptionInfo>(Json::parse(R"({"upload":"1"})")), JsonReadError);
    EXPECT_EQ(toJson(SubscriptionInfo{1, 2, 3, 4}).dump(), R"({"upload":1,"download":2,"total":3,"expire":4})");
}

TEST(Profile, NormalIsADailyRefreshedProfileWithAFreshId)
{
    const Profile a = Profile::normal();
    const Profile b = Profile::normal(QStringLiteral("x"), QStringLiteral("https://example.com/sub"));
    EXPECT_NE(a.id, b.id);
    EXPECT_TRUE(a.label.isEmpty());
    EXPECT_TRUE(a.url.isEmpty());
    EXPECT_EQ(a.autoUpdateDuration, std::chrono::hours(24));
    EXPECT_TRUE(a.autoUpdate);
    EXPECT_EQ(a.overwriteType, OverwriteType::standard);
    EXPECT_EQ(b.label, QStringLiteral("x"));

    const Json j = toJson(a);
    // The duration is stored in microseconds: 24 h × 3600 s × 1,000,000 = 86,400,000,000.
    EXPECT_EQ(j.at("autoUpdateDuration"), 86400000000LL);
    EXPECT_TRUE(j.at("lastUpdateDate").is_null());
    EXPECT_EQ(j.size(), 13u);
}

TEST(Profile, RoundTripThroughJsonText)
{
    Profile p = Profile::normal(QStringLiteral("work"), QStringLiteral("https://example.com/s"));
    p.currentGroupName = QStringLiteral("GLOBAL");
    // The milliseconds are set on purpose, since a writer that dropped them would break the
    // equality below.
    p.lastUpdateDate = QDateTime(QDate(2024, 5, 6), QTime(7, 8, 9, 123), Qt::LocalTime);
    p.subscriptionInfo = SubscriptionInfo{1, 2, 3, 4};
    p.selectedMap.insert(QStringLiteral("PROXY"), QStringLiteral("a"));
    p.unfoldSet.insert(QStringLiteral("g"));
    p.overwriteType = OverwriteType::script;
    p.scriptId = 77;
    p.order = 2;

    const std::string text = toJson(p).dump();
    // A local time is written without a zone suffix; the UTC time further down ends in Z. The
    // suffix is what lets the reader restore the right kind of time.
    EXPECT_NE(text.find(R"("lastUpdateDate":"2024-05-06T07:08:09.123")"), std::string::npos) << text;
    EXPECT_EQ(fromJson<Profile>(Json::parse(text)), p);

    p.lastUpdateDate = QDateTime(QDate(2024, 5, 6), QTime(7, 8, 9), Qt::UTC);
    // Three millisecond digits are written even when they are zero.
    EXPECT_EQ(toJson(p).at("lastUpdateDate"), "2024-05-06T07:08:09.000Z");
    EXPECT_EQ(fromJson<Profile>(toJson(p)), p);
}

TEST(Profile, MinimalObjectAndRequiredKeys)
{
    // Only id and autoUpdateDuration are given; 1,000,000 microseconds read as one second.
    const Profile p = fromJson<Profile>(Json::parse(R"({"id":12,"autoUpdateDuration":1000000})"));
    EXPECT_EQ(p.id, 12);
    EXPECT_EQ(p.autoUpdateDuration, std::chrono::seconds(1));
    EXPECT_TRUE(p.label.isEmpty());
    EXPECT_TRUE(p.autoUpdate);
    EXPECT_EQ(p.overwriteType, OverwriteType::standard);
    EXPECT_TRUE(p.selectedMap.isEmpty());
    EXPECT_FALSE(p.currentGroupName || p.lastUpdateDate || p.subscriptionInfo || p.scriptId || p.order);

    // The first two rows each lack a required key. The others have both, so what fails is one
    // wrong type, an unknown overwrite type, an unreadable date or a bad element inside a map or
    // set.
    for (const char* text : {
             R"({"id":12})",
             R"({"autoUpdateDuration":1})",
             R"({"id":"12","autoUpdateDuration":1})",
             R"({"id":1,"autoUpdateDuration":1,"overwriteType":"other"})",
             R"({"id":1,"autoUpdateDuration":1,"lastUpdateDate":"yesterday"})",
             R"({"id":1,"autoUpdateDuration":1,"selectedMap":{"a":1}})",
             R"({"id":1,"autoUpdateDuration":1,"unfoldSet":[1]})",
         })
        EXPECT_THROW(fromJson<Profile>(Json::parse(text)), JsonReadError) << text;
}

TEST(Profile, UnfoldSetCollapsesRepeats)
{
    const auto p = fromJson<Profile>(Json::parse(R"({"id":1,"autoUpdateDuration":1,"unfoldSet":["b","a","b"]})"));
    EXPECT_EQ(p.unfoldSet.size(), 2);
    // The first occurrence fixes the place: b, a, b is written as b, a.
    EXPECT_EQ(toJson(p).at("unfoldSet").dump(), R"(["b","a"])");
}

TEST(Profile, DateWithOffsetReadsAsUtc)
{
    // 08:00 at offset +08:00 is midnight UTC, so the date is written back in the Z form and the
    // original offset is not kept.
    const auto p = fromJson<Profile>(
        Json::parse(R"({"id":1,"autoUpdateDuration":1,"lastUpdateDate":"2024-05-06T08:00:00+08:00"})"));
    ASSERT_TRUE(p.lastUpdateDate);
    EXPECT_EQ(toJson(p).at("lastUpdateDate"), "2024-05-06T00:00:00.000Z");
}

} // namespace
} // namespace tovra
