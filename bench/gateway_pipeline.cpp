// 1,000 signed GETs through the gateway pipeline to one stand-in gateway,
// beside 1,000 GETs of a lean keep-alive HTTPS client (a QSslSocket loop) of
// an unchecked path of the same stand-in that carry the same headers and get
// the same answer: what signing, the pipeline and the answer's decoding cost
// on top of HTTPS on loopback. Both sides keep their connections (at most six
// to the host, kept from one run to the next), as browsers do. The stand-in serves each connection on a thread
// of its own, as a gateway on a machine of its own serves many at once: its
// signature checks, made one after the other on one thread, would alone set
// the pace of the signed requests in flight. It checks the signature a plain
// GET repeats as well, so that each side's request costs it the same and
// the difference is the client's alone.
//
// And the longest time the UI thread is held while a notices answer of
// 7.5 MB arrives and the notices operation makes its records of it (beside a
// frame at 60 Hz, 16.7 ms): the median and the worst of nine fetches.
#include "bench_stats.h"
#include "fake_gateway.h"
#include "gateway/gateway_client.h"
#include "network/http_connection_pool.h"

#include "common/heap_release.h"
#include "common/preferences_store.h"
#include "support/fake_protected_storage.h"
#include "support/run_task.h"
#include "support/test_tls.h"
#include "qt_benchmark_main.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QSslSocket>
#include <QSslConfiguration>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <ctime>
#include <vector>

#include <benchmark/benchmark.h>

using namespace Qt::StringLiterals;
using namespace tovra;

namespace {

constexpr int requestsPerRun = 1000;

// The floor: a lean keep-alive HTTPS client on the same thread, a
// QSslSocket per connection and nothing else. It writes the bytes the signed
// side writes (its request line, Host and headers as they went on the wire)
// and reads each answer's head to its Content-Length, as many connections to
// the host as the client's pool opens (one request after the other on each),
// kept from one run to the next.
class LeanHttpsClient {
public:
    LeanHttpsClient(QString host, quint16 port, QByteArray request, QByteArray expectedBody)
        : host_(std::move(host)), port_(port), request_(std::move(request)), expected_(std::move(expectedBody))
    {
        tls_ = QSslConfiguration::defaultConfiguration();
        tls_.setCaCertificates(tls_.caCertificates() + QList{test::testTlsCertificate()});
    }

    // `count` requests over at most `connections` connections; how many
    // answers were the expected body.
    int run(int count, int connections)
    {
        queued_ = count;
        ok_ = 0;
        finished_ = 0;
        total_ = count;
        while (int(connections_.size()) < connections)
            connections_.push_back(std::make_unique<Connection>(this));
        for (int i = 0; i < connections && queued_ > 0; ++i)
            connections_[i]->next();
        if (finished_ < total_)
            loop_.exec();
        return ok_;
    }

private:
    struct Connection {
        explicit Connection(LeanHttpsClient* owner) : client(owner)
        {
            socket.setSslConfiguration(client->tls_);
            QObject::connect(&socket, &QSslSocket::encrypted, [this] { send(); });
            QObject::connect(&socket, &QIODevice::readyRead, [this] { read(); });
            // A failed connection ends the run short of its answers.
            QObject::connect(&socket, &QAbstractSocket::errorOccurred, [this] { client->loop_.quit(); });
        }

        // Takes the next queued request, if any.
        void next()
        {
            if (client->queued_ == 0)
                return;
            --client->queued_;
            if (socket.state() == QAbstractSocket::ConnectedState && socket.isEncrypted())
                send();
            else
                socket.connectToHostEncrypted(client->host_, client->port_);
        }

        void send()
        {
            bodyLength = -1;
            socket.write(client->request_);
        }

        void read()
        {
            buffer += socket.readAll();
            if (bodyLength < 0) {
                const qsizetype end = buffer.indexOf("\r\n\r\n");
                if (end < 0)
                    return;
                headLength = end + 4;
                bodyLength = 0;
                for (qsizetype at = 0; at < end;) {
                    const qsizetype lineEnd = std::min<qsizetype>(end, buffer.indexOf("\r\n", at));
                    const QByteArrayView line = QByteArrayView(buffer).sliced(at, lineEnd - at);
                    if (line.size() > 15 && line.first(15).compare("content-length:", Qt::CaseInsensitive) == 0)
                        bodyLength = line.sliced(15).trimmed().toLongLong();
                    at = lineEnd + 2;
                }
            }
            if (buffer.size() < headLength + bodyLength)
                return;
            client->ok_ += QByteArrayView(buffer).sliced(headLength, bodyLength) == client->expected_ ? 1 : 0;
            buffer.remove(0, headLength + bodyLength);
            bodyLength = -1;
            if (++client->finished_ == client->total_)
                client->loop_.quit();
            else
                next();
        }

        LeanHttpsClient* client;
        QSslSocket socket;
        QByteArray buffer;
        qsizetype headLength = 0;
        qint64 bodyLength = -1;
    };

    QString host_;
    quint16 port_;
    QByteArray request_;
    QByteArray expected_;
    QSslConfiguration tls_;
    std::vector<std::unique_ptr<Connection>> connections_;
    QEventLoop loop_;
    int queued_ = 0;
    int finished_ = 0;
    int total_ = 0;
    int ok_ = 0;
};

// The request the signed side wrote, at the plain path: the same line, Host
// and headers, in their order.
QByteArray plainRequestBytes(const QByteArray& target, const QList<std::pair<QByteArray, QByteArray>>& headers)
{
    QByteArray out = "GET " + target + " HTTP/1.1\r\n";
    for (const auto& [name, value] : headers)
        out += name + ": " + value + "\r\n";
    return out + "\r\n";
}

// Both sides send `wave` requests at once and wait for the wave; the lean
// client spreads a wave over as many connections as the pool opens.
int plainGets(LeanHttpsClient& client, int wave)
{
    int ok = 0;
    for (int sent = 0; sent < requestsPerRun; sent += wave)
        ok += client.run(wave, std::min(wave, HttpConnectionPoolLimits{}.perOrigin));
    return ok;
}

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
        lean = std::make_unique<LeanHttpsClient>(u"127.0.0.1"_s, gateway.port(),
                                                 plainRequestBytes(plainPath + "?page=1", signedHeaders), noticeAnswer);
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
    std::unique_ptr<LeanHttpsClient> lean;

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

// The UI thread's CPU time so far.
double threadCpuMs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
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
    const auto signedRound = [&] { return timed([&] { return test::runTask(signedGets(s.client.get(), wave)); }); };
    const auto plainRound = [&] { return timed([&] { return plainGets(*s.lean, wave); }); };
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
    state.counters["signed_ms"] = tovra::bench::medianOf(signedMs);
    state.counters["plain_ms"] = tovra::bench::medianOf(plainMs);
    state.counters["ratio"] = tovra::bench::medianOf(ratios);
    state.counters["ratio_max"] = *std::max_element(ratios.begin(), ratios.end());
    state.counters["signed_ui_cpu_us_per_req"] = tovra::bench::medianOf(signedCpu);
    state.counters["plain_ui_cpu_us_per_req"] = tovra::bench::medianOf(plainCpu);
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
    // The client's own choice of how the heap maps large blocks.
    mapLargeBlocksApart();
    return runBenchmarksInQtApplication(argc, argv, [] { setupHolder().reset(); });
}
