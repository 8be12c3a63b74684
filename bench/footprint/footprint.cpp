// What the client costs at start-up and at rest, beside a bare Qt Quick
// window: `bin/tovra` and `bin/bare_window` are launched alternately on one
// X server (Xvfb of its own, or the display given with --display=:N), nine
// times each, in the same environment and scene-graph backend (the
// caller's QT_QUICK_BACKEND, e.g. `software`, reaches both). Per launch:
//   - the first frame: the milliseconds from the process's start, as the
//     kernel records it, to its first swapped frame, which each program
//     writes itself (TOVRA_FIRST_FRAME_REPORT);
//   - idle memory: VmRSS 10 s after the first frame with no input; for the
//     client, 10 s after its attach (the "tovra.startup" line it prints).
// The client runs in a home of its own that a first, unmeasured launch has
// prepared, with the stand-in core started as its child; nothing leaves the
// machine. The counters give the medians side by side and their ratios. A
// client that has Qt WebEngine mapped while idle fails the run: the browser
// is loaded only when a page first needs it.
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <optional>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

constexpr int idleMs = 10000;
constexpr int launchLimitMs = 60000;

QString givenDisplay;

struct Program {
    QString name;
    QString path;
    // The line that ends the start-up, after the first frame; empty when the
    // first frame ends it.
    QString startedMarker;
};

struct Sample {
    double firstFrameMs = 0;
    double rssMiB = 0;
    bool webEngineMapped = false;
};

// A private X server on a free display, ended with this object.
class VirtualDisplay {
public:
    bool start(QString* error)
    {
        // -displayfd picks a free display and tells its number on stdout.
        xvfb_.start(u"Xvfb"_s,
                    {u"-nolisten"_s, u"tcp"_s, u"-displayfd"_s, u"1"_s, u"-screen"_s, u"0"_s, u"1280x1024x24"_s});
        if (!xvfb_.waitForStarted(5000)) {
            *error = u"Xvfb does not start: "_s + xvfb_.errorString();
            return false;
        }
        QByteArray out;
        QElapsedTimer waited;
        waited.start();
        while (!out.contains('\n') && waited.elapsed() < 10000 && xvfb_.state() == QProcess::Running) {
            xvfb_.waitForReadyRead(100);
            out += xvfb_.readAllStandardOutput();
        }
        bool ok = false;
        const int number = out.trimmed().toInt(&ok);
        if (!ok) {
            *error = u"Xvfb names no display: "_s + QString::fromLocal8Bit(xvfb_.readAllStandardError());
            return false;
        }
        name_ = u":"_s + QString::number(number);
        return true;
    }
    ~VirtualDisplay()
    {
        if (xvfb_.state() == QProcess::NotRunning)
            return;
        xvfb_.terminate();
        if (!xvfb_.waitForFinished(5000)) {
            xvfb_.kill();
            xvfb_.waitForFinished(2000);
        }
    }
    QString name() const { return name_; }

private:
    QProcess xvfb_;
    QString name_;
};

class Launcher {
public:
    Launcher(QString display, QString home) : display_(std::move(display)), home_(std::move(home)) {}

    // Starts the program, waits for its first frame (and start-up line), then
    // `idle` milliseconds, and measures; ends the program in any case.
    std::optional<Sample> run(const Program& program, int idle, QString* error)
    {
        const QString report = QDir(home_).filePath(u"first-frame-%1"_s.arg(++count_));
        QProcess process;
        process.setProcessEnvironment(environment(report));
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.setWorkingDirectory(home_);
        process.start(program.path, {});
        std::optional<Sample> sample = measure(process, program, report, idle, error);
        stop(process);
        return sample;
    }

private:
    QProcessEnvironment environment(const QString& report) const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(u"DISPLAY"_s, display_);
        env.insert(u"QT_QPA_PLATFORM"_s, u"xcb"_s);
        env.insert(u"XDG_DATA_HOME"_s, home_ + u"/data"_s);
        env.insert(u"XDG_CACHE_HOME"_s, home_ + u"/cache"_s);
        env.insert(u"XDG_CONFIG_HOME"_s, home_ + u"/config"_s);
        env.insert(u"XDG_RUNTIME_DIR"_s, home_ + u"/run"_s);
        env.insert(u"TOVRA_FIRST_FRAME_REPORT"_s, report);
        return env;
    }

    std::optional<Sample> measure(QProcess& process, const Program& program, const QString& report, int idle,
                                  QString* error)
    {
        if (!process.waitForStarted(5000)) {
            *error = program.name + u" does not start: "_s + process.errorString();
            return std::nullopt;
        }
        QByteArray output;
        bool started = program.startedMarker.isEmpty();
        auto drain = [&] {
            output += process.readAll();
            started = started || output.contains(program.startedMarker.toUtf8());
            // Only the tail is kept, for the message of a failed launch.
            if (output.size() > 64 * 1024)
                output = output.right(32 * 1024);
        };
        std::optional<double> firstFrame;
        QElapsedTimer waited;
        waited.start();
        while (!(firstFrame && started)) {
            if (process.state() != QProcess::Running || waited.elapsed() > launchLimitMs) {
                *error = program.name + u" showed no first frame"_s + (started ? u""_s : u" or did not attach"_s)
                         + u"; its output: "_s + QString::fromLocal8Bit(output.right(4000));
                return std::nullopt;
            }
            process.waitForReadyRead(10);
            drain();
            if (!firstFrame)
                firstFrame = readReport(report);
        }
        QElapsedTimer idled;
        idled.start();
        while (idled.elapsed() < idle && process.state() == QProcess::Running) {
            process.waitForReadyRead(int(std::max<qint64>(1, idle - idled.elapsed())));
            drain();
        }
        if (process.state() != QProcess::Running) {
            *error = program.name + u" ended while idle; its output: "_s + QString::fromLocal8Bit(output.right(4000));
            return std::nullopt;
        }
        Sample sample;
        sample.firstFrameMs = *firstFrame;
        const std::optional<double> rss = residentMiB(process.processId());
        if (!rss) {
            *error = u"no VmRSS for "_s + program.name;
            return std::nullopt;
        }
        sample.rssMiB = *rss;
        sample.webEngineMapped = mapsWebEngine(process.processId());
        return sample;
    }

    static std::optional<double> readReport(const QString& path)
    {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return std::nullopt;
        bool ok = false;
        const double ms = file.readAll().trimmed().toDouble(&ok);
        return ok ? std::optional(ms) : std::nullopt;
    }

    static std::optional<double> residentMiB(qint64 pid)
    {
        QFile status(u"/proc/%1/status"_s.arg(pid));
        if (!status.open(QIODevice::ReadOnly))
            return std::nullopt;
        static const QRegularExpression vmRss(uR"(^VmRSS:\s+(\d+) kB$)"_s, QRegularExpression::MultilineOption);
        const QRegularExpressionMatch match = vmRss.match(QString::fromLatin1(status.readAll()));
        return match.hasMatch() ? std::optional(match.captured(1).toDouble() / 1024.0) : std::nullopt;
    }

    static bool mapsWebEngine(qint64 pid)
    {
        QFile maps(u"/proc/%1/maps"_s.arg(pid));
        return maps.open(QIODevice::ReadOnly) && maps.readAll().contains("libQt6WebEngine");
    }

    static void stop(QProcess& process)
    {
        if (process.state() == QProcess::NotRunning)
            return;
        process.terminate();
        if (!process.waitForFinished(10000)) {
            process.kill();
            process.waitForFinished(2000);
        }
    }

    QString display_;
    QString home_;
    int count_ = 0;
};

double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t mid = values.size() / 2;
    return values.size() % 2 ? values[mid] : (values[mid - 1] + values[mid]) / 2;
}

void BM_FootprintBesideBareWindow(benchmark::State& state)
{
    const QString bin = QDir(QCoreApplication::applicationDirPath() + u"/../bin"_s).absolutePath();
    const Program client{u"tovra"_s, bin + u"/tovra"_s, u"tovra.startup"_s};
    const Program bare{u"bare_window"_s, bin + u"/bare_window"_s, {}};
    const QString backend = qEnvironmentVariable("QT_QUICK_BACKEND", u"default"_s);
    state.SetLabel(("scene graph: " + backend).toStdString());

    VirtualDisplay xvfb;
    QString display = givenDisplay;
    QString error;
    if (display.isEmpty()) {
        if (!xvfb.start(&error)) {
            state.SkipWithError(error.toStdString().c_str());
            return;
        }
        display = xvfb.name();
    }
    QTemporaryDir home;
    QDir().mkpath(home.filePath(u"run"_s));
    QFile::setPermissions(home.filePath(u"run"_s),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    Launcher launcher(display, home.path());

    // The client's first run sets its home up; one run of each warms the
    // file caches. None is measured.
    for (const Program& program : {client, bare}) {
        if (!launcher.run(program, 0, &error)) {
            state.SkipWithError(error.toStdString().c_str());
            return;
        }
    }

    std::vector<double> clientFrame, bareFrame, clientRss, bareRss;
    int round = 0;
    for (auto _ : state) {
        // Alternate which goes first, so that neither always follows the other.
        const bool clientFirst = round++ % 2 == 0;
        for (const Program* program : clientFirst ? std::vector{&client, &bare} : std::vector{&bare, &client}) {
            const std::optional<Sample> sample = launcher.run(*program, idleMs, &error);
            if (!sample) {
                state.SkipWithError(error.toStdString().c_str());
                return;
            }
            if (program == &client && sample->webEngineMapped) {
                state.SkipWithError("the idle client has Qt WebEngine mapped");
                return;
            }
            std::fprintf(stderr, "%-12s first frame %7.1f ms, idle VmRSS %6.1f MiB\n", qPrintable(program->name),
                         sample->firstFrameMs, sample->rssMiB);
            (program == &client ? clientFrame : bareFrame).push_back(sample->firstFrameMs);
            (program == &client ? clientRss : bareRss).push_back(sample->rssMiB);
        }
    }
    const double frame = median(clientFrame), bareFrameMedian = median(bareFrame);
    const double rss = median(clientRss), bareRssMedian = median(bareRss);
    state.counters["tovra_first_frame_ms"] = frame;
    state.counters["bare_first_frame_ms"] = bareFrameMedian;
    state.counters["first_frame_ratio"] = bareFrameMedian > 0 ? frame / bareFrameMedian : 0;
    state.counters["tovra_idle_rss_MiB"] = rss;
    state.counters["bare_idle_rss_MiB"] = bareRssMedian;
    state.counters["idle_rss_ratio"] = bareRssMedian > 0 ? rss / bareRssMedian : 0;
}
BENCHMARK(BM_FootprintBesideBareWindow)->Iterations(9)->Unit(benchmark::kSecond);

} // namespace

int main(int argc, char** argv)
{
    // --display=:N measures on that X server instead of a private one.
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--display=", 10) == 0)
            givenDisplay = QString::fromLocal8Bit(argv[i] + 10);
        else
            argv[kept++] = argv[i];
    }
    argc = kept;
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
