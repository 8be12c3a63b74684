// Replies of the core as the pipe delivers them, from a peer in the test's
// place of the core: long ones arrive whole and each reaches its own request,
// in the order they came; one that is cut short or is not UTF-8 is refused
// with a log line and ends its request at the limit, long or short, and the
// link goes on serving the next.
#include "core_fixture.h"

#include "core/core_json.h"
#include "support/log_capture.h"
#include "support/wait_until.h"

using namespace tovra;
using namespace tovra::test;
using namespace std::chrono_literals;

namespace {

using CoreRepliesTest = CoreFixture;

// A reply to the request the peer read, its data a text of `length` bytes
// or more, each byte telling where it is.
std::string replyTo(const std::string& request, std::size_t length, char tag)
{
    const Json asked = Json::parse(request);
    std::string text;
    text.reserve(length);
    for (std::size_t i = 0; text.size() < length; ++i)
        text += tag + std::to_string(i) + ",";
    return Json{{"id", asked["id"]}, {"method", asked["method"]}, {"code", 0}, {"data", text}}.dump();
}

std::string dataOf(const std::string& reply) { return Json::parse(reply)["data"].get<std::string>(); }

TEST_F(CoreRepliesTest, longRepliesArriveWholeEachToItsRequestInOrder)
{
    auto& service = makeService();
    QuorTestPeer core(service.transport().pipeName());
    ASSERT_TRUE(runTask(service.transport().waitConnected(5s)));

    auto first = service.invoke(ActionMethod::getConfig, Json("a"), 20s);
    auto second = service.invoke(ActionMethod::getConfig, Json("b"), 20s);
    const std::optional<std::string> askedFirst = core.readMessage();
    const std::optional<std::string> askedSecond = core.readMessage();
    ASSERT_TRUE(askedFirst && askedSecond);
    // Both long enough for a worker; the later one, shorter, is read first
    // and may end first.
    const std::string long1 = replyTo(*askedFirst, 3'000'000, 'x');
    const std::string long2 = replyTo(*askedSecond, std::size_t(backgroundDecodeThreshold), 'y');
    core.sendRaw(QuorTestPeer::framed(long1) + QuorTestPeer::framed(long2));

    const std::optional<ActionResult> one = runTask(std::move(first));
    const std::optional<ActionResult> two = runTask(std::move(second));
    ASSERT_TRUE(one && two);
    EXPECT_TRUE(one->data == dataOf(long1)) << one->data.dump().substr(0, 80);
    EXPECT_TRUE(two->data == dataOf(long2)) << two->data.dump().substr(0, 80);
    EXPECT_EQ(service.pendingCount(), 0);
}

TEST_F(CoreRepliesTest, aReplyCutShortOrNotUtf8IsRefusedAndTheLinkGoesOn)
{
    struct Case {
        const char* name;
        std::size_t length;
        std::function<std::string(std::string)> spoil;
    } cases[] = {
        {"short, cut short", 100, [](std::string r) { return r.substr(0, r.size() - 2); }},
        {"long, cut short", 3'000'000, [](std::string r) { return r.substr(0, r.size() / 2); }},
        {"short, not UTF-8", 100, [](std::string r) { return r.replace(r.size() - 10, 1, "\xff"); }},
        {"long, not UTF-8", 3'000'000, [](std::string r) { return r.replace(r.size() / 2, 1, "\xc3"); }},
        {"long, a sequence cut at the end", 3'000'000, [](std::string r) { return r + "\xe4\xbd"; }},
    };
    auto& service = makeService();
    QuorTestPeer core(service.transport().pipeName());
    ASSERT_TRUE(runTask(service.transport().waitConnected(5s)));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LogCapture log;
        auto spoilt = service.invoke(ActionMethod::getConfig, Json("a"), 1500ms);
        const std::optional<std::string> asked = core.readMessage();
        ASSERT_TRUE(asked);
        core.sendMessage(c.spoil(replyTo(*asked, c.length, 'x')));
        EXPECT_FALSE(runTask(std::move(spoilt))) << "a spoilt reply was taken";
        // A long reply is refused on a worker, which on a loaded or
        // instrumented build may finish after the request's limit.
        const auto refusals = [&] { return log.count(u"Failed to parse transport data: "_qs); };
        EXPECT_TRUE(waitUntil([&] { return refusals() > 0; })) << log.lines.join(u'\n').toStdString();
        EXPECT_EQ(refusals(), 1) << log.lines.join(u'\n').toStdString();

        auto good = service.invoke(ActionMethod::getConfig, Json("b"), 20s);
        const std::optional<std::string> next = core.readMessage();
        ASSERT_TRUE(next);
        const std::string reply = replyTo(*next, c.length, 'y');
        core.sendMessage(reply);
        const std::optional<ActionResult> read = runTask(std::move(good));
        ASSERT_TRUE(read);
        EXPECT_TRUE(read->data == dataOf(reply));
    }
    EXPECT_EQ(service.pendingCount(), 0);
}

} // namespace
