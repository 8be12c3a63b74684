/*
 * Pins the JSON exchanged with the core in both directions. A request holds a method, an id and
 * its parameters as JSON text inside the data string. A reply has the same three keys plus a code,
 * and toResult turns it into a success with data or an error with a message. Events come as
 * replies with an empty id, so they are read in two steps: first the reply, then the event from
 * its data.
 */
#include "models/action.h"
#include "models/action_result.h"
#include "models/change_proxy_params.h"
#include "models/core_event.h"
#include "models/init_params.h"
#include "models/result.h"
#include "models/setup_params.h"

#include <gtest/gtest.h>

namespace tovra {
namespace {

// Reads the text as a reply and gives the message of the JsonReadError, or "no failure" if there
// was none.
std::string readFailure(const char* text)
{
    try {
        fromJson<ActionResult>(Json::parse(text));
    } catch (const JsonReadError& e) {
        return e.what();
    }
    return "no failure";
}

TEST(CoreMessages, RequestCarriesParamsAsJsonText)
{
    const Action init{ActionMethod::initClash, paramsData(InitParams{QStringLiteral("/home/u/tovra"), 10}),
                      QStringLiteral("initClash#1")};
    // The escaped quotes show that data is a string and not a nested object, so the receiver has
    // to parse it a second time.
    EXPECT_EQ(toJson(init).dump(),
              R"({"method":"initClash","data":"{\"home-dir\":\"/home/u/tovra\",\"version\":10}","id":"initClash#1"})");

    // A call without parameters keeps the data key and sends null.
    const Action bare{ActionMethod::getIsInit, nullptr, QStringLiteral("getIsInit#2")};
    EXPECT_EQ(toJson(bare).dump(), R"({"method":"getIsInit","data":null,"id":"getIsInit#2"})");

    SetupParams setup;
    setup.selectedMap.insert(QStringLiteral("PROXY"), QStringLiteral("a"));
    setup.testUrl = QStringLiteral("https://t.example/204");
    EXPECT_EQ(paramsData(setup), R"({"selected-map":{"PROXY":"a"},"test-url":"https://t.example/204"})");
    EXPECT_EQ(paramsData(ChangeProxyParams{QStringLiteral("g"), QStringLiteral("p")}),
              R"({"group-name":"g","proxy-name":"p"})");
}

TEST(CoreMessages, ReplyReading)
{
    // This reply has no code, which counts as 0, success. Writing it back spells the code out.
    const auto ok =
        fromJson<ActionResult>(Json::parse(R"({"method":"getProxies","data":{"all":[]},"id":"getProxies#1"})"));
    EXPECT_EQ(ok.method, ActionMethod::getProxies);
    EXPECT_EQ(ok.code, ResultType::success);
    EXPECT_EQ(ok.id, QStringLiteral("getProxies#1"));
    EXPECT_EQ(ok.toResult(), Result<Json>::success(Json::parse(R"({"all":[]})")));
    EXPECT_EQ(toJson(ok).dump(), R"({"method":"getProxies","data":{"all":[]},"id":"getProxies#1","code":0})");

    const auto failed =
        fromJson<ActionResult>(Json::parse(R"({"method":"getConfig","data":"bad file","id":"x","code":-1})"));
    EXPECT_EQ(failed.toResult(), Result<Json>::error(QStringLiteral("bad file")));
    // Absent data acts as JSON null, so the error message becomes the text "null" and not an empty
    // one.
    const auto noData = fromJson<ActionResult>(Json::parse(R"({"method":"getConfig","id":"x","code":-1})"));
    EXPECT_EQ(noData.toResult().message, QStringLiteral("null"));
    EXPECT_FALSE(noData.toResult().data);

    EXPECT_EQ(readFailure(R"({"method":"getConfig","id":"x","code":1})"),
              "`1` is not one of the supported values: 0, -1");
    // Method names are case-sensitive: getconfig fails although getConfig is read above. Calling
    // rfind with position 0 can match only at the start, so this checks a prefix and leaves the
    // rest of the list of names open.
    EXPECT_EQ(readFailure(R"({"method":"getconfig","id":"","data":{"type":"log","data":{}}})")
                  .rfind("`getconfig` is not one of the supported values: message, initClash, ", 0),
              0u);
    EXPECT_EQ(readFailure(R"({"id":"","data":{"type":"log","data":{}}})")
                  .rfind("A value must be provided. Supported values: message, ", 0),
              0u);
    // The id must be text, and the reply itself must be an object.
    EXPECT_NE(readFailure(R"({"method":"getConfig","id":5})"), "no failure");
    EXPECT_NE(readFailure(R"([1,2])"), "no failure");
}

TEST(CoreMessages, EventsTravelInRepliesWithTheEmptyId)
{
    const auto reply = fromJson<ActionResult>(
        Json::parse(R"({"method":"message","id":"","data":{"type":"crash","data":"core panicked"}})"));
    EXPECT_EQ(reply.id, QString());
    // The event is a record of its own inside the reply's data, with its own type and data.
    const auto event = fromJson<CoreEvent>(reply.data);
    EXPECT_EQ(event.type, CoreEventType::crash);
    EXPECT_EQ(event.data, "core panicked");
    EXPECT_THROW(fromJson<CoreEvent>(Json::parse(R"({"type":"panic","data":""})")), JsonReadError);
    EXPECT_THROW(fromJson<CoreEvent>(Json::parse(R"({"data":""})")), JsonReadError);
}

TEST(CoreMessages, ResultTextFormNamesTheValueType)
{
    // The type in angle brackets is a display name: QString prints as String. Absent data prints
    // as null.
    EXPECT_EQ(toString(Result<QString>::success(QStringLiteral("x"))),
              QStringLiteral("Result<String>(data: x, type: ResultType.success, message: )"));
    EXPECT_EQ(toString(Result<Json>::error(QStringLiteral("boom"))),
              QStringLiteral("Result<Json>(data: null, type: ResultType.error, message: boom)"));
}

} // namespace
} // namespace tovra
