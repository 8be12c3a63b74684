// Start-up time: launching `tovra` (offscreen, first run in an empty home,
// stand-in core, no helper service) until the attach has ended (its
// "tovra.startup" line), beside a bare Qt Quick Controls window launched to
// its first frame. The two are launched alternately in one run; the
// counters give each median and their ratio. The attach includes the core
// connection, which never takes less than 300 ms.
//
// This program is its own baseline: started with "--bare-window" it opens
// one Material ApplicationWindow and prints "first frame" when it is drawn.
#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QProcess>
#include <QQmlApplicationEngine>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

int bareWindow(int argc, char** argv)
{
    QQuickStyle::setStyle(u"Material"_s);
    QGuiApplication app(argc, argv);
    QQmlApplicationEngine engine;
    engine.loadData(R"(import QtQuick
import QtQuick.Controls
ApplicationWindow { width: 760; height: 620; visible: true; Label { text: "tovra" } })");
    auto* window = qobject_cast<QQuickWindow*>(engine.rootObjects().value(0));
    if (!window)
        return 1;
    QObject::connect(window, &QQuickWindow::frameSwapped, &app, [] {
        std::puts("first frame");
        std::fflush(stdout);
        QCoreApplication::exit(0);
    });
    return app.exec();
}

// Milliseconds from the launch until a line containing `marker`; -1 on failure.
double launchUntil(const QString& program, const QStringList& args, const QString& marker, const QString& home)
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
    if (!home.isEmpty()) {
        QDir().mkpath(home + u"/run"_s);
        QFile::setPermissions(home + u"/run"_s,
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        env.insert(u"XDG_DATA_HOME"_s, home + u"/data"_s);
        env.insert(u"XDG_CACHE_HOME"_s, home + u"/cache"_s);
        env.insert(u"XDG_RUNTIME_DIR"_s, home + u"/run"_s);
    }
    process.setProcessEnvironment(env);
    QElapsedTimer took;
    took.start();
    process.start(program, args);
    QByteArray out;
    double ms = -1;
    while (process.waitForReadyRead(20000)) {
        out += process.readAllStandardOutput();
        if (out.contains(marker.toUtf8())) {
            ms = double(took.nsecsElapsed()) / 1e6;
            break;
        }
    }
    process.terminate();
    if (!process.waitForFinished(5000)) {
        process.kill();
        process.waitForFinished(2000);
    }
    return ms;
}

// The core connection at start-up never takes less than this.
constexpr double minimumConnectMs = 300;

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

void BM_StartupBesideBareWindow(benchmark::State& state)
{
    const QString self = QCoreApplication::applicationFilePath();
    const QString tovra = QDir(QCoreApplication::applicationDirPath() + u"/../bin"_s).filePath(u"tovra"_s);
    std::vector<double> ours, bare;
    int round = 0;
    for (auto _ : state) {
        QTemporaryDir home;
        // Alternate which goes first, so neither always finds the caches warm.
        const bool oursFirst = round++ % 2 == 0;
        for (int i = 0; i < 2; ++i) {
            if ((i == 0) == oursFirst) {
                const double ms = launchUntil(tovra, {}, u"tovra.startup"_s, home.path());
                if (ms < 0) {
                    state.SkipWithError("tovra did not attach");
                    return;
                }
                ours.push_back(ms);
            } else {
                const double ms = launchUntil(self, {u"--bare-window"_s}, u"first frame"_s, {});
                if (ms < 0) {
                    state.SkipWithError("the bare window did not draw");
                    return;
                }
                bare.push_back(ms);
            }
        }
    }
    state.counters["tovra_ms"] = median(ours);
    state.counters["bare_ms"] = median(bare);
    state.counters["ratio"] = median(bare) > 0 ? median(ours) / median(bare) : 0;
    // The part of ours that is the core connection's fixed minimum.
    state.counters["connect_floor_share"] = median(ours) > 0 ? minimumConnectMs / median(ours) : 0;
}
BENCHMARK(BM_StartupBesideBareWindow)->Iterations(9)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--bare-window") == 0)
            return bareWindow(argc, argv);
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
