// Start-up time: launching `tovra` (first run in an empty home, stand-in
// core, no helper service) until the attach has ended (its "tovra.startup"
// line), beside `bin/bare_window` launched to its first frame. Both draw
// through a real window on one private X server (or the display given with
// --display=:N), in the same scene-graph backend and each in an empty home
// of its own; the bare window is the footprint bench's floor, the client's
// window size and style with its QML compiled ahead of time. The two are
// launched alternately in one run; the counters give each median and their
// ratio. The attach includes the core connection, which never takes less
// than 300 ms: `ratio_without_hold` is the ratio with those 300 ms taken off
// the client's time.
#include "bench_stats.h"
#include "virtual_display.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

QString givenDisplay;

// Milliseconds from the launch until a line of its output holds `marker`,
// or, with no marker, until its first frame's report is written; -1 on
// failure.
double launchUntil(const QString& program, const QString& display, const QString& home, const QByteArray& marker)
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"DISPLAY"_s, display);
    env.insert(u"QT_QPA_PLATFORM"_s, u"xcb"_s);
    QDir().mkpath(home + u"/run"_s);
    QFile::setPermissions(home + u"/run"_s, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    env.insert(u"XDG_DATA_HOME"_s, home + u"/data"_s);
    env.insert(u"XDG_CACHE_HOME"_s, home + u"/cache"_s);
    env.insert(u"XDG_CONFIG_HOME"_s, home + u"/config"_s);
    env.insert(u"XDG_RUNTIME_DIR"_s, home + u"/run"_s);
    // Each program writes its first frame's time here.
    const QString report = home + u"/first-frame"_s;
    env.insert(u"TOVRA_FIRST_FRAME_REPORT"_s, report);
    process.setProcessEnvironment(env);
    process.setWorkingDirectory(home);
    process.setProcessChannelMode(QProcess::MergedChannels);
    QElapsedTimer took;
    took.start();
    process.start(program, {});
    QByteArray out;
    double ms = -1;
    while (process.state() != QProcess::NotRunning && took.elapsed() < 60000) {
        process.waitForReadyRead(1);
        out += process.readAll();
        if (marker.isEmpty() ? QFile::exists(report) : out.contains(marker)) {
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

void BM_StartupBesideBareWindow(benchmark::State& state)
{
    const QString bin = QDir(QCoreApplication::applicationDirPath() + u"/../bin"_s).absolutePath();
    tovra::bench::VirtualDisplay xvfb;
    QString display = givenDisplay, error;
    if (display.isEmpty()) {
        if (!xvfb.start(&error)) {
            state.SkipWithError(error.toStdString().c_str());
            return;
        }
        display = xvfb.name();
    }
    state.SetLabel(("scene graph: " + qEnvironmentVariable("QT_QUICK_BACKEND", u"default"_s)).toStdString());
    std::vector<double> ours, bare;
    int round = 0;
    for (auto _ : state) {
        QTemporaryDir homes;
        // Alternate which goes first, so neither always finds the caches warm.
        const bool oursFirst = round++ % 2 == 0;
        for (int i = 0; i < 2; ++i) {
            if ((i == 0) == oursFirst) {
                const double ms = launchUntil(bin + u"/tovra"_s, display, homes.filePath(u"tovra"_s), "tovra.startup");
                if (ms < 0) {
                    state.SkipWithError("tovra did not attach");
                    return;
                }
                ours.push_back(ms);
            } else {
                const double ms = launchUntil(bin + u"/bare_window"_s, display, homes.filePath(u"bare"_s), {});
                if (ms < 0) {
                    state.SkipWithError("the bare window did not draw");
                    return;
                }
                bare.push_back(ms);
            }
        }
    }
    const double tovraMs = tovra::bench::medianOf(ours), bareMs = tovra::bench::medianOf(bare);
    state.counters["tovra_ms"] = tovraMs;
    state.counters["bare_ms"] = bareMs;
    state.counters["ratio"] = bareMs > 0 ? tovraMs / bareMs : 0;
    state.counters["ratio_without_hold"] = bareMs > 0 ? (tovraMs - minimumConnectMs) / bareMs : 0;
    // The part of ours that is the core connection's fixed minimum.
    state.counters["connect_floor_share"] = tovraMs > 0 ? minimumConnectMs / tovraMs : 0;
}
BENCHMARK(BM_StartupBesideBareWindow)->Iterations(9)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // --display=:N measures on that X server instead of a private one.
    givenDisplay = tovra::bench::takeDisplayArgument(argc, argv);
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
