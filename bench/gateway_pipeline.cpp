// 1,000 signed GETs through the gateway pipeline to one stand-in gateway,
// beside 1,000 plain QNetworkAccessManager GETs of an unchecked path of the
// same stand-in that carry the same headers and get the same answer: what
// signing and the answer's decoding cost on top of HTTPS on loopback. Both
// sides keep their connections (at most six to the host, kept from one run to
// the next), as browsers do. The stand-in serves each connection on a thread
// of its own, as a gateway on a machine of its own serves many at once: its
// signature checks, made one after the other on one thread, would alone set
// the pace of the signed requests in flight. It checks the signature a plain
// GET repeats as well, so that each side's request costs it the same and
// the difference is the client's alone.
//
// And the longest time the UI thread is held while a notices answer of
// 7.5 MB arrives and the notices operation makes its records of it (beside a
// frame at 60 Hz, 16.7 ms): the median and the worst of nine fetches.
#include "fake_gateway.h"
#include "gateway/gateway_client.h"

#include "common/preferences_store.h"
#include "support/fake_protected_storage.h"
#include "support/run_task.h"
#include "support/test_tls.h"
#include "qt_benchmark_main.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSslConfiguration>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <ctime>
#include <vector>

#include <benchmark/benchmark.h>

#include <qcoro/qcoronetworkreply.h>

using namespace Qt::StringLiterals;
using namespace tovra;

namespace {

constexpr int requestsPerRun = 1000;

// The stand-in runs on a thread of its own, as a gateway runs on a machine of
// its own: its checks cost the client no time on its thread.
struct Setup {
    Setup()
    {
        gateway.setConnectionThreads(true);
        gateway.setCheckAnsweredSignatures(true);
        gatewayThread.start();
        gateway.moveToThread(&gatewayThread);
        QMetaObject::invokeMethod(
            &gateway, [this] { gateway.listen(); }, Qt::BlockingQueuedConnection);
        GatewaySettings settings;
        settings.appVersion = u"1.0.0"_s;
        settings.fallbackBaseUrl = gateway.baseUrl();
        settings.extraCaCertificates = {test::testTlsCertificate()};
        client = std::make_unique<GatewayClient>(
            settings, devices, std::make_unique<InterimGatewayBaseUrls>(settings, systemGatewayClock()));
        test::runTask(client->requestJson(u"GET"_s, u"/client/warm-up"_s)); // registers the device
        // The same answer for both sides, and the headers a signed GET
        // carries for the plain one.
        QMetaObject::invokeMethod(
            &gateway,
            [this] {
                gateway.setOperationAnswer(signedPath, fake::FakeAnswer::with(200, noticeAnswer));
                gateway.setAnswer(plainPath, fake::FakeAnswer::with(200, noticeAnswer));
            },
            Qt::BlockingQueuedConnection);
        test::runTask(client->requestJson(u"GET"_s, u"/client/notice?page=1"_s));
        QMetaObject::invokeMethod(
            &gateway, [this] { signedHeaders = gateway.requests().last().headers; }, Qt::BlockingQueuedConnection);
    }
    static inline const QByteArray signedPath = "/client/notice";
    static inline const QByteArray plainPath = "/plain/notice";
    static inline const QByteArray noticeAnswer =
        R"({"ok":true,"data":{"notices":[{"id":"1","title":"Maintenance","content":"<p>Nodes are serviced tonight.</p>","createdAt":1765000000,"url":null}]}})";
    QList<std::pair<QByteArray, QByteArray>> signedHeaders;
    QTemporaryDir home;
    std::unique_ptr<PreferencesStore> prefs = PreferencesStore::open(home.path() + u"/prefs.json"_s);
    FakeProtectedStorage secrets;
    GatewayDeviceStore devices{prefs.get(), secrets};
    QThread gatewayThread;
    fake::FakeGateway gateway;
    std::unique_ptr<GatewayClient> client;
    // The plain side's, kept for all its runs as the client keeps its pool.
    QNetworkAccessManager manager;

    ~Setup()
    {
        QMetaObject::invokeMethod(
            &gateway, [this] { gateway.moveToThread(QCoreApplication::instance()->thread()); },
            Qt::BlockingQueuedConnection);
        gatewayThread.quit();
        gatewayThread.wait();
    }
};

// Made on first use, ended before the application object.
std::unique_ptr<Setup>& setupHolder()
{
    static std::unique_ptr<Setup> instance;
    return instance;
}

Setup& setup()
{
    if (!setupHolder())
        setupHolder() = std::make_unique<Setup>();
    return *setupHolder();
}

// Both kinds send their requests in waves of `wave` at once (1: one after the
// other) and wait for each wave: the HTTP stack spreads a wave over its
// connections to the host.
QCoro::Task<int> signedGets(GatewayClient* client, int wave)
{
    int ok = 0;
    for (int sent = 0; sent < requestsPerRun; sent += wave) {
        std::vector<QCoro::Task<Json>> inFlight;
        for (int i = 0; i < wave; ++i)
            inFlight.push_back(client->requestJson(u"GET"_s, u"/client/notice?page=1"_s));
        for (auto& task : inFlight) {
            const Json answer = co_await task;
            ok += answer.contains("data") ? 1 : 0;
        }
    }
    co_return ok;
}

QCoro::Task<bool> plainGet(QNetworkAccessManager* manager, QNetworkRequest request)
{
    std::unique_ptr<QNetworkReply> reply(manager->get(request));
    co_await reply.get();
    co_return reply->readAll() == Setup::noticeAnswer;
}

QCoro::Task<int> plainGets(QNetworkAccessManager* manager, QString url, QList<std::pair<QByteArray, QByteArray>> headers,
                           int wave)
{
    QNetworkRequest request{QUrl(url)};
    for (const auto& [name, value] : headers)
        if (name.compare("host", Qt::CaseInsensitive) != 0 && name.compare("connection", Qt::CaseInsensitive) != 0)
            request.setRawHeader(name, value);
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setCaCertificates(tls.caCertificates() + QList{test::testTlsCertificate()});
    request.setSslConfiguration(tls);
    int ok = 0;
    for (int sent = 0; sent < requestsPerRun; sent += wave) {
        std::vector<QCoro::Task<bool>> inFlight;
        for (int i = 0; i < wave; ++i)
            inFlight.push_back(plainGet(manager, request));
        for (auto& task : inFlight)
            ok += (co_await task) ? 1 : 0;
    }
    co_return ok;
}

// The UI thread's CPU time so far.
double threadCpuMs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// One round: 1,000 requests of one side; its wall and UI-thread CPU time.
struct Round {
    double ms = 0;
    double uiCpuMs = 0;
    bool ok = false;
};

template <class Run>
Round timed(Run run)
{
    QElapsedTimer clock;
    const double cpuBefore = threadCpuMs();
    clock.start();
    const bool ok = run() == requestsPerRun;
    return Round{double(clock.nsecsElapsed()) / 1e6, threadCpuMs() - cpuBefore, ok};
}

// The two sides take turns, round after round, and which goes first changes
// each round: the machine's load, which changes during a run, falls on both
// alike. Each side's median, and the median of the rounds' ratios (signed
// over plain); beside them each side's CPU per request on the UI thread
// alone (the plain side's I/O thread and the signing workers not counted).
void BM_SignedBesidePlain(benchmark::State& state)
{
    Setup& s = setup();
    const int wave = int(state.range(0));
    const QString plainUrl = s.gateway.baseUrl() + QString::fromLatin1(Setup::plainPath) + u"?page=1"_s;
    const auto signedRound = [&] {
        return timed([&] { return test::runTask(signedGets(s.client.get(), wave)); });
    };
    const auto plainRound = [&] {
        return timed([&] { return test::runTask(plainGets(&s.manager, plainUrl, s.signedHeaders, wave)); });
    };
    std::vector<double> signedMs, plainMs, ratios, signedCpu, plainCpu;
    bool signedFirst = true;
    for (auto _ : state) {
        Round signedSide, plainSide;
        if (signedFirst) {
            signedSide = signedRound();
            plainSide = plainRound();
        } else {
            plainSide = plainRound();
            signedSide = signedRound();
        }
        signedFirst = !signedFirst;
        if (!signedSide.ok || !plainSide.ok)
            state.SkipWithError("a request failed");
        signedMs.push_back(signedSide.ms);
        plainMs.push_back(plainSide.ms);
        ratios.push_back(signedSide.ms / plainSide.ms);
        signedCpu.push_back(signedSide.uiCpuMs * 1e3 / requestsPerRun);
        plainCpu.push_back(plainSide.uiCpuMs * 1e3 / requestsPerRun);
    }
    state.counters["signed_ms"] = median(signedMs);
    state.counters["plain_ms"] = median(plainMs);
    state.counters["ratio"] = median(ratios);
    state.counters["ratio_max"] = *std::max_element(ratios.begin(), ratios.end());
    state.counters["signed_ui_cpu_us_per_req"] = median(signedCpu);
    state.counters["plain_ui_cpu_us_per_req"] = median(plainCpu);
}

constexpr int noticeCount = 2700;

// About 7.5 MB: 2,700 notices with long HTML contents.
QByteArray largeNoticesData()
{
    const QByteArray content =
        QByteArray(
            R"(<p>节点维护通知 maintenance of the nodes in the evening, see <a href='https://example.test/n'>here</a></p>)")
            .repeated(24);
    QByteArray out = R"({"notices":[)";
    for (int i = 0; i < noticeCount; ++i) {
        const QByteArray n = QByteArray::number(i);
        out += (i ? "," : "") + QByteArray(R"({"id":")") + n + R"(","title":"Notice )" + n + R"(","content":")"
               + content + R"(","createdAt":1765000000,"url":null})";
    }
    return out + "]}";
}

// The longest gap between ticks of a 1 ms timer on the UI thread.
class UiGapProbe {
public:
    UiGapProbe()
    {
        timer_.setTimerType(Qt::PreciseTimer);
        QObject::connect(&timer_, &QTimer::timeout, [this] { tick(); });
        clock_.start();
        timer_.start(1);
    }
    double longestMs()
    {
        tick();
        return double(longest_) / 1e6;
    }

private:
    void tick()
    {
        const qint64 now = clock_.nsecsElapsed();
        longest_ = std::max(longest_, now - last_);
        last_ = now;
    }
    QTimer timer_;
    QElapsedTimer clock_;
    qint64 last_ = 0;
    qint64 longest_ = 0;
};

void BM_LargeNoticesUiGap(benchmark::State& state)
{
    Setup& s = setup();
    static const QByteArray data = largeNoticesData();
    QMetaObject::invokeMethod(
        &s.gateway, [&s] { s.gateway.setData("/client/notices", data); }, Qt::BlockingQueuedConnection);
    std::vector<double> gaps;
    for (auto _ : state) {
        UiGapProbe probe;
        GatewaySession session;
        session.accessToken = u"token"_s;
        const bool ok = test::runTask(s.client->notices(session)).size() == noticeCount;
        gaps.push_back(probe.longestMs());
        if (!ok)
            state.SkipWithError("the notices did not arrive");
    }
    std::sort(gaps.begin(), gaps.end());
    state.counters["answer_MB"] = double(data.size() + 20) / 1e6;
    state.counters["longest_ui_gap_ms_median"] = gaps[gaps.size() / 2];
    state.counters["longest_ui_gap_ms_max"] = gaps.back();
    state.counters["frame_ms"] = 1000.0 / 60.0;
}

} // namespace

BENCHMARK(BM_LargeNoticesUiGap)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(9);
BENCHMARK(BM_SignedBesidePlain)->Arg(1)->Arg(1000)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(11);

int main(int argc, char** argv)
{
    return runBenchmarksInQtApplication(argc, argv, [] { setupHolder().reset(); });
}
