/*
 * Checks the readers for what the core reports, from groups and delays to connections and
 * providers. Most tests parse a small JSON text, look at the fields read or defaulted, then spoil
 * one key and expect a JsonReadError. ProxiesData takes two steps, first the record and then its
 * groups, so a fault inside a group can surface only in the second. Which member of a group counts
 * as selected and how delays are ordered are tested on plain values, without JSON.
 */
#include "models/delay.h"
#include "models/external_provider.h"
#include "models/group.h"
#include "models/log.h"
#include "models/proxies_data.h"
#include "models/tracker_info.h"
#include "models/traffic.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace tovra {
namespace {

TEST(Group, ReadsTheCoreSpellings)
{
    // The spellings differ in letter case and in a hyphen, yet give one type. The keys left out
    // read as an empty list and an empty text.
    for (const char* type : {"URLTest", "url-test", "URLTEST"}) {
        const auto g = fromJson<Group>(Json{{"type", type}, {"name", "auto"}});
        EXPECT_EQ(g.type, GroupType::URLTest) << type;
        EXPECT_TRUE(g.all.isEmpty());
        EXPECT_EQ(g.icon, QString());
    }
    // Direct is not a group type, so it is refused. The type must also be text, and a name is
    // required.
    EXPECT_THROW(fromJson<Group>(Json{{"type", "Direct"}, {"name", "x"}}), JsonReadError);
    EXPECT_THROW(fromJson<Group>(Json{{"type", 1}, {"name", "x"}}), JsonReadError);
    EXPECT_THROW(fromJson<Group>(Json{{"type", "select"}}), JsonReadError);

    const auto g =
        fromJson<Group>(Json::parse(R"({"type":"Fallback","name":"f","all":[{"name":"a","type":"ss"}],"now":"a"})"));
    // Writing has its own spelling, so Fallback comes out as fallback. The unset optional fields
    // come out as null.
    EXPECT_EQ(
        toJson(g).dump(),
        R"({"type":"fallback","all":[{"name":"a","type":"ss","now":null}],"now":"a","hidden":null,"testUrl":null,"icon":"","name":"f"})");
}

TEST(Group, CurrentSelectedName)
{
    struct Case {
        GroupType type;
        std::optional<QString> now;
        const char* chosen;
        const char* shown;
    };
    // A URLTest group shows `now` and uses the chosen name only when `now` is empty. A Selector
    // works the other way round: the chosen name wins and `now` fills in when nothing is chosen.
    // With `now` B and A chosen, URLTest gives B and Selector gives A.
    const Case cases[] = {
        {GroupType::URLTest, "B", "A", "B"},           {GroupType::URLTest, "", "A", "A"},
        {GroupType::Fallback, std::nullopt, "A", "A"}, {GroupType::Selector, "B", "A", "A"},
        {GroupType::Selector, "B", "", "B"},           {GroupType::Selector, std::nullopt, "", ""},
    };
    for (const auto& c : cases) {
        Group g;
        g.type = c.type;
        g.now = c.now;
        EXPECT_EQ(g.getCurrentSelectedName(QString::fromUtf8(c.chosen)), QString::fromUtf8(c.shown));
    }
    Group first;
    first.name = QStringLiteral("g");
    first.icon = QStringLiteral("1");
    Group second = first;
    second.icon = QStringLiteral("2");
    // When two groups share a name, the first in list order is returned. An unknown name gives an
    // empty result.
    EXPECT_EQ(getGroup({first, second}, QStringLiteral("g"))->icon, QStringLiteral("1"));
    EXPECT_FALSE(getGroup({first}, QStringLiteral("h")));
}

TEST(ProxiesData, TurnsIntoGroupsInTheCoresOrder)
{
    const auto data = fromJson<ProxiesData>(Json::parse(R"({
        "proxies": {
            "a": {"name":"a","type":"Shadowsocks"},
            "b": {"name":"b","type":"Vmess"},
            "auto": {"name":"auto","type":"URLTest","all":["a","b","gone"],"now":"b","testUrl":"https://t/204"},
            "PROXY": {"name":"PROXY","type":"Selector","all":["auto","a"],"now":"auto"},
            "DIRECT": {"name":"DIRECT","type":"Direct"}
        },
        "all": ["DIRECT","PROXY","a","auto"]
    })"));
    // The order comes from the "all" list and not from the proxies object, where auto stands
    // before PROXY. DIRECT and a are not groups and drop out, which leaves PROXY and then auto.
    const QList<Group> groups = data.groups();
    ASSERT_EQ(groups.size(), 2);
    EXPECT_EQ(groups[0].name, QStringLiteral("PROXY"));
    EXPECT_EQ(groups[0].all.size(), 2);
    // A member that is itself a group carries its own `now`, here b for auto.
    EXPECT_EQ(groups[0].all[0], (Proxy{"auto", "URLTest", "b"}));
    EXPECT_EQ(groups[1].type, GroupType::URLTest);
    EXPECT_EQ(groups[1].all.size(), 2); // "gone" has no object
    EXPECT_EQ(groups[1].testUrl, QStringLiteral("https://t/204"));

    EXPECT_THROW(fromJson<ProxiesData>(Json::parse(R"({"proxies":{}})")), JsonReadError);

    // Taking the reply over reads the same record as copying from it.
    Json reply = toJson(data);
    // take receives the JSON by move, so it gets a separate reply that is not used again
    // afterwards.
    EXPECT_EQ(ProxiesData::take(std::move(reply)), data);
    for (const char* text :
         {R"({"proxies":{}})", R"({"all":[]})", R"({"proxies":[],"all":[]})", R"({"proxies":{},"all":[1]})", R"([])"})
        EXPECT_THROW(ProxiesData::take(Json::parse(text)), JsonReadError) << text;
    // The nameless group passes the first reading and throws only when groups() is called, so
    // callers need to be ready for an error there as well.
    const auto bad =
        fromJson<ProxiesData>(Json::parse(R"({"proxies":{"g":{"type":"Selector","all":["a"]}},"all":["g"]})"));
    EXPECT_THROW(bad.groups(), JsonReadError); // a group without a name
}

TEST(DelayState, SortsKnownThenUntestedThenFailed)
{
    QList<DelayState> states{{120, false}, {0, false}, {-1, false}, {35, false}, {0, false}};
    // A negative compareTo means that the left side comes first, and testing for < 0 gives the
    // strict order that the sort needs.
    std::stable_sort(states.begin(), states.end(), [](auto& a, auto& b) { return a.compareTo(b) < 0; });
    QList<qint64> delays;
    for (const auto& s : states)
        delays.append(s.delay);
    // Plain number order would put -1 and 0 in front. Here the positive figures rise first, 35
    // then 120, followed by the two zeros and then -1.
    EXPECT_EQ(delays, QList<qint64>({35, 120, 0, 0, -1}));
    // With equal delays the flag decides, and the state with true comes first.
    EXPECT_LT((DelayState{80, true}).compareTo({80, false}), 0);
    EXPECT_GT((DelayState{80, false}).compareTo({80, true}), 0);
    EXPECT_EQ((DelayState{80, true}).compareTo({80, true}), 0);
}

TEST(Log, StampedWhenRead)
{
    const auto log =
        fromJson<Log>(Json::parse(R"({"LogLevel":"error","Payload":"x","dateTime":"1999-01-01 00:00:00"})"));
    EXPECT_EQ(log.logLevel, LogLevel::error);
    // The dateTime in the text is ignored and the time of reading takes its place. That time can't
    // be known beforehand, so only its form is checked: it parses by the pattern and has 19
    // characters.
    EXPECT_NE(log.dateTime, QStringLiteral("1999-01-01 00:00:00"));
    EXPECT_TRUE(QDateTime::fromString(log.dateTime, QStringLiteral("yyyy-MM-dd HH:mm:ss")).isValid())
        << log.dateTime.toStdString();
    EXPECT_EQ(log.dateTime.size(), 19);

    // An empty object is a valid log line with level info and an empty payload, but an unknown
    // level is refused.
    const auto empty = fromJson<Log>(Json::object());
    EXPECT_EQ(empty.logLevel, LogLevel::info);
    EXPECT_EQ(empty.payload, QString());
    EXPECT_EQ(empty.dateTime.size(), 19);
    EXPECT_THROW(fromJson<Log>(Json::parse(R"({"LogLevel":"fatal"})")), JsonReadError);

    EXPECT_EQ(Log::app(QStringLiteral("hi")).logLevel, LogLevel::info);
    // Writing does include dateTime, though reading ignores it, so a log that is written and read
    // back gets a new stamp.
    EXPECT_EQ(toJson(Log{LogLevel::warning, "p", "t"}).dump(),
              R"({"LogLevel":"warning","Payload":"p","dateTime":"t"})");
}

TEST(Traffic, KeepsFractions)
{
    const auto t = fromJson<Traffic>(Json::parse(R"({"up":1.5})"));
    EXPECT_EQ(t, (Traffic{1.5, 0}));
    EXPECT_EQ(t.speed(), 1.5);
    EXPECT_THROW(fromJson<Traffic>(Json::parse(R"({"up":"1"})")), JsonReadError);
    // 2048 / 1024 = 2, shown as 2KB without decimals.
    EXPECT_EQ((Traffic{0, 2048}).speedText(), QStringLiteral("\u2191 0B/s   \u2193 2KB/s"));
}

TEST(Delay, ValueMayBeAbsent)
{
    // The value may be missing, but the url may not. A value of -1 is kept as it stands.
    EXPECT_EQ(fromJson<Delay>(Json::parse(R"({"name":"a","url":"u"})")), (Delay{"a", "u", std::nullopt}));
    EXPECT_EQ(fromJson<Delay>(Json::parse(R"({"name":"a","url":"u","value":-1})")).value, -1);
    EXPECT_THROW(fromJson<Delay>(Json::parse(R"({"name":"a"})")), JsonReadError);
}

TEST(TrackerInfo, ReadsAConnection)
{
    const Json j = Json::parse(R"({"id":"c1","download":5,"start":"2024-05-06T07:08:09.123456789+08:00",
        "metadata":{"uid":1000,"network":"tcp","sourcePort":"52414","dnsMode":"fake-ip","sourceGeoIP":["CN"]},
        "chains":["a","PROXY"],"rule":"Match","rulePayload":""})");
    const auto info = fromJson<TrackerInfo>(j);
    // The missing upload reads as 0, while the missing downloadSpeed stays unset and so differs
    // from a measured 0.
    EXPECT_EQ(info.upload, 0);
    EXPECT_EQ(info.download, 5);
    EXPECT_FALSE(info.downloadSpeed);
    EXPECT_EQ(info.metadata.dnsMode, DnsMode::fakeIp);
    EXPECT_EQ(info.metadata.sourceGeoIP, QList<QString>({"CN"}));
    // 07:08:09 at +08:00 is 23:08:09 UTC on the day before, and the nine fraction digits come down
    // to 123 milliseconds.
    EXPECT_EQ(info.start.toMSecsSinceEpoch(),
              QDateTime(QDate(2024, 5, 5), QTime(23, 8, 9, 123), Qt::UTC).toMSecsSinceEpoch());
    EXPECT_EQ(fromJson<TrackerInfo>(toJson(info)), info);

    // Each case starts again from the good text, so it holds one fault and the throw can come from
    // nothing else.
    Json bad = j;
    bad["start"] = "soon";
    EXPECT_THROW(fromJson<TrackerInfo>(bad), JsonReadError);
    bad = j;
    // The hyphen matters here, unlike in the group types: fake-ip is read and fakeip is refused.
    bad["metadata"]["dnsMode"] = "fakeip";
    EXPECT_THROW(fromJson<TrackerInfo>(bad), JsonReadError);
    bad = j;
    bad.erase("chains");
    EXPECT_THROW(fromJson<TrackerInfo>(bad), JsonReadError);
}

TEST(ExternalProvider, SubscriptionFiguresUseCapitalisedKeys)
{
    Json j = Json::parse(
        R"({"name":"p","type":"Proxy","count":3.7,"vehicle-type":"HTTP","update-at":"2024-05-06T07:08:09Z"})");
    auto p = fromJson<ExternalProvider>(j);
    // The count is cut to its whole part, so 3.7 reads as 3.
    EXPECT_EQ(p.count, 3);
    EXPECT_FALSE(p.subscriptionInfo);
    EXPECT_FALSE(p.path);

    j["subscription-info"] = Json{{"Upload", 10}};
    EXPECT_EQ(fromJson<ExternalProvider>(j).subscriptionInfo, (SubscriptionInfo{10, 0, 0, 0}));
    // A lower-case key is passed over without an error, so its 10 is not taken and the figure
    // stays 0.
    j["subscription-info"] = Json{{"upload", 10}};
    EXPECT_EQ(fromJson<ExternalProvider>(j).subscriptionInfo, (SubscriptionInfo{0, 0, 0, 0}));
    EXPECT_EQ(toJson(fromJson<ExternalProvider>(j)).at("subscription-info").dump(),
              R"({"upload":0,"download":0,"total":0,"expire":0})");
    j["subscription-info"] = Json{{"Total", "lots"}};
    EXPECT_THROW(fromJson<ExternalProvider>(j), JsonReadError);
    // The bad Total has to go first, since it would throw by itself and hide whether a missing
    // vehicle-type does.
    j.erase("subscription-info");
    j.erase("vehicle-type");
    EXPECT_THROW(fromJson<ExternalProvider>(j), JsonReadError);
}

} // namespace
} // namespace tovra
