/*
 * Feeds JSON texts to read_start_params, which returns a variant: the parsed parameters, or a
 * fault text with its position. The first test compares parsed values and the second compares how
 * each fault text begins.
 */
#include <gtest/gtest.h>

#include "hub/start_params.h"

using tovra::helper::read_start_params;
using tovra::helper::StartParams;

TEST(StartParams, ReadsObjectAndArrayForms)
{
    // Fields may come in any order and unknown ones are skipped, nested values included; the array
    // form goes by position, path first. A surrogate pair becomes one four-byte UTF-8 character.
    // An escaped NUL is kept, so the expected string is built with its length 3.
    const std::pair<const char*, StartParams> cases[] = {
        {R"({"path":"/x/tovraCore.exe","arg":"\\\\.\\pipe\\tovraCore_7"})",
         {"/x/tovraCore.exe", "\\\\.\\pipe\\tovraCore_7"}},
        {R"( {"extra":[1,{"a":null}],"arg":"b","path":"a","n":-1.5e3} )", {"a", "b"}},
        {R"(["a","b"])", {"a", "b"}},
        {R"({"path":"\u00e9\ud83d\ude00","arg":"x\u0000y"})", {"\xC3\xA9\xF0\x9F\x98\x80", std::string("x\0y", 3)}},
    };
    for (const auto& [body, expected] : cases) {
        auto result = read_start_params(body);
        // The streamed std::get runs only when the assertion fails, when the variant does hold the
        // text; on success it would throw.
        ASSERT_TRUE(std::holds_alternative<StartParams>(result)) << body << " -> " << std::get<std::string>(result);
        EXPECT_EQ(std::get<StartParams>(result), expected) << body;
    }
}

TEST(StartParams, DescribesFaultsWithPosition)
{
    // Lines count from 1, and the column is that of the last byte read: 12 is the closing brace of
    // {"path":"a"}, and empty input gives column 0. Nesting is limited inside a skipped field too.
    const std::pair<std::string, const char*> cases[] = {
        {"{}", "missing field `path` at line 1 column 2"},
        {R"({"path":"a"})", "missing field `arg` at line 1 column 12"},
        {R"({"path":"a","arg":null})", "invalid type: null, expected a string"},
        {R"({"path":"a","path":"b","arg":"c"})", "duplicate field `path`"},
        {R"(["a"])", "invalid length 1, expected struct StartParams with 2 elements"},
        {"[]", "invalid length 0, expected struct StartParams with 2 elements"},
        {"5", "invalid type: integer `5`, expected struct StartParams"},
        {"\"s\"", "invalid type: string \"s\", expected struct StartParams"},
        {"", "EOF while parsing a value at line 1 column 0"},
        {"{\n\"path\":1}", "invalid type: integer `1`, expected a string at line 2"},
        {R"({"path":"a","arg":"b"} x)", "trailing characters"},
        {R"({"path":"a\q","arg":"b"})", "invalid escape"},
        {"{\"path\":\"\xFF\",\"arg\":\"b\"}", "invalid unicode code point"},
        {std::string(200, '[') + std::string(200, ']'), "recursion limit exceeded"},
        {R"({"x":)" + std::string(200, '[') + std::string(200, ']') + "}", "recursion limit exceeded"},
    };
    for (const auto& [body, fault] : cases) {
        auto result = read_start_params(body);
        ASSERT_TRUE(std::holds_alternative<std::string>(result)) << body;
        const auto& text = std::get<std::string>(result);
        // Matches only the beginning, so a case may leave out its position; the next check still
        // demands one in every text.
        EXPECT_EQ(text.rfind(fault, 0), 0u) << body << " -> " << text;
        EXPECT_NE(text.find(" at line "), std::string::npos) << text;
    }
}
