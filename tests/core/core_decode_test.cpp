// Core replies long enough to be decoded on a worker, as the client receives
// them: through the service and the controller, several at once, from the
// stand-in core reading its answers from a file.
#include "core_fixture.h"

#include "core/core_json.h"

#include <QFile>

#include <functional>
#include <vector>

using namespace tovra;
using namespace tovra::test;

namespace {

using CoreDecodeTest = CoreFixture;

std::string nodeName(int i) { return "节点 " + std::to_string(i) + " | IPLC"; }

// A "getProxies" answer: `count` proxies and one group of them all. Written
// as text: an object of many thousand keys is slow to build as a tree.
std::string proxiesAnswer(int count)
{
    std::string proxies;
    std::string members;
    std::string all = R"("GLOBAL")";
    for (int i = 0; i < count; ++i) {
        const std::string name = Json(nodeName(i)).dump();
        proxies += name + R"(:{"name":)" + name + R"(,"type":"Shadowsocks","udp":true},)";
        members += (i > 0 ? "," : "") + name;
        all += "," + name;
    }
    return R"({"proxies":{)" + proxies + R"("GLOBAL":{"name":"GLOBAL","type":"Selector","now":)"
           + Json(nodeName(0)).dump() + R"(,"all":[)" + members + R"(]}},"all":[)" + all + "]}";
}

// A configuration as "getConfig" gives it back, decoded whole.
Json configAnswer(int count)
{
    Json proxies = Json::array();
    for (int i = 0; i < count; ++i)
        proxies.push_back({{"name", nodeName(i)}, {"type", "ss"}, {"server", "127.0.0.1"}, {"port", 1000 + i}});
    return {{"mixed-port", 7890}, {"proxies", proxies}, {"rule", Json::array({"MATCH,DIRECT"})}};
}

// The provider list "getExternalProviders" gives as a JSON text.
std::string providersAnswer(int count)
{
    Json list = Json::array();
    for (int i = 0; i < count; ++i)
        list.push_back({{"name", "provider-" + std::to_string(i)},
                        {"type", "Proxy"},
                        {"count", i},
                        {"vehicle-type", "HTTP"},
                        {"update-at", "2026-01-01T00:00:00Z"}});
    return list.dump();
}

// The entries each answer needs to be at least `length` characters long.
int entriesFor(std::size_t length, const std::function<std::size_t(int)>& measure)
{
    int count = 16;
    while (measure(count) < length)
        count = int(double(count) * double(length) / double(measure(count))) + 1;
    return count;
}

QCoro::Task<void> readGroups(CoreController* controller, int proxies, int* done)
{
    auto reading = controller->getProxiesGroups(u"https://t.test"_qs, {}, {}, ProxiesSortType::none);
    const QList<Group> read = co_await reading;
    EXPECT_EQ(read.size(), 1);
    if (!read.isEmpty()) {
        EXPECT_EQ(read.first().name, u"GLOBAL"_qs);
        EXPECT_EQ(read.first().all.size(), proxies);
        EXPECT_EQ(read.first().all.last().name, QString::fromStdString(nodeName(proxies - 1)));
    }
    ++*done;
}

QCoro::Task<void> readConfig(CoreController* controller, int nodes, int* done)
{
    auto reading = controller->getConfig(u"1"_qs);
    const Json read = co_await reading;
    EXPECT_EQ(read["proxies"].size(), std::size_t(nodes));
    EXPECT_EQ(read["rules"], Json::array({"MATCH,DIRECT"}));
    ++*done;
}

QCoro::Task<void> readProviders(CoreController* controller, int providers, int* done)
{
    auto reading = controller->getExternalProviders();
    const QList<ExternalProvider> read = co_await reading;
    EXPECT_EQ(read.size(), providers);
    ++*done;
}

TEST_F(CoreDecodeTest, longRepliesAreDecodedWholeSeveralAtOnce)
{
    for (const std::size_t length : {std::size_t(60'000), std::size_t(3'000'000)}) {
        SCOPED_TRACE(length); // each answer is at least as long: decoded on a worker
        ASSERT_GE(qsizetype(length), backgroundDecodeThreshold);
        const int proxies = entriesFor(length, [](int n) { return proxiesAnswer(n).size(); });
        const int nodes = entriesFor(length, [](int n) { return configAnswer(n).dump().size(); });
        const int providers = entriesFor(length, [](int n) { return providersAnswer(n).size(); });
        const std::string answers = R"({"getProxies":)" + proxiesAnswer(proxies) + R"(,"getConfig":)"
                                    + configAnswer(nodes).dump() + R"(,"getExternalProviders":)"
                                    + Json(providersAnswer(providers)).dump() + "}";
        QFile file(home.filePath(u"answers.json"_qs));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(answers.data(), qint64(answers.size()));
        file.close();
        qputenv("TOVRA_FAKE_CORE_ANSWERS_FILE", file.fileName().toUtf8());
        auto& core = makeService();
        CoreController controller(core);
        ASSERT_EQ(runTask(controller.preload()), QString());

        // Two of each kind in flight at once; they end in any order.
        int done = 0;
        std::vector<QCoro::Task<void>> running;
        for (int i = 0; i < 2; ++i) {
            running.push_back(readGroups(&controller, proxies, &done));
            running.push_back(readConfig(&controller, nodes, &done));
            running.push_back(readProviders(&controller, providers, &done));
        }
        EXPECT_TRUE(waitUntil([&] { return done == 6; }, std::chrono::seconds(60)));

        runTask(service->destroy());
        service.reset();
        qunsetenv("TOVRA_FAKE_CORE_ANSWERS_FILE");
    }
}

} // namespace
