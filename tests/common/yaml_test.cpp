/*
 * Checks the YAML writer in two ways: against exact text for layout, and by reading its output
 * back with yaml-cpp and comparing the result with the source document. The way back goes through
 * toJson, which resolves plain scalars itself and reports a failure for any plain text or key that
 * a reader could take for something else. Texts, numbers and long keys take that round trip, while
 * nesting depth is checked on the text alone. A change to the writer's quoting or number format
 * may therefore need a matching change in toJson.
 */
#include "common/yaml.h"

#include <yaml-cpp/yaml.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <regex>

namespace tovra {
namespace {

TEST(Yaml, WritesTheDocumentExactly)
{
    // Text values are quoted even when harmless, while a key is quoted only when it needs it: "1"
    // would read as a number, "a b" would not. Keys come out in the order of the document.
    const Json doc = Json::parse(R"({"mode":"rule","mixed-port":7890,"1":"x","a b":1,"e":[]})");
    EXPECT_EQ(yaml().encode(doc), "mode: \"rule\"\nmixed-port: 7890\n\"1\": \"x\"\na b: 1\ne: []\n");
}

TEST(Yaml, LayoutOfNestedValues)
{
    struct Case {
        const char* json;
        const char* yaml;
    };
    // Empty maps and lists stay on the line of their key. Doubles keep a decimal point, so 2.0
    // does not turn into an integer. Text with line breaks becomes a block, "|-" when it has no
    // final newline and "|" when it ends in one; other text is quoted with escapes.
    const Case cases[] = {
        {R"({})", "{}\n"},
        {R"({"": 1, "k": {}, "z": null, "t": true, "f": 0.5, "w": 2.0, "big": 1e21})",
         "\"\": 1\nk: {}\nz: null\nt: true\nf: 0.5\nw: 2.0\nbig: 1.0e+21\n"},
        {R"({"dns": {"enable": true, "nameserver": ["8.8.8.8", "1.1.1.1"]}})",
         "dns:\n  enable: true\n  nameserver:\n    - \"8.8.8.8\"\n    - \"1.1.1.1\"\n"},
        {R"({"proxies": [{"name": "a", "port": 1}, {"name": "b", "alpn": ["h2"]}]})",
         "proxies:\n  - name: \"a\"\n    port: 1\n  - name: \"b\"\n    alpn:\n      - \"h2\"\n"},
        {R"({"l": [[1, 2], [], {}, "x"]})", "l:\n  - - 1\n    - 2\n  - []\n  - {}\n  - \"x\"\n"},
        {R"({"s": "line1\nline2", "e": "end\n", "q": "a \"b\" \\ c"})",
         "s: |-\n  line1\n  line2\ne: |\n  end\nq: \"a \\\"b\\\" \\\\ c\"\n"},
        {R"({"l": ["a\n\nb"], "m": {"k": "x\ny"}})", "l:\n  - |-\n    a\n\n    b\nm:\n  k: |-\n    x\n    y\n"},
        {R"({"true": "true", "7890": "7890", "null": "null"})",
         "\"true\": \"true\"\n\"7890\": \"7890\"\n\"null\": \"null\"\n"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(yaml().encode(Json::parse(c.json)), c.yaml) << c.json;
}

// An independent reading of what plain scalars mean: the resolution rules of
// YAML 1.1's type repository and of YAML 1.2's core schema.
bool plainResolvesToNonText(const std::string& s)
{
    static const std::regex rules(
        R"(~|null|Null|NULL|)"
        R"(y|Y|yes|Yes|YES|n|N|no|No|NO|true|True|TRUE|false|False|FALSE|on|On|ON|off|Off|OFF|)"
        R"([-+]?0b[0-1_]+|[-+]?0[0-7_]+|[-+]?(0|[1-9][0-9_]*)|[-+]?0x[0-9a-fA-F_]+|[-+]?[1-9][0-9_]*(:[0-5]?[0-9])+|)"
        R"(0o[0-7]+|[-+]?(\.[0-9]+|[0-9]+(\.[0-9]*)?)([eE][-+]?[0-9]+)?|)"
        R"([-+]?([0-9][0-9_]*)?\.[0-9.]*([eE][-+][0-9]+)?|[-+]?[0-9][0-9_]*(:[0-5]?[0-9])+\.[0-9_]*|)"
        R"([-+]?\.(inf|Inf|INF)|\.(nan|NaN|NAN)|<<|=|)"
        R"([0-9][0-9][0-9][0-9]-[0-9][0-9]?-[0-9][0-9]?.*)");
    return std::regex_match(s, rules);
}

// Reads the document back the way a configuration reader would: quoted and
// block texts are texts; plain scalars are resolved; a plain key that would
// resolve to anything but its text is a failure.
Json toJson(const YAML::Node& n)
{
    switch (n.Type()) {
    case YAML::NodeType::Map: {
        Json out = Json::object();
        for (const auto& entry : n) {
            const auto& key = entry.first;
            EXPECT_TRUE(key.IsScalar());
            // yaml-cpp gives a plain scalar the tag "?", and a quoted one a different tag, so
            // quoted keys skip this check.
            if (key.Tag() == "?") {
                EXPECT_FALSE(plainResolvesToNonText(key.Scalar())) << "plain key misread: " << key.Scalar();
            }
            // Has to come before the assignment, which would silently overwrite an earlier entry
            // with the same key.
            EXPECT_FALSE(out.contains(key.Scalar())) << "duplicate key " << key.Scalar();
            out[key.Scalar()] = toJson(entry.second);
        }
        return out;
    }
    case YAML::NodeType::Sequence: {
        Json out = Json::array();
        for (const auto& item : n)
            out.push_back(toJson(item));
        return out;
    }
    case YAML::NodeType::Scalar: {
        const std::string& s = n.Scalar();
        // Quoted and block scalars are text whatever they spell, so "true" in quotes stays a
        // string.
        if (n.Tag() != "?")
            return s;
        // From here on only the spellings expected of the writer are accepted. A plain "yes" or
        // "0x1F" matches none of them and ends in the failure below.
        if (s == "null")
            return nullptr;
        if (s == "true" || s == "false")
            return s == "true";
        if (std::regex_match(s, std::regex("-[0-9]+")))
            return std::stoll(s);
        // Unsigned parsing lets the largest 64-bit unsigned value through, which stoll would
        // reject with an exception.
        if (std::regex_match(s, std::regex("[0-9]+")))
            return std::stoull(s);
        if (s == ".nan")
            return std::numeric_limits<double>::quiet_NaN();
        if (s == ".inf" || s == "-.inf")
            return s[0] == '-' ? -INFINITY : INFINITY;
        // Digits are required on both sides of the point, so a double written as "1e+21" is
        // reported as a failure.
        if (std::regex_match(s, std::regex(R"(-?[0-9]+\.[0-9]+(e[-+][0-9]+)?)")))
            return std::strtod(s.c_str(), nullptr);
        ADD_FAILURE() << "a text written plain: " << s;
        return s;
    }
    case YAML::NodeType::Null:
        return nullptr;
    default:
        ADD_FAILURE() << "undefined node";
        return nullptr;
    }
}

// Texts taken from real subscriptions and from everything YAML treats
// specially: each is used as a key, as a value and inside lists.
std::vector<std::string> hostileTexts()
{
    // The byte order mark and "bom" are separate literals because a hex escape takes in as many
    // hex digits as follow, and the "b" is one.
    std::vector<std::string> t = {
        "🇭🇰 HK | 01",
        "🇯🇵 日本 02 [x2]",
        "a: b",
        "a:b",
        "- x",
        "-x",
        "--- x",
        "...",
        "? q",
        "?",
        ":",
        "-",
        "#tag",
        "a #b",
        "a#b",
        "[x]",
        "{y}",
        "*ref",
        "&anchor",
        "!tag",
        "!!str",
        "%",
        "@",
        "`cmd`",
        "'q'",
        "\"dq\"",
        "a\"b",
        "a\\b",
        "|",
        ">",
        ",",
        "null",
        "Null",
        "NULL",
        "~",
        "yes",
        "no",
        "on",
        "off",
        "y",
        "n",
        "Y",
        "True",
        "FALSE",
        "true",
        "false",
        "1e5",
        "0x1F",
        "+1",
        "-1",
        "1",
        "0",
        "007",
        "1.5",
        ".5",
        "1.",
        ".inf",
        "-.inf",
        "+.inf",
        ".nan",
        ".NaN",
        "0o17",
        "0b101",
        "1_000",
        "12:30",
        "190:20:30",
        "2001-12-14",
        "2001-12-14t21:59:43.10-05:00",
        "<<",
        "=",
        " lead",
        "trail ",
        "\tTab",
        "tab\t",
        "in\tside",
        "a\r\nb",
        "cr\r",
        "\r",
        "x\n\n",
        "\n",
        "\nx",
        " x\ny",
        "x\n y",
        "x\n  ",
        "x\n \ny",
        "x\n",
        "x\ny\n",
        "\t\nx",
        "bell\a",
        "esc\x1b",
        "del\x7f",
        "nel\xc2\x85",
        "c1\xc2\x9f",
        "ls\xe2\x80\xa8",
        "ps\xe2\x80\xa9",
        "\xef\xbb\xbf"
        "bom",
        "nonchar\xef\xbf\xbe",
        "é",
        "+.google.com",
        "*.example.com",
        "1.2.3.4",
        "::1",
        "2001:db8::1",
        "geosite:cn",
        "DOMAIN-SUFFIX,example.com,DIRECT",
        "MATCH,🚀 节点选择",
        "a: ",
        "a:",
        "a :",
        "end:",
        "k: v # c",
        "http://x.y/z?a=b#c",
        "   ",
        "",
        std::string(1500, 'k'),
        std::string(300, '\x01') + std::string(400, '"'),
    };
    // The length is given because a constructor taking just the pointer would stop at the zero
    // byte: 3 letters, the zero and 4 letters make 8.
    t.push_back(std::string("nul\0byte", 8));
    return t;
}

TEST(Yaml, HostileTextsRoundTripThroughAYamlReader)
{
    const auto texts = hostileTexts();
    Json doc = Json::object();
    Json list = Json::array();
    Json nested = Json::object();
    for (const auto& t : texts) {
        doc[t] = t;
        list.push_back(t);
        // Puts the text at several depths at once: as a key, as a list item, and as key and value
        // of a map inside that list.
        nested[t] = Json{{t, Json::array({t, Json::object({{t, t}})})}};
    }
    // The three names added here do not occur among the texts, so they replace no entry.
    doc["list"] = list;
    doc["nested"] = nested;
    doc["deep"] = Json::array({list, Json::array({nested})});

    const std::string text = yaml().encode(doc);
    YAML::Node read;
    ASSERT_NO_THROW(read = YAML::Load(text)) << text;
    const Json back = toJson(read);
    ASSERT_EQ(back.size(), doc.size());
    // Comparing key by key first names the text that went wrong; a missing key reads as null and
    // so differs.
    for (auto it = doc.begin(); it != doc.end(); ++it)
        EXPECT_EQ(back.value(it.key(), Json()), it.value()) << "key: " << it.key();
    EXPECT_EQ(back, doc);
}

TEST(Yaml, NumbersRoundTripWithTheirKind)
{
    Json doc = {
        {"int", Json::array(
                    {0, -1, 7890, std::numeric_limits<std::int64_t>::min(), std::numeric_limits<std::int64_t>::max()})},
        {"uint", std::numeric_limits<std::uint64_t>::max()},
        {"real", Json::array({0.0, 0.5, -2.0, 1e5, 1e21, 1e-7, 3.141592653589793, 1e300, 5e-324, 100.0})},
        {"bool", Json::array({true, false})},
        {"null", nullptr},
    };
    const Json back = toJson(YAML::Load(yaml().encode(doc)));
    EXPECT_EQ(back, doc);
    // Json compares 100.0 and 100 as equal, so the comparison above would not notice a double that
    // came back as an integer.
    for (const auto& r : back["real"])
        EXPECT_TRUE(r.is_number_float()) << r;

    // Not-a-number and infinities in YAML's spelling, not as null.
    const std::string special = yaml().encode(Json{{"v", Json::array({NAN, INFINITY, -INFINITY})}});
    // Not-a-number is unequal even to itself, so the text is compared here instead of a round
    // trip.
    EXPECT_EQ(special, "v:\n  - .nan\n  - .inf\n  - -.inf\n");
}

TEST(Yaml, LongKeysUseTheExplicitForm)
{
    // Longer than the 1024 characters YAML allows for a key in the short "key: value" form. It is
    // used at the top level and inside a list item, where the indentation differs.
    const std::string key(1200, 'k');
    const Json doc = {{"list", Json::array({Json{{key, Json::array({1})}, {"b", 2}}})}, {key, "v"}};
    const std::string text = yaml().encode(doc);
    EXPECT_NE(text.find("? " + key + "\n"), std::string::npos);
    EXPECT_EQ(toJson(YAML::Load(text)), doc);
}

// A document `levels` deep: maps and lists in turn, the top one a map, a
// number at the bottom. Built in a loop, so that making it needs no deep stack.
Json nested(int levels)
{
    // Works from the bottom up: odd levels become maps and even ones lists. nested(4) wraps 1 in a
    // list, a map, a list and a map, giving {"k":[{"k":[1]}]}. Moving keeps each step cheap, where
    // a copy would walk the whole tree built so far.
    Json inner = 1;
    for (int level = levels; level >= 1; --level) {
        Json outer = level % 2 ? Json::object() : Json::array();
        if (outer.is_object())
            outer["k"] = std::move(inner);
        else
            outer.push_back(std::move(inner));
        inner = std::move(outer);
    }
    return inner;
}

TEST(Yaml, NestingIsBounded)
{
    // The deepest document allowed is written whole (readers give up on it
    // long before, so it is not read back); the shape is checked on a short one.
    EXPECT_EQ(yaml().encode(nested(4)), "k:\n  - k:\n      - 1\n");
    // For 4 levels the line count is 4 / 2 + 1 = 3, as the text above shows. The formula and the
    // "- 1" ending both rely on kMaxDepth being even, so that the innermost container is a list.
    const std::string deepest = yaml().encode(nested(Yaml::kMaxDepth));
    EXPECT_TRUE(deepest.ends_with("- 1\n"));
    EXPECT_EQ(std::count(deepest.begin(), deepest.end(), '\n'), Yaml::kMaxDepth / 2 + 1); // "- k:" holds two levels

    // One level past the limit checks the boundary; 100000 checks that the writer gives up early
    // and does not recurse to the bottom.
    for (int levels : {Yaml::kMaxDepth + 1, 100000}) {
        SCOPED_TRACE(levels);
        std::string out = "kept";
        try {
            yaml().encode(nested(levels), out);
            ADD_FAILURE() << "no error";
        } catch (const YamlDepthError& e) {
            EXPECT_NE(std::string(e.what()).find("deeper than 512 levels"), std::string::npos) << e.what();
        }
        // On failure the caller's string must keep its old content, with nothing cleared or partly
        // written.
        EXPECT_EQ(out, "kept");
    }
}

} // namespace
} // namespace tovra
