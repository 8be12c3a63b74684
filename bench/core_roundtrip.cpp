// Round trip of a small core request ("getTraffic") through the bridge and
// the stand-in core, beside the same bytes through a bare Unix-socket echo in
// a child process: the core is a process of its own too, so both sides pay
// for crossing into another process and being woken there.
#include "bench_core_env.h"
#include "core/core_controller.h"
#include "core/core_service.h"

#include "quor_socket.h"
#include "support/run_task.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QTemporaryDir>

#include "qt_benchmark_main.h"

#include <benchmark/benchmark.h>

#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace tovra;

namespace {

void BM_CoreRoundTrip(benchmark::State& state)
{
    bench::StandInCoreEnv env;
    HelperClient& helper = env.helper;
    CoreService service(u"\\\\.\\pipe\\tovraCore_bench"_qs, helper);
    CoreController controller(service);
    if (!tovra::test::runTask(controller.preload()).isEmpty()) {
        state.SkipWithError("the stand-in core did not connect");
        return;
    }
    // The requests run one after another inside the event loop, as the
    // client's own callers make them; nothing of the harness sits between
    // one reply and the next request.
    QEventLoop loop;
    auto requests = [](benchmark::State& st, CoreController& c, QEventLoop& l) -> QCoro::Task<void> {
        while (st.KeepRunning())
            benchmark::DoNotOptimize(co_await c.getTraffic(true));
        l.quit();
    }(state, controller, loop);
    loop.exec();
    tovra::test::runTask(service.destroy());
}

void BM_BareSocketEcho(benchmark::State& state)
{
    int fds[2];
    ::socketpair(AF_UNIX, SOCK_STREAM, 0, fds);
    // The same bytes as a framed "getTraffic" request and its reply.
    const std::string request = R"({"method":"getTraffic","data":true,"id":"getTraffic#1765000000000000abcdefgh"})";
    const pid_t echo = ::fork();
    if (echo == 0) {
        ::close(fds[0]);
        tovra::platform::QuorFrameReader reader;
        char buffer[65536];
        for (;;) {
            const ssize_t n = ::read(fds[1], buffer, sizeof buffer);
            if (n <= 0)
                ::_exit(0);
            reader.feed(buffer, std::size_t(n));
            std::string message, error;
            while (reader.next(message, error))
                tovra::platform::quorWriteMessage(fds[1], message);
        }
    }
    ::close(fds[1]);
    if (echo < 0) {
        ::close(fds[0]);
        state.SkipWithError("no echo process");
        return;
    }
    const std::string framed = tovra::platform::quorFrame(request);
    tovra::platform::QuorFrameReader reader;
    char buffer[65536];
    for (auto _ : state) {
        tovra::platform::quorWriteAll(fds[0], framed.data(), framed.size());
        std::string message, error;
        while (!reader.next(message, error)) {
            const ssize_t n = ::read(fds[0], buffer, sizeof buffer);
            if (n <= 0)
                break;
            reader.feed(buffer, std::size_t(n));
        }
        benchmark::DoNotOptimize(message);
    }
    ::shutdown(fds[0], SHUT_RDWR);
    ::close(fds[0]);
    ::waitpid(echo, nullptr, 0);
}

} // namespace

BENCHMARK(BM_CoreRoundTrip)->UseRealTime()->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_BareSocketEcho)->UseRealTime()->Repetitions(5)->ReportAggregatesOnly(true);

int main(int argc, char** argv) { return runBenchmarksInQtApplication(argc, argv); }
