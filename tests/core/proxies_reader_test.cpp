// The getProxies reply read straight from its text must give what decoding
// it into the tree and reading the tree gives: the same groups, or a failure
// with the same words. And hostile texts end in a failure, never a crash.
#include "core/core_controller.h"
#include "core/core_json.h"
#include "core/proxies_reader.h"
#include "core/simd_json.h"

#include <QtConcurrent/QtConcurrentMap>

#include <gtest/gtest.h>

#include <random>
#include <string>

using namespace tovra;

namespace {

using namespace std::string_literals;

// What one way of reading gave: the groups, or else the words of the exception. failure stays
// empty when groups is set.
struct Outcome {
    std::optional<QList<Group>> groups;
    std::string failure;
};

// Both ways start from this same state, so a difference in outcome can only come from reading the
// reply. The delays are filed under the default test URL alone, while the group "auto" in
// plainData names a URL of its own.
ComputeGroupsState sortState(ProxiesSortType sort)
{
    ComputeGroupsState state;
    state.sortType = sort;
    state.defaultTestUrl = QStringLiteral("https://t/204");
    OrderedMap<QString, std::optional<qint64>> byProxy;
    byProxy.insert(QStringLiteral("node-a"), 300);
    byProxy.insert(QStringLiteral("node-b"), 100);
    byProxy.insert(QStringLiteral("n\u00e9ud"), -1);
    state.delayMap.insert(QStringLiteral("https://t/204"), byProxy);
    state.selectedMap.insert(QStringLiteral("Proxy"), QStringLiteral("auto"));
    return state;
}

// The way of a reply before: the whole message decoded into the tree, its
// data read into ProxiesData, the groups taken from it.
Outcome throughTheTree(const std::string& message, ProxiesSortType sort)
{
    try {
        const Json json = Json::parse(message);
        // Json::parse also takes arrays and plain strings, so the check for an object is made
        // here, in the words the text way is expected to use.
        if (!json.is_object())
            throw std::runtime_error("the message is not a JSON object");
        const ActionResult reply = fromJson<ActionResult>(json);
        ComputeGroupsState state = sortState(sort);
        // Data that is no object is not an error at this point; the groups are then computed from
        // an empty ProxiesData.
        if (reply.data.is_object())
            state.proxiesData = fromJson<ProxiesData>(reply.data);
        return {computeGroups(state), {}};
    } catch (const std::exception& e) {
        // The message is kept word for word, because the two ways must agree on it as well.
        return {std::nullopt, e.what()};
    }
}

// The way now: the message read with its data kept as text, the groups read
// from the text.
Outcome throughTheText(const std::string& message, ProxiesSortType sort)
{
    try {
        const ActionResult reply = readCoreMessage(QByteArray::fromStdString(message));
        ComputeGroupsState state = sortState(sort);
        // rawData is filled when the data was kept as text; otherwise it was decoded into the tree
        // and is read as in throughTheTree.
        if (!reply.rawData.isEmpty())
            state.proxiesText = reply.rawData;
        else if (reply.data.is_object())
            state.proxiesData = fromJson<ProxiesData>(reply.data);
        return {computeGroups(state), {}};
    } catch (const std::exception& e) {
        return {std::nullopt, e.what()};
    }
}

// The data sits in the middle, so a reader that skips it wrongly also loses the id and the code
// behind it.
std::string reply(const std::string& data)
{
    return R"({"method":"getProxies","data":)" + data + R"(,"id":"getProxies#1","code":0})";
}

// A reply like the core's: plain proxies, nested groups, a hidden one.
const std::string plainData = R"({"proxies":{
  "DIRECT":{"name":"DIRECT","type":"Direct","udp":true,"history":[]},
  "node-a":{"name":"node-a","type":"Shadowsocks","history":[{"time":"2024-05-06T07:08:09Z","delay":120}],"extra":{}},
  "node-b":{"name":"node-b","type":"Trojan","now":null,"alive":false},
  "n\u00e9ud":{"name":"n\u00e9ud","type":"Vmess"},
  "auto":{"name":"auto","type":"URLTest","now":"node-a","all":["node-a","node-b","n\u00e9ud"],"testUrl":"https://u/204","hidden":true,"icon":"i.png"},
  "Proxy":{"name":"Proxy","type":"Selector","now":"auto","all":["auto","node-a","gone","node-b","DIRECT"]},
  "GLOBAL":{"name":"GLOBAL","type":"Selector","now":"Proxy","all":["Proxy","DIRECT"],"hidden":false}
 },"all":["GLOBAL","Proxy","auto","node-a","node-b","DIRECT","gone"]})";

// Replaces the first occurrence of `from` in the reply data.
std::string with(std::string text, const std::string& from, const std::string& to)
{
    // A pattern that is not found fails the test; otherwise the case would quietly run on
    // unchanged text and prove nothing.
    const auto at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return at == std::string::npos ? text : text.replace(at, from.size(), to);
}

// Both outcomes are compared as text, so a mismatch prints the full groups or the failure of each
// side.
std::string describe(const Outcome& o)
{
    if (!o.groups)
        return "failure: " + o.failure;
    std::string out = std::to_string(o.groups->size()) + " groups:";
    for (const Group& g : *o.groups)
        out += " " + toString(g).toStdString();
    return out;
}

// The tree's outcome is the expected one, whatever it is: a case does not say whether it should
// read or fail. All three sort orders are tried because each takes its own path through
// computeGroups once the reply is read.
void expectSameOutcome(const std::string& message)
{
    for (auto sort : {ProxiesSortType::none, ProxiesSortType::name, ProxiesSortType::delay}) {
        const Outcome before = throughTheTree(message, sort);
        const Outcome now = throughTheText(message, sort);
        EXPECT_EQ(describe(now), describe(before)) << message;
    }
}

} // namespace

TEST(ProxiesReader, ReadsTheSameGroupsAsTheTree)
{
    const Outcome read = throughTheText(reply(plainData), ProxiesSortType::none);
    ASSERT_TRUE(read.groups) << read.failure;
    // The groups follow the top-level "all": GLOBAL, Proxy, auto. The nodes and DIRECT are no
    // group types, and "gone" has no entry.
    ASSERT_EQ(read.groups->size(), 3);
    const Group& automatic = (*read.groups)[2];
    EXPECT_EQ(automatic.name, QStringLiteral("auto"));
    EXPECT_EQ(automatic.type, GroupType::URLTest);
    EXPECT_EQ(automatic.hidden, true);
    EXPECT_EQ(automatic.testUrl, QStringLiteral("https://u/204"));
    EXPECT_EQ(automatic.icon, QStringLiteral("i.png"));
    ASSERT_EQ(automatic.all.size(), 3);
    // The reply spells this name with a JSON escape, so the match shows that escapes are decoded.
    // A proxy without "now" gets none.
    EXPECT_EQ(automatic.all[2], (Proxy{QStringLiteral("n\u00e9ud"), QStringLiteral("Vmess"), std::nullopt}));
    EXPECT_EQ((*read.groups)[1].all.size(), 4); // "gone" has no entry
    expectSameOutcome(reply(plainData));
}

TEST(ProxiesReader, AgreesWithTheTreeOnOddAndMalformedReplies)
{
    // Replacements hit the first occurrence, so "udp" changes in DIRECT and "extra" in node-a,
    // both keys that reading groups does not need. As an example of the repeated keys,
    // "type":"URLTest","type":"Direct" makes auto a plain proxy and leaves two groups, while the
    // reverse order keeps three. A reader that took the first match would differ from the tree in
    // both.
    const std::string cases[] = {
        // Shapes of the data.
        R"({"proxies":{},"all":[]})",
        R"({"proxies":{},"all":5})",
        R"({"proxies":{"a":{"name":"a","type":"Direct"}},"all":["a"]})",
        R"({"all":[]})",
        R"({"proxies":null,"all":[]})",
        R"({"proxies":[],"all":[]})",
        R"({"proxies":{"a":{}}})",
        R"({"proxies":{"a":{}},"all":{}})",
        R"({"proxies":{"a":{}},"all":["a",1]})",
        R"({"proxies":{"a":{}},"all":null})",
        R"({"all":["g"],"proxies":{"g":{"name":"g","type":"Selector","all":["g"]}}})",
        // Types in another spelling are no groups; an entry that is no object
        // is skipped as a group and fails as a member.
        with(plainData, R"("type":"Selector","now":"auto")", R"("type":"selector","now":"auto")"),
        with(plainData, R"("type":"Selector","now":"auto")", R"("type":"Sel\u0065ctor","now":"auto")"),
        with(plainData, R"("DIRECT":{"name":"DIRECT","type":"Direct","udp":true,"history":[]})", R"("DIRECT":7)"),
        with(plainData, R"("GLOBAL","Proxy")", R"("DIRECT2","Proxy")") + "",
        // Values of the wrong kind in the keys a group or proxy reads.
        with(plainData, R"("name":"auto")", R"("name":5)"),
        with(plainData, R"("name":"auto",)", ""),
        with(plainData, R"("now":"node-a")", R"("now":["node-a"])"),
        with(plainData, R"("hidden":true)", R"("hidden":"yes")"),
        with(plainData, R"("testUrl":"https://u/204")", R"("testUrl":{"a":[1,2,{"b":null}]})"),
        with(plainData, R"("icon":"i.png")", R"("icon":12.50)"),
        with(plainData, R"("icon":"i.png")", R"("icon":null)"),
        with(plainData, R"("all":["node-a","node-b","n\u00e9ud"])", R"("all":"node-a")"),
        with(plainData, R"("all":["node-a","node-b","n\u00e9ud"])", R"("all":["node-a",null,"x"])"),
        with(plainData, R"("all":["node-a","node-b","n\u00e9ud"])", R"("all":null)"),
        with(plainData, R"("name":"node-b","type":"Trojan")", R"("name":"node-b")"),
        with(plainData, R"("name":"node-b","type":"Trojan","now":null)",
             R"("name":"node-b","type":"Trojan","now":true)"),
        with(plainData, R"({"name":"n\u00e9ud","type":"Vmess"})", R"({"type":"Vmess"})"),
        // Repeated keys: the last one counts, also after a malformed first.
        with(plainData, R"({"proxies":{)", R"({"proxies":5,"proxies":{)"),
        with(plainData, R"({"proxies":{)", R"({"all":7,"proxies":{)"),
        with(plainData, R"("type":"URLTest")", R"("type":"Direct","type":"URLTest")"),
        with(plainData, R"("type":"URLTest")", R"("type":"URLTest","type":"Direct")"),
        with(plainData, R"("now":"node-a","all")", R"("now":7,"now":"node-b","all":5,"all")"),
        with(plainData, R"("node-b":{"name":"node-b")", R"("node-b":6,"node-b":{"name":"node-b")"),
        with(plainData, R"("node-b":{"name":"node-b")",
             R"("node-b":{"name":"other","type":"Http"},"node-b":{"name":"node-b")"),
        // Escapes, names that differ from their keys, texts beyond ASCII.
        with(plainData, R"("auto":{"name":"auto")", R"("\u0061uto":{"name":"\u81ea\u52a8 \ud83d\ude80")"),
        with(plainData, R"("node-a":{"name":"node-a")", R"("node-a":{"name":"A \"quoted\"\\ name\n")"),
        with(plainData, R"("DIRECT":{)", R"("":{"name":"","type":"Direct"},"DIRECT":{)"),
        // What the tree decoder takes or refuses in parts the reader skips.
        with(plainData, R"("udp":true)", R"("udp":123456789012345678901234567890)"),
        with(plainData, R"("udp":true)", R"("udp":-0.0e-5)"),
        with(plainData, R"("udp":true)", R"("udp":1e400)"),
        with(plainData, R"("udp":true)", R"("udp":"\ud800")"),
        with(plainData, R"("udp":true)", R"("udp":"\x")"),
        with(plainData, R"("udp":true)", R"("udp":tru)"),
        with(plainData, R"("udp":true)", R"("udp":[1 2])"),
        with(plainData, R"("udp":true)", R"("udp":[1,])"),
        with(plainData, R"("udp":true)", R"("udp":01)"),
        with(plainData, R"("extra":{})", R"("extra":{"a":1,})"),
        with(plainData, R"("extra":{})", R"("extra":)" + std::string(200, '[') + std::string(200, ']')),
        with(plainData, R"("alive":false)", "\t\"alive\" :\r\n false "),
    };
    for (const std::string& data : cases)
        expectSameOutcome(reply(data));
}

TEST(ProxiesReader, AgreesWithTheTreeOnTheEnvelope)
{
    const std::string data = plainData;
    // The keys come in different orders, are repeated or are missing, since the data may be met
    // before the method that says how to read it. In some cases "getProxies" stands only in the id
    // or inside the data, where a mere search for the word would be misled.
    const std::string cases[] = {
        R"({"method":"getProxies","data":)" + data + R"(,"id":"x"})",
        R"({"id":"x","data":)" + data + R"(,"method":"getProxies"})",
        R"({"method":"getProxies","data":)" + data + R"(,"id":"x","code":-1})",
        R"({"method":"getProxies","data":)" + data + R"(,"id":"x","code":"zero"})",
        R"({"method":"getProxies","data":)" + data + R"(,"id":5})",
        R"({"method":"getProxies","data":)" + data + R"(,"id":""})",
        R"({"method":"getProxies","data":)" + data + R"(})",
        R"({"method":"getProxies","data":null,"id":"x"})",
        R"({"method":"getProxies","data":[1],"id":"x"})",
        R"({"method":"getProxies","data":"getProxies","id":"x"})",
        R"({"method":"getProxies","data":{"all":[]},"data":)" + data + R"(,"id":"x"})",
        R"({"method":"getProxies","data":)" + data + R"(,"data":{"all":[]},"id":"x"})",
        R"({"method":"getIsInit","method":"getProxies","data":)" + data + R"(,"id":"x"})",
        R"({"method":"nothing","data":)" + data + R"(,"id":"getProxies"})",
        R"({"method":"getTraffic","data":"\"getProxies\"","id":"x"})",
        R"({"method":"getProxies","data":)" + data + R"(,"id":"x"} trailing)",
        R"({"method":"getProxies","data":)" + data + R"(,"id":"x"})",
        R"({"method":"getProxies","data":)" + data + R"(,"id":"x",})",
        R"({"method":"getProxies","data":)" + data,
        R"(["getProxies"])",
        R"("getProxies")",
        "",
    };
    for (const std::string& message : cases)
        expectSameOutcome(message);
}

TEST(ProxiesReader, AgreesWithTheTreeOnEveryCutAndOnDamagedBytes)
{
    const std::string message = reply(plainData);
    // Cuts at every third length, from the empty message up to just short of the whole one.
    for (std::size_t n = 0; n < message.size(); n += 3)
        expectSameOutcome(message.substr(0, n));
    // The standard fixes what mt19937 gives for a seed, and the plain remainders below keep it so,
    // unlike the library's distributions. The same 400 damaged messages are therefore tried on
    // each run, and a failure can be repeated.
    std::mt19937 random(7);
    // Mostly characters that carry structure in JSON, so a changed byte tends to open, close or
    // split something instead of only altering a name.
    const std::string alphabet = "{}[]\",:\\ 0a-eu";
    for (int i = 0; i < 400; ++i) {
        std::string damaged = message;
        // Changes one to three bytes: the remainder is 0 to 2, plus one. The same place may be hit
        // twice, or get the character it already had.
        for (int k = 1 + int(random() % 3); k > 0; --k)
            damaged[random() % damaged.size()] = alphabet[random() % alphabet.size()];
        expectSameOutcome(damaged);
    }
}

TEST(ProxiesReader, HostileRepliesFailWithoutCrashing)
{
    // Nested far deeper than any decoder's stack would take: refused, in the
    // data, in a key the reader skips, and in any other message.
    const std::string deep = std::string(1'000'000, '[') + std::string(1'000'000, ']');
    // Closing brackets are missing here, so the depth has to be refused on the way in and not by
    // matching pairs first.
    const std::string unclosed = std::string(2'000'000, '{');
    // These cover each route a message can take: data kept as text, data decoded into the tree, an
    // event, and a message that is no object at all.
    const std::string messages[] = {
        reply(deep),
        reply(with(plainData, R"("extra":{})", R"("extra":)" + deep)),
        reply(R"({"proxies":{"a":)" + unclosed),
        R"({"method":"getTraffic","data":)" + deep + R"(,"id":"x"})",
        R"({"method":"message","data":{"type":"log","data":)" + unclosed,
        deep,
    };
    for (const std::string& message : messages) {
        // Only the text way runs here. What matters is that it throws something with words in it,
        // not that they equal the tree's.
        const Outcome now = throughTheText(message, ProxiesSortType::delay);
        EXPECT_FALSE(now.groups);
        EXPECT_FALSE(now.failure.empty());
    }
    // Nesting up to the limit still reads.
    const std::size_t limit = 1000;
    // The arrays lie inside four objects (the message, its data, "proxies" and node-a), so the
    // innermost is 1004 levels deep.
    const std::string nested = std::string(limit, '[') + std::string(limit, ']');
    const Outcome read =
        throughTheText(reply(with(plainData, R"("extra":{})", R"("extra":)" + nested)), ProxiesSortType::delay);
    EXPECT_TRUE(read.groups) << read.failure;
}

TEST(ProxiesReader, AGroupListingOneMemberManyTimesReadsInProportion)
{
    std::string names;
    // The same name 200,000 times, about 800 KB. Work that grew with the square of the count would
    // come to 40,000,000,000 steps, and the test would visibly drag, though it sets no time limit
    // itself.
    for (int i = 0; i < 200'000; ++i)
        names += i ? ",\"a\"" : "\"a\"";
    const std::string message =
        reply(R"({"proxies":{"a":{"name":"a","type":"Direct"},"g":{"name":"g","type":"Selector","all":[)" + names
              + R"(]}},"all":["g"]})");
    const Outcome read = throughTheText(message, ProxiesSortType::delay);
    ASSERT_TRUE(read.groups) << read.failure;
    ASSERT_EQ(read.groups->size(), 1);
    // Repeated members are kept as they are listed, not merged into one.
    EXPECT_EQ((*read.groups)[0].all.size(), 200'000);
}

TEST(ProxiesReader, ALongReplyLeavesNoLargeBuffersBehind)
{
    // About a MiB of proxies, read as the worker reads it: the message, then
    // the groups from its text.
    std::string proxies;
    std::string members;
    // An entry takes about 67 characters and its place in the member list about 13, which makes
    // roughly 1.2 million in all.
    for (int i = 0; i < 16'000; ++i) {
        const std::string name = "\"node-" + std::to_string(i) + "\"";
        proxies += name + R"(:{"name":)" + name + R"(,"type":"Shadowsocks","udp":true},)";
        members += (i ? "," : "") + name;
    }
    // GLOBAL has to be the last entry: each proxy before it ends in a comma, which would be left
    // dangling otherwise.
    const std::string message = reply(R"({"proxies":{)" + proxies + R"("GLOBAL":{"name":"GLOBAL","type":"Selector","all":[)"
                                      + members + R"(]}},"all":["GLOBAL"]})");
    // Guards the last check: a message that fitted into the kept capacity would never have made
    // the buffers grow, and the test would pass without showing anything.
    ASSERT_GT(message.size(), 4 * simd::keptCapacity);
    const Outcome read = throughTheText(message, ProxiesSortType::none);
    ASSERT_TRUE(read.groups) << read.failure;
    EXPECT_EQ(read.groups->first().all.size(), 16'000);
    // The parser belongs to the calling thread, so this has to be asked on the thread that did the
    // reading, as here. Its buffers must be back within the kept size once the groups are out.
    EXPECT_LE(simd::threadParser().capacity(), simd::keptCapacity);
}

TEST(ProxiesReader, ManyRepliesAtOnceReadAlike)
{
    QList<std::string> messages;
    // Replies that read and replies with a name of the wrong kind take turns, so a pool thread is
    // likely to go from a failure to a good reply and must carry nothing over.
    for (int i = 0; i < 64; ++i)
        messages.append(i % 2 ? reply(plainData) : reply(with(plainData, R"("name":"auto")", R"("name":5)")));
    // blockingMapped waits for all results and returns them in the order of the input, so
    // outcomes[i] belongs to messages[i] whichever thread finished first.
    const QList<std::string> outcomes = QtConcurrent::blockingMapped(
        messages, [](const std::string& m) { return describe(throughTheText(m, ProxiesSortType::delay)); });
    // The expected outcomes are made one after another on this thread, away from any sharing
    // between readers.
    for (int i = 0; i < 64; ++i)
        EXPECT_EQ(outcomes[i], describe(throughTheTree(messages[i], ProxiesSortType::delay)));
}

TEST(ProxiesReader, TextsWithoutRoomBehindThemReadAlike)
{
    const std::string message = reply(plainData);
    const std::string expected = describe(throughTheTree(message, ProxiesSortType::delay));
    // Takes rawData without the fallback of throughTheText, since this reply is known to have its
    // data kept as text.
    auto read = [](const QByteArray& bytes) {
        try {
            ComputeGroupsState state = sortState(ProxiesSortType::delay);
            state.proxiesText = readCoreMessage(bytes).rawData;
            return describe({computeGroups(state), {}});
        } catch (const std::exception& e) {
            return describe({std::nullopt, e.what()});
        }
    };
    // Exactly as long as the text; borrowed bytes; spare room only in front.
    QByteArray exact = QByteArray::fromStdString(message);
    // Gives up spare capacity, so hardly anything allocated lies behind the last character. A
    // reader that loads whole blocks must not count on room there.
    exact.squeeze();
    EXPECT_EQ(read(exact), expected);
    // fromRawData neither copies nor owns the bytes, so the reader may not write into them, and
    // message has to outlive the array.
    EXPECT_EQ(read(QByteArray::fromRawData(message.data(), qsizetype(message.size()))), expected);
    QByteArray frontCut = QByteArray(4096, ' ') + exact;
    frontCut.squeeze();
    // Removing from the front moves the start of the array forward instead of shifting the bytes.
    // The block is then 4096 bytes larger than the text, yet none of that lies behind it, so a
    // check of the total size alone would be misled.
    frontCut.remove(0, 4096);
    EXPECT_EQ(read(frontCut), expected);
}
