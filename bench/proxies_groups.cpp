// Reading a "getProxies" reply of 5,000 proxies and 200 groups into records
// and sorting the groups by delay, as the groups task does after every set-up.
//
// BM_ReplyTextToSortedGroups is the whole way of a reply's text (as the core
// link receives it) to the sorted groups; BM_DecodeReplyText decodes the same
// text into the generic tree alone, the first step of the way before the
// on-demand reader. Both run for 5,000 and 20,000 proxies.
#include "core/core_controller.h"
#include "core/core_json.h"
#include "core/proxies_reader.h"
#include "models/group_computations.h"
#include "models/proxies_data.h"

#include <benchmark/benchmark.h>

namespace {

using namespace tovra;

// Generates a made-up "getProxies" reply and times separate stretches of its way to sorted groups.
// proxiesReply builds the reply as a Json tree and delays builds the matching delay table. The
// benchmarks then start from the dumped text, from the tree or from groups already read, so their
// times can be set beside each other. Inputs are built before each loop, and what a round uses up
// is made anew within it. Reply, delay table and kSelected are tied together only by the names
// from proxyName and regionName, so a change of naming must reach all three.
constexpr int kProxies = 5000;
constexpr int kRegions = 198; // plus GLOBAL and PROXY: 200 groups

QString proxyName(int i) { return QStringLiteral("node-%1").arg(i); }
QString regionName(int r) { return QStringLiteral("region-%1").arg(r); }

// Values vary with i so that the entries are not all alike: i = 0, 3, 6 give "Vmess" and the rest
// "Shadowsocks", and the one history entry has a delay from 100 to 399, so i = 301 gives 101.
Json proxyObject(int i)
{
    const std::string name = proxyName(i).toStdString();
    return Json{{"name", name},
                {"type", i % 3 ? "Shadowsocks" : "Vmess"},
                {"udp", true},
                {"xudp", false},
                {"tfo", false},
                {"mptcp", false},
                {"smux", false},
                {"alive", true},
                {"interface", ""},
                {"dialer-proxy", ""},
                {"history", Json::array({Json{{"time", "2024-05-06T07:08:09Z"}, {"delay", 100 + i % 300}}})},
                {"extra", Json::object()}};
}

// The caller has to pass as `now` a name that is also in `members`; nothing here checks it.
Json groupObject(const std::string& name, const char* type, const Json& members, const std::string& now)
{
    return Json{{"name", name},
                {"type", type},
                {"all", members},
                {"now", now},
                {"hidden", false},
                {"icon", ""},
                {"udp", true},
                {"testUrl", ""},
                {"alive", true},
                {"history", Json::array()},
                {"extra", Json::object()}};
}

// GLOBAL lists every group and proxy, PROXY every proxy, each region 1/198th.
Json proxiesReply(int count = kProxies)
{
    // `proxies` holds proxies and groups side by side under their names, while `all` lists the
    // names alone: regions, PROXY, GLOBAL, then the proxies. With 5,000 proxies that makes 5,200
    // names, and GLOBAL has 5,199 members because it does not list itself.
    Json proxies = Json::object();
    Json all = Json::array();
    Json allProxies = Json::array();
    for (int i = 0; i < count; ++i) {
        proxies[proxyName(i).toStdString()] = proxyObject(i);
        allProxies.push_back(proxyName(i).toStdString());
    }
    Json globalMembers = Json::array({"PROXY"});
    for (int r = 0; r < kRegions; ++r) {
        Json members = Json::array();
        // Stepping by kRegions deals the proxies out in turn, so no proxy is in two regions:
        // region-3 gets node-3, node-201, node-399 and so on. With 5,000 proxies the first 50
        // regions have 26 members and the others 25.
        for (int i = r; i < count; i += kRegions)
            members.push_back(proxyName(i).toStdString());
        const std::string name = regionName(r).toStdString();
        // The first member is the region's current choice, so count must be at least kRegions;
        // with fewer proxies the last regions would have no first member to read.
        proxies[name] = groupObject(name, "URLTest", members, members[0].get<std::string>());
        globalMembers.push_back(name);
        all.push_back(name);
    }
    for (const auto& p : allProxies)
        globalMembers.push_back(p);
    // The choices of PROXY and GLOBAL repeat those in kSelected and have to be changed together
    // with them.
    proxies["PROXY"] = groupObject("PROXY", "Selector", allProxies, "region-3");
    proxies["GLOBAL"] = groupObject("GLOBAL", "Selector", globalMembers, "PROXY");
    all.push_back("PROXY");
    all.push_back("GLOBAL");
    for (const auto& p : allProxies)
        all.push_back(p);
    return Json{{"proxies", proxies}, {"all", all}};
}

// The delay table is filed under this key and the sort is given the same one, so both must keep
// using this constant.
const QString kTestUrl = QStringLiteral("https://www.gstatic.com/generate_204");

// Mixes three kinds of entry. Multiples of 17 get -1, other multiples of 11 get no value, and the
// rest get 30 to 929 in scattered order: node-1 gets 749 and node-2 gets 568. The test for 17
// comes first, so node-187, a multiple of both, gets -1. The product is an int and fits for i up
// to 271,181, far above the 20,000 used here.
DelayMap delays(int count = kProxies)
{
    OrderedMap<QString, std::optional<qint64>> byProxy;
    for (int i = 0; i < count; ++i)
        byProxy.insert(proxyName(i), i % 17 == 0   ? std::optional<qint64>(-1)
                                     : i % 11 == 0 ? std::nullopt
                                                   : std::optional<qint64>(30 + (i * 7919) % 900));
    DelayMap map;
    map.insert(kTestUrl, byProxy);
    return map;
}

// GLOBAL leads to PROXY and PROXY to region-3, a chain of groups inside groups. The regions
// themselves have no entry.
const OrderedMap<QString, QString> kSelected{{QStringLiteral("GLOBAL"), QStringLiteral("PROXY")},
                                             {QStringLiteral("PROXY"), QStringLiteral("region-3")}};

void BM_ParseReplyText(benchmark::State& state)
{
    const std::string text = proxiesReply().dump();
    for (auto _ : state)
        benchmark::DoNotOptimize(Json::parse(text));
    state.counters["bytes"] = double(text.size());
}

// The reply as the core link holds it after decoding the frame: taken over.
ProxiesData takeCopy(benchmark::State& state, const Json& reply)
{
    // take consumes the tree it is given, so each round needs its own copy; the clock stands still
    // while that copy is made, which keeps its cost out of the result.
    state.PauseTiming();
    Json copy = reply;
    state.ResumeTiming();
    return ProxiesData::take(std::move(copy));
}

// The same text as in BM_ParseReplyText, read into nlohmann::json, which keeps an object's keys in
// a sorted map.
void BM_ParseReplyTextUnordered(benchmark::State& state)
{
    const std::string text = proxiesReply().dump();
    for (auto _ : state)
        benchmark::DoNotOptimize(nlohmann::json::parse(text));
}

void BM_ReadGroups(benchmark::State& state)
{
    const Json reply = proxiesReply();
    for (auto _ : state)
        benchmark::DoNotOptimize(takeCopy(state, reply).groups());
}

// The data is taken once before the loop, so this times groups() alone, without the take that
// BM_ReadGroups includes.
void BM_GroupsOfTakenData(benchmark::State& state)
{
    const ProxiesData data = ProxiesData::take(proxiesReply());
    for (auto _ : state)
        benchmark::DoNotOptimize(data.groups());
}

// Reads from a const tree that stays whole for the next round, so no copy has to be made outside
// the timing.
void BM_ReadGroupsCopying(benchmark::State& state)
{
    const Json reply = proxiesReply();
    for (auto _ : state)
        benchmark::DoNotOptimize(fromJson<ProxiesData>(reply).groups());
}

// Groups and delays are prepared before the loop, leaving only the sort in the timing.
void BM_SortGroupsByDelay(benchmark::State& state)
{
    const QList<Group> groups = fromJson<ProxiesData>(proxiesReply()).groups();
    const DelayMap delayMap = delays();
    for (auto _ : state)
        benchmark::DoNotOptimize(computeSort(kTestUrl, delayMap, groups, kSelected, ProxiesSortType::delay));
}

void BM_ReadAndSortGroups(benchmark::State& state)
{
    const Json reply = proxiesReply();
    const DelayMap delayMap = delays();
    for (auto _ : state) {
        const QList<Group> groups = takeCopy(state, reply).groups();
        benchmark::DoNotOptimize(computeSort(kTestUrl, delayMap, groups, kSelected, ProxiesSortType::delay));
    }
}

// The reply as the core sends it: the envelope around the data.
std::string replyMessage(int proxies)
{
    return Json{{"method", "getProxies"}, {"data", proxiesReply(proxies)}, {"id", "getProxies#1"}, {"code", 0}}.dump();
}

void BM_DecodeReplyText(benchmark::State& state)
{
    // The size comes from the Arg given at registration, so a benchmark that calls range(0) must
    // be registered with one.
    const std::string text = replyMessage(int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(Json::parse(text));
    state.counters["bytes"] = double(text.size());
}

void BM_ReplyTextToSortedGroups(benchmark::State& state)
{
    const int proxies = int(state.range(0));
    const std::string text = replyMessage(proxies);
    const QByteArray utf8(text.data(), qsizetype(text.size()));
    const DelayMap delayMap = delays(proxies);
    for (auto _ : state) {
        // The message is read again each round because its rawData is moved out just below.
        // Filling the state, with its copies of the delays and the selection, is part of the
        // measured time.
        ActionResult reply = readCoreMessage(utf8);
        ComputeGroupsState groups;
        groups.proxiesText = std::move(reply.rawData);
        groups.sortType = ProxiesSortType::delay;
        groups.delayMap = delayMap;
        groups.selectedMap = kSelected;
        groups.defaultTestUrl = kTestUrl;
        benchmark::DoNotOptimize(computeGroups(groups));
    }
    state.counters["bytes"] = double(text.size());
}

// The two steps of the whole way before the sort, alone.
void BM_ReadReplyMessage(benchmark::State& state)
{
    const std::string text = replyMessage(int(state.range(0)));
    const QByteArray utf8(text.data(), qsizetype(text.size()));
    for (auto _ : state)
        benchmark::DoNotOptimize(readCoreMessage(utf8));
}

void BM_ReadGroupsFromText(benchmark::State& state)
{
    const std::string text = replyMessage(int(state.range(0)));
    // The envelope is removed once, before the loop, so only reading the groups out of the data is
    // timed.
    const QByteArray data = readCoreMessage(QByteArray(text.data(), qsizetype(text.size()))).rawData;
    for (auto _ : state)
        benchmark::DoNotOptimize(readProxiesGroups(data));
}

} // namespace

// The second size has four times the proxies but the same 200 groups, so the two times show how
// the cost grows with the proxies.
BENCHMARK(BM_DecodeReplyText)->Arg(5000)->Arg(20000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReplyTextToSortedGroups)->Arg(5000)->Arg(20000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadReplyMessage)->Arg(5000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadGroupsFromText)->Arg(5000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParseReplyText)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParseReplyTextUnordered)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadGroups)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GroupsOfTakenData)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadGroupsCopying)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SortGroupsByDelay)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadAndSortGroups)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
