// Round trip of a small core request ("getTraffic") through the bridge and
// the stand-in core, beside the same bytes through a bare Unix-socket echo in
// a child process: the core is a process of its own too, so both sides pay
// for crossing into another process and being woken there. The echo reads
// each framed request and writes the framed reply the stand-in core gives
// to it, byte for byte.
//
// The two sides take turns in one run, round after round, and which goes
// first changes each round, so that the machine's load falls on both alike:
// each side's median time per round trip and the median of the rounds'
// ratios (core over echo).
#include "bench_stats.h"
#include "bench_core_env.h"
#include "core/core_controller.h"
#include "core/core_service.h"

#include "quor_socket.h"
#include "support/run_task.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>

#include "qt_benchmark_main.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace tovra;

namespace {

constexpr int roundTripsPerRound = 500;

// The echo: a child process that answers each framed request with the
// stand-in core's framed reply to it.
class EchoChild {
public:
    EchoChild()
    {
        int fds[2];
        if (::socketpair(AF_UNIX, SOCK_STREAM, 0, fds) != 0)
            return;
        const std::string reply =
            R"({"method":"getTraffic","data":"{\"up\":100,\"down\":200}","id":"getTraffic#1765000000000000abcdefgh","code":0})";
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(fds[0]);
            platform::QuorFrameReader reader;
            char buffer[65536];
            for (;;) {
                const ssize_t n = ::read(fds[1], buffer, sizeof buffer);
                if (n <= 0)
                    ::_exit(0);
                reader.feed(buffer, std::size_t(n));
                std::string message, error;
                while (reader.next(message, error))
                    platform::quorWriteMessage(fds[1], reply);
            }
        }
        ::close(fds[1]);
        fd_ = fds[0];
        if (pid_ < 0) {
            ::close(fd_);
            fd_ = -1;
        }
    }
    ~EchoChild()
    {
        if (fd_ < 0)
            return;
        ::shutdown(fd_, SHUT_RDWR);
        ::close(fd_);
        ::waitpid(pid_, nullptr, 0);
    }
    bool ok() const { return fd_ >= 0; }

    // One framed request out, one framed reply in.
    std::string roundTrip(const std::string& framed)
    {
        platform::quorWriteAll(fd_, framed.data(), framed.size());
        std::string message, error;
        while (!reader_.next(message, error)) {
            const ssize_t n = ::read(fd_, buffer_, sizeof buffer_);
            if (n <= 0)
                break;
            reader_.feed(buffer_, std::size_t(n));
        }
        return message;
    }

private:
    pid_t pid_ = -1;
    int fd_ = -1;
    platform::QuorFrameReader reader_;
    char buffer_[65536];
};

// Microseconds per round trip of one side's round.
double coreRound(CoreController& controller)
{
    QElapsedTimer clock;
    clock.start();
    // The requests run one after another inside the event loop, as the
    // client's own callers make them; nothing of the harness sits between
    // one reply and the next request.
    tovra::test::runTask([](CoreController& c) -> QCoro::Task<int> {
        int answered = 0;
        for (int i = 0; i < roundTripsPerRound; ++i) {
            const Traffic traffic = co_await c.getTraffic(true);
            benchmark::DoNotOptimize(traffic);
            ++answered;
        }
        co_return answered;
    }(controller));
    return double(clock.nsecsElapsed()) / 1e3 / roundTripsPerRound;
}

double echoRound(EchoChild& echo)
{
    const std::string framed =
        platform::quorFrame(R"({"method":"getTraffic","data":true,"id":"getTraffic#1765000000000000abcdefgh"})");
    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i < roundTripsPerRound; ++i)
        benchmark::DoNotOptimize(echo.roundTrip(framed));
    return double(clock.nsecsElapsed()) / 1e3 / roundTripsPerRound;
}

void BM_CoreRoundTripBesideEcho(benchmark::State& state)
{
    // Forked before the bridge's and the core's threads start.
    EchoChild echo;
    if (!echo.ok()) {
        state.SkipWithError("no echo process");
        return;
    }
    bench::StandInCoreEnv env;
    HelperClient& helper = env.helper;
    CoreService service(u"\\\\.\\pipe\\tovraCore_bench"_qs, helper);
    CoreController controller(service);
    if (!tovra::test::runTask(controller.preload()).isEmpty()) {
        state.SkipWithError("the stand-in core did not connect");
        return;
    }
    std::vector<double> coreUs, echoUs, ratios;
    bool coreFirst = true;
    for (auto _ : state) {
        double core = 0, bare = 0;
        if (coreFirst) {
            core = coreRound(controller);
            bare = echoRound(echo);
        } else {
            bare = echoRound(echo);
            core = coreRound(controller);
        }
        coreFirst = !coreFirst;
        coreUs.push_back(core);
        echoUs.push_back(bare);
        ratios.push_back(core / bare);
    }
    tovra::test::runTask(service.destroy());
    tovra::bench::reportSideBySide(state, "core_us", coreUs, "echo_us", echoUs, ratios);
}

} // namespace

BENCHMARK(BM_CoreRoundTripBesideEcho)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(21);

int main(int argc, char** argv) { return runBenchmarksInQtApplication(argc, argv); }
