/*
 * Checks how a record becomes the variant map that QML reads. A sample record with many kinds of
 * field is filled, converted once and compared with a map written out by hand, so a wrong name,
 * type or nesting shows up as a difference.
 */
#include "views/record_variant.h"

#include <gtest/gtest.h>

using namespace tovra;
using namespace Qt::StringLiterals;

namespace {

// A record used as a list element, to show that the conversion goes down into nested records.
struct Inner {
    using Self = Inner;
    static constexpr std::string_view recordName = "Inner";
    QString name;
    bool operator==(const Inner&) const = default;
    static constexpr auto fields() { return std::tuple{TOVRA_FIELD(name)}; }
};

// One field of every kind a record holds; the JSON key differs from the field
// name where QML must still see the field name.
struct Sample {
    using Self = Sample;
    static constexpr std::string_view recordName = "Sample";
    bool on = false;
    qint64 count = 0;
    double ratio = 0;
    QString label;
    Mode mode = Mode::rule;
    // Left empty by the test: the map must still hold its key, with a null variant as the value.
    std::optional<QString> missing;
    std::optional<qint64> present;
    QList<Inner> items;
    OrderedMap<QString, DnsMode> modes;
    Json extra;
    QString token;
    bool operator==(const Sample&) const = default;
    static constexpr auto fields()
    {
        // Two fields carry options that matter here: "ratio" has the JSON key "r" but must appear
        // in the map as "ratio", and "token" is marked secret and must be left out.
        return std::tuple{TOVRA_FIELD(on),    TOVRA_FIELD(count),   TOVRA_FIELD(ratio).key("r"), TOVRA_FIELD(label),
                          TOVRA_FIELD(mode),  TOVRA_FIELD(missing), TOVRA_FIELD(present),        TOVRA_FIELD(items),
                          TOVRA_FIELD(modes), TOVRA_FIELD(extra),   TOVRA_FIELD(token).secret()};
    }
};

TEST(RecordVariant, EveryFieldByItsNameAsQmlReadsIt)
{
    Sample s;
    s.on = true;
    // Equals 1099511627776, too large for 32 bits, so a conversion that narrowed the count would
    // be noticed.
    s.count = 1LL << 40;
    s.ratio = 0.5;
    s.label = u"出站"_s;
    s.mode = Mode::global;
    s.present = 7;
    s.items = {Inner{u"a"_s}, Inner{u"b"_s}};
    s.modes.insert(u"x"_s, DnsMode::fakeIp);
    // Covers a nested list, an integer, a string, a null and a boolean. The integer is expected as
    // a qint64 and the null as an invalid variant.
    s.extra = Json::parse(R"({"list": [1, "two", null], "flag": false})");
    s.token = u"secret"_s;

    const QVariantMap map = toVariantMap(s);

    const QVariantMap expected{
        {u"on"_s, true},
        {u"count"_s, qint64(1LL << 40)},
        {u"ratio"_s, 0.5},
        {u"label"_s, u"出站"_s},
        {u"mode"_s, QVariant::fromValue(qmlenums::Mode::global)},
        {u"missing"_s, QVariant()},
        {u"present"_s, qint64(7)},
        {u"items"_s, QVariantList{QVariantMap{{u"name"_s, u"a"_s}}, QVariantMap{{u"name"_s, u"b"_s}}}},
        {u"modes"_s, QVariantMap{{u"x"_s, QVariant::fromValue(qmlenums::DnsMode::fakeIp)}}},
        {u"extra"_s, QVariantMap{{u"list"_s, QVariantList{qint64(1), u"two"_s, QVariant()}}, {u"flag"_s, false}}},
    };
    EXPECT_EQ(map, expected);
    // The comparison above would already fail on an extra key; this check names the reason.
    EXPECT_FALSE(map.contains(u"token"_s)) << "a secret field never reaches the screen";
}

} // namespace
