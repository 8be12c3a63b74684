// 10,000 "request" events from the core, as the bridge hands over their data
// frames, through the core service, the event manager and the core manager
// into the 1,000-entry connections cell; beside decoding the same texts into
// connection records and appending them to a deque capped at 1,000: what the
// road adds to the decoding every event costs anyway. Both sides in one run,
// in alternating rounds.
#include "bench_stats.h"
#include "actions/app_container.h"
#include "bench_core_env.h"
#include "core/core_controller.h"
#include "core/core_service.h"
#include "managers/core_manager.h"
#include "platform/desktop/frame_hook.h"
#include "providers/app_state_cells.h"
#include "providers/service_cells.h"
#include "qt_benchmark_main.h"
#include "support/run_task.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <deque>
#include <vector>

using namespace tovra;

namespace {

constexpr int kEvents = 10000;

// The texts of the events, each a connection with its metadata.
QList<QByteArray> eventTexts()
{
    QList<QByteArray> out;
    for (int i = 0; i < kEvents; ++i) {
        const Json connection = {{"id", "7f1c2a8e-" + std::to_string(i)},
                                 {"upload", 1024 + i},
                                 {"download", 40960 + i},
                                 {"start", "2026-12-14T20:00:00.123456789+08:00"},
                                 {"chains", {"hk-" + std::to_string(i % 40), "Proxy"}},
                                 {"rule", "DomainSuffix"},
                                 {"rulePayload", "example.org"},
                                 {"metadata",
                                  {{"network", "tcp"},
                                   {"type", "HTTP Connect"},
                                   {"sourceIP", "127.0.0.1"},
                                   {"destinationIP", "93.184.216.34"},
                                   {"sourcePort", std::to_string(50000 + i % 10000)},
                                   {"destinationPort", "443"},
                                   {"host", "cdn" + std::to_string(i % 100) + ".example.org"},
                                   {"dnsMode", "normal"},
                                   {"process", "browser.exe"},
                                   {"processPath", "C:\\Program Files\\Browser\\browser.exe"},
                                   {"uid", 0}}}};
        const Json message = {{"method", "message"}, {"data", {{"type", "request"}, {"data", connection}}}, {"id", ""}};
        out.append(QByteArray::fromStdString(message.dump()));
    }
    return out;
}

class TurnHook final : public platform::FrameHook {
public:
    void afterNextFrame(std::function<void()> work) override
    {
        QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(work), Qt::QueuedConnection);
    }
};

// One round of the manager's side: the frames handed over, all events
// delivered; milliseconds.
double managerRound(CoreService& service, CoreController& controller, TurnHook& frames,
                    const QList<QByteArray>& dataFrames)
{
    auto cells =
        createStateContainer(AppState{}, Config{},
                             {CellOverride::value(coreControllerProvider(), &controller),
                              CellOverride::value(frameHookProvider(), static_cast<platform::FrameHook*>(&frames))});
    CoreManager manager(*cells, frames, [] { return true; });
    QObject owner;
    int delivered = 0;
    cells->listen(requestsProvider(), &owner, [&delivered](const FixedList<TrackerInfo>&) { ++delivered; });
    QCoreApplication::processEvents();

    QElapsedTimer clock;
    clock.start();
    for (const QByteArray& frame : dataFrames)
        service.transport().handleFrame(frame);
    while (delivered < kEvents)
        QCoreApplication::processEvents();
    benchmark::DoNotOptimize(cells->read(requestsProvider()).size());
    return double(clock.nsecsElapsed()) / 1e6;
}

double dequeRound(const QList<QByteArray>& texts)
{
    QElapsedTimer clock;
    clock.start();
    std::deque<TrackerInfo> connections;
    for (const QByteArray& text : texts) {
        const Json message = Json::parse(text.constData(), text.constData() + text.size());
        connections.push_back(fromJson<TrackerInfo>(message["data"]["data"]));
        if (connections.size() > std::size_t(AppState::maxRequests))
            connections.pop_front();
    }
    benchmark::DoNotOptimize(connections.size());
    return double(clock.nsecsElapsed()) / 1e6;
}

// The two sides take turns in one run, round after round, and which goes
// first changes each round: the machine's load falls on both alike. Each
// side's median per round and the median of the rounds' ratios (manager over
// deque).
void BM_RequestEventsBesideACappedDeque(benchmark::State& state)
{
    bench::StandInCoreEnv env;
    HelperClient& helper = env.helper;
    CoreService service(u"\\\\.\\pipe\\tovraCore_events_bench"_s, helper);
    tovra::test::runTask(service.ready());
    CoreController controller(service);
    TurnHook frames;

    const QList<QByteArray> texts = eventTexts();
    QList<QByteArray> dataFrames;
    for (const QByteArray& text : texts)
        dataFrames.append(QByteArray(1, char(IpcFrameType::data)) + text);

    std::vector<double> managerMs, dequeMs, ratios;
    bool managerFirst = true;
    for (auto _ : state) {
        double road = 0, floor = 0;
        if (managerFirst) {
            road = managerRound(service, controller, frames, dataFrames);
            floor = dequeRound(texts);
        } else {
            floor = dequeRound(texts);
            road = managerRound(service, controller, frames, dataFrames);
        }
        managerFirst = !managerFirst;
        managerMs.push_back(road);
        dequeMs.push_back(floor);
        ratios.push_back(road / floor);
    }
    tovra::test::runTask(service.destroy());
    tovra::bench::reportSideBySide(state, "manager_ms", managerMs, "deque_ms", dequeMs, ratios);
}
BENCHMARK(BM_RequestEventsBesideACappedDeque)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(11);

} // namespace

int main(int argc, char** argv) { return runBenchmarksInQtApplication(argc, argv); }
