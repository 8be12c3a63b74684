/*
 * Exercises reading and writing plain structs as JSON, where each struct describes itself through
 * recordName and fields(). The tests pass sample records through toJson, fromJson, safeFromJson
 * and toString. On a value of the wrong kind fromJson throws JsonReadError, while safeFromJson
 * gives a default record. Expected values lean on the samples' member initialisers, so changing a
 * default there changes several tests.
 */
#include "common/record.h"
#include "enum/enum.h"

#include <gtest/gtest.h>

namespace tovra {
namespace {

struct Inner {
    using Self = Inner;
    static constexpr std::string_view recordName = "Inner";
    qint64 count = 3;
    bool operator==(const Inner&) const = default;
    static constexpr auto fields() { return std::tuple{TOVRA_FIELD(count)}; }
};

// The order in fields() decides the order of both the JSON members and the text form, so moving an
// entry breaks the expected strings below.
struct Sample {
    using Self = Sample;
    static constexpr std::string_view recordName = "Sample";
    qint64 port = 7890;
    bool on = true;
    QString label = QStringLiteral("x");
    std::optional<QString> ua;
    Mode mode = Mode::rule;
    QList<QString> names{QStringLiteral("a")};
    OrderedMap<QString, QString> hosts;
    OrderedSet<QString> unfold;
    Inner inner;
    QString password;
    bool operator==(const Sample&) const = default;
    static constexpr auto fields()
    {
        // key() renames the field in JSON only: the text form still prints it as port.
        return std::tuple{TOVRA_FIELD(port).key("mixed-port"),
                          TOVRA_FIELD(on),
                          TOVRA_FIELD(label),
                          TOVRA_FIELD(ua),
                          TOVRA_FIELD(mode),
                          TOVRA_FIELD(names),
                          TOVRA_FIELD(hosts),
                          TOVRA_FIELD(unfold),
                          TOVRA_FIELD(inner),
                          TOVRA_FIELD(password).secret()};
    }
};

// With required(), the member initialisers do not stand in for a missing key.
struct WithRequired {
    using Self = WithRequired;
    static constexpr std::string_view recordName = "WithRequired";
    qint64 id = 0;
    GroupType type = GroupType::Selector;
    bool operator==(const WithRequired&) const = default;
    static constexpr auto fields() { return std::tuple{TOVRA_FIELD(id).required(), TOVRA_FIELD(type).required()}; }
};

TEST(Record, WriterKeepsFieldOrderAndReaderRoundTrips)
{
    Sample s;
    s.ua = QStringLiteral("agent");
    // Inserted out of alphabetical order, like g2 and g1 below, so that a writer which sorted
    // would fail the comparison.
    s.hosts.insert(QStringLiteral("z.example"), QStringLiteral("1.1.1.1"));
    s.hosts.insert(QStringLiteral("a.example"), QStringLiteral("2.2.2.2"));
    s.unfold.insert(QStringLiteral("g2"));
    s.unfold.insert(QStringLiteral("g1"));
    const Json j = toJson(s);
    EXPECT_EQ(
        j.dump(),
        R"({"mixed-port":7890,"on":true,"label":"x","ua":"agent","mode":"rule","names":["a"],)"
        R"("hosts":{"z.example":"1.1.1.1","a.example":"2.2.2.2"},"unfold":["g2","g1"],"inner":{"count":3},"password":""})");
    EXPECT_EQ(fromJson<Sample>(j), s);
    EXPECT_EQ(fromJson<Sample>(Json::object()), Sample{});
}

TEST(Record, MissingOrNullGivesDefaultAndUnknownKeysAreIgnored)
{
    // A null counts as missing even for port, which is not optional.
    auto s = fromJson<Sample>(Json::parse(R"({"mixed-port":null,"ua":null,"other":[1,2]})"));
    EXPECT_EQ(s, Sample{});
}

TEST(Record, IntegersTakeTheIntegerPartAndStayExact)
{
    // The fraction is cut toward zero: -15.7 gives -15, where rounding down would give -16.
    EXPECT_EQ(fromJson<Sample>(Json::parse(R"({"mixed-port":7890.9})")).port, 7890);
    EXPECT_EQ(fromJson<Sample>(Json::parse(R"({"mixed-port":-15.7})")).port, -15);
    // This is 2^53 + 1, which a double cannot hold, so the value must not pass through one.
    EXPECT_EQ(fromJson<Sample>(Json::parse(R"({"mixed-port":9007199254740993})")).port, 9007199254740993LL);
    // Numbers outside the qint64 range throw instead of wrapping: 1e30, then 2^64 - 1, then 2^63
    // written as a floating number, just one above the largest qint64.
    EXPECT_THROW(fromJson<Sample>(Json::parse(R"({"mixed-port":1e30})")), JsonReadError);
    EXPECT_THROW(fromJson<Sample>(Json::parse(R"({"mixed-port":18446744073709551615})")), JsonReadError);
    EXPECT_THROW(fromJson<Sample>(Json::parse(R"({"mixed-port":9223372036854775808.0})")), JsonReadError);
}

TEST(Record, WrongKindFailsTheWholeReading)
{
    // Kinds are not converted: numeric text is no number and 1 is no bool. One bad element inside
    // a list, map or nested record fails the whole reading, as does a root that is not an object.
    for (const char* text :
         {R"({"mixed-port":"7890"})", R"({"on":1})", R"({"label":2})", R"({"names":"a"})", R"({"names":["a",1]})",
          R"({"hosts":{"a":["b"]}})", R"({"inner":[]})", R"({"inner":{"count":"3"}})", R"({"mode":1})", R"([])"}) {
        EXPECT_THROW(fromJson<Sample>(Json::parse(text)), JsonReadError) << text;
    }
}

TEST(Record, EnumerationFailuresCarryTheSupportedValues)
{
    // Matching is case-sensitive, so "Rule" is refused although "rule" exists.
    try {
        fromJson<Sample>(Json::parse(R"({"mode":"Rule"})"));
        FAIL();
    } catch (const JsonReadError& e) {
        EXPECT_STREQ(e.what(), "`Rule` is not one of the supported values: rule, global, direct");
    }
    // Only type is missing here; for an enumeration the message lists the accepted JSON names.
    try {
        fromJson<WithRequired>(Json::parse(R"({"id":1})"));
        FAIL();
    } catch (const JsonReadError& e) {
        EXPECT_STREQ(e.what(),
                     "A value must be provided. Supported values: select, url-test, fallback, load-balance, relay");
    }
    // Now id is the missing one.
    EXPECT_THROW(fromJson<WithRequired>(Json::parse(R"({"type":"select"})")), JsonReadError);
}

TEST(Record, LenientReaderFallsBackToTheWholeDefault)
{
    // The port of 1 is readable, yet it is lost too, because "on" has the wrong kind.
    EXPECT_EQ(safeFromJson<Sample>(Json::parse(R"({"mixed-port":1,"on":"yes"})")), Sample{});
    EXPECT_EQ(safeFromJson<Sample>(Json::parse(R"({"mixed-port":1})")).port, 1);
}

TEST(Record, TextFormListsFieldsAndHidesSecrets)
{
    Sample s;
    s.password = QStringLiteral("hunter2");
    s.hosts.insert(QStringLiteral("h"), QStringLiteral("1.1.1.1"));
    // The optional without a value prints as null, and the password is masked, though toJson still
    // writes a password member.
    EXPECT_EQ(toString(s),
              QStringLiteral("Sample(port: 7890, on: true, label: x, ua: null, mode: Mode.rule, names: [a], "
                             "hosts: {h: 1.1.1.1}, unfold: {}, inner: Inner(count: 3), password: ***)"));
}

TEST(Record, MapsAndSetsCompareByContentAndKeepInsertionOrder)
{
    OrderedMap<QString, int> a{{"x", 1}, {"y", 2}};
    OrderedMap<QString, int> b{{"y", 2}, {"x", 1}};
    EXPECT_EQ(a, b);
    // A new value for an existing key leaves the key at its old place.
    a.insert("x", 5);
    EXPECT_EQ(a.keys(), (QList<QString>{"x", "y"}));
    // The second "b" is dropped and the first keeps its position.
    auto set = fromJson<Sample>(Json::parse(R"({"unfold":["b","a","b"]})")).unfold;
    EXPECT_EQ(set.values(), (QList<QString>{"b", "a"}));
}

} // namespace
} // namespace tovra
