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
//
// At rest (BM_IdleBesideBareWindow): the wake-ups per second (voluntary
// context switches of all its threads) and the CPU time, over 20 s with no
// input, of the bare window, the signed-out client, and the signed-in client
// (a stored session; not connected) with its window shown and then hidden
// (closed, which hides it to the tray). A demo build's client talks to the
// demo gateway, which the benchmark starts on its port.
//
// Connected (BM_ConnectedBesidePulseWindow): the same counters for the
// signed-in client connected, shown and hidden, beside a bare window that
// runs only the connect button's pulse.
#include "bench_stats.h"
#include "stop_process.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QFile>
#include <QHash>
#include <QProcess>
#include <QRegularExpression>
#include <QSize>
#include <QTemporaryDir>
#include <QThread>

#include "virtual_display.h"

#include <benchmark/benchmark.h>
#include <xcb/xcb.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <optional>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

using tovra::bench::VirtualDisplay;

constexpr int idleMs = 10000;
constexpr int launchLimitMs = 60000;
// At rest: the settling time before a measurement, and its length.
constexpr int settleMs = 8000;
constexpr int restMs = 20000;

QString givenDisplay;

struct Program {
    QString name;
    QString path;
    // The line that ends the start-up, after the first frame; empty when the
    // first frame ends it.
    QString startedMarker;
    QStringList arguments = {};
};

struct Sample {
    double firstFrameMs = 0;
    double rssMiB = 0;
    bool webEngineMapped = false;
};

class Launcher {
public:
    Launcher(QString display, QString home) : display_(std::move(display)), home_(std::move(home)) {}

    // Starts the program, waits for its first frame (and start-up line), then
    // `idle` milliseconds, and measures; ends the program in any case.
    std::optional<Sample> run(const Program& program, int idle, QString* error)
    {
        QProcess process;
        std::optional<Sample> sample = start(process, program, error);
        if (sample)
            sample = measure(process, program, *sample, idle, error);
        stop(process);
        return sample;
    }

    // Starts the program and waits for its first frame (and start-up line);
    // the sample holds the first frame's time. The caller stops the process.
    std::optional<Sample> start(QProcess& process, const Program& program, QString* error)
    {
        const QString report = QDir(home_).filePath(u"first-frame-%1"_s.arg(++count_));
        process.setProcessEnvironment(environment(report));
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.setWorkingDirectory(home_);
        process.start(program.path, program.arguments);
        output_.clear();
        return waitStarted(process, program, report, error);
    }

    // Lets the program run `ms` milliseconds, reading its output; false,
    // with the reason, when it ended.
    bool idle(QProcess& process, const Program& program, int ms, QString* error)
    {
        QElapsedTimer idled;
        idled.start();
        while (idled.elapsed() < ms && process.state() == QProcess::Running) {
            process.waitForReadyRead(int(std::max<qint64>(1, ms - idled.elapsed())));
            drain(process);
        }
        if (process.state() == QProcess::Running)
            return true;
        *error = program.name + u" ended while idle; its output: "_s + QString::fromLocal8Bit(output_.right(4000));
        return false;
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

    std::optional<Sample> waitStarted(QProcess& process, const Program& program, const QString& report, QString* error)
    {
        if (!process.waitForStarted(5000)) {
            *error = program.name + u" does not start: "_s + process.errorString();
            return std::nullopt;
        }
        marker_ = program.startedMarker.toUtf8();
        started_ = marker_.isEmpty();
        std::optional<double> firstFrame;
        QElapsedTimer waited;
        waited.start();
        while (!(firstFrame && started_)) {
            if (process.state() != QProcess::Running || waited.elapsed() > launchLimitMs) {
                *error = program.name + u" showed no first frame or did not attach; its output: "_s
                         + QString::fromLocal8Bit(output_.right(4000));
                return std::nullopt;
            }
            process.waitForReadyRead(10);
            drain(process);
            if (!firstFrame)
                firstFrame = readReport(report);
        }
        Sample sample;
        sample.firstFrameMs = *firstFrame;
        return sample;
    }

    void drain(QProcess& process)
    {
        output_ += process.readAll();
        started_ = started_ || output_.contains(marker_);
        // Only the tail is kept, for the message of a failed launch.
        if (output_.size() > 64 * 1024)
            output_ = output_.right(32 * 1024);
    }

    std::optional<Sample> measure(QProcess& process, const Program& program, Sample sample, int idleFor, QString* error)
    {
        if (!idle(process, program, idleFor, error))
            return std::nullopt;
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

public:
    // The tail of the output of the program started last.
    const QByteArray& output() const { return output_; }

    static void stop(QProcess& process) { tovra::bench::stopProcess(process); }

private:
    QString display_;
    QString home_;
    int count_ = 0;
    QByteArray output_;
    QByteArray marker_;
    bool started_ = false;
};

// What a process's threads have used so far, per thread: the times it went
// to sleep (each is woken again: a wake-up) and its CPU ticks.
struct Usage {
    struct Thread {
        qint64 sleeps = 0;
        qint64 ticks = 0;
    };
    QHash<QString, Thread> threads;

    // What the threads alive now used after `before`. One that began since
    // counts whole; one that ended since counts nothing (its figures went
    // with it), where subtracting its total would count less than nothing.
    Thread since(const Usage& before) const
    {
        Thread used;
        for (auto it = threads.cbegin(); it != threads.cend(); ++it) {
            const Thread then = before.threads.value(it.key());
            used.sleeps += it->sleeps - then.sleeps;
            used.ticks += it->ticks - then.ticks;
        }
        return used;
    }
};

std::optional<Usage> usageOf(qint64 pid)
{
    const QDir tasks(u"/proc/%1/task"_s.arg(pid));
    const QStringList threads = tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    if (threads.isEmpty())
        return std::nullopt;
    static const QRegularExpression voluntary(uR"(^voluntary_ctxt_switches:\s+(\d+)$)"_s,
                                              QRegularExpression::MultilineOption);
    Usage usage;
    for (const QString& thread : threads) {
        QFile status(tasks.filePath(thread + u"/status"_s));
        QFile stat(tasks.filePath(thread + u"/stat"_s));
        // A thread that ended meanwhile counts no more.
        if (!status.open(QIODevice::ReadOnly) || !stat.open(QIODevice::ReadOnly))
            continue;
        Usage::Thread& used = usage.threads[thread];
        const QRegularExpressionMatch match = voluntary.match(QString::fromLatin1(status.readAll()));
        if (match.hasMatch())
            used.sleeps = match.captured(1).toLongLong();
        // utime and stime: the 12th and 13th fields after the command's ")".
        const QByteArray line = stat.readAll();
        const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 12)
            used.ticks = fields[11].toLongLong() + fields[12].toLongLong();
    }
    return usage;
}

struct Rest {
    double wakeupsPerSecond = 0;
    double cpuPercent = 0;
};

// The process's wake-ups per second and CPU share over restMs milliseconds, which
// `wait` lets pass.
std::optional<Rest> restOf(qint64 pid, const std::function<bool(int)>& wait)
{
    const std::optional<Usage> before = usageOf(pid);
    QElapsedTimer clock;
    clock.start();
    if (!before || !wait(restMs))
        return std::nullopt;
    const std::optional<Usage> after = usageOf(pid);
    const double seconds = double(clock.elapsed()) / 1000.0;
    if (!after)
        return std::nullopt;
    const Usage::Thread used = after->since(*before);
    return Rest{double(used.sleeps) / seconds, 100.0 * double(used.ticks) / double(sysconf(_SC_CLK_TCK)) / seconds};
}

// The process's shown top-level windows on the X display; with `close`, each
// is asked to close as a window manager's close button does (WM_DELETE_WINDOW);
// with `size`, the size of the last one found is written there.
int shownWindows(const QString& display, qint64 pid, bool close, QSize* size = nullptr)
{
    xcb_connection_t* connection = xcb_connect(display.toLocal8Bit().constData(), nullptr);
    if (xcb_connection_has_error(connection)) {
        xcb_disconnect(connection);
        return 0;
    }
    const auto atom = [&](const char* name) {
        xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
            connection, xcb_intern_atom(connection, 0, uint16_t(std::strlen(name)), name), nullptr);
        const xcb_atom_t value = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
        std::free(reply);
        return value;
    };
    const xcb_atom_t pidAtom = atom("_NET_WM_PID");
    const xcb_atom_t protocols = atom("WM_PROTOCOLS");
    const xcb_atom_t deleteWindow = atom("WM_DELETE_WINDOW");
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    int shown = 0;
    if (xcb_query_tree_reply_t* tree = xcb_query_tree_reply(connection, xcb_query_tree(connection, root), nullptr)) {
        const xcb_window_t* children = xcb_query_tree_children(tree);
        for (int i = 0; i < xcb_query_tree_children_length(tree); ++i) {
            const xcb_window_t window = children[i];
            xcb_get_property_reply_t* owner = xcb_get_property_reply(
                connection, xcb_get_property(connection, 0, window, pidAtom, XCB_ATOM_CARDINAL, 0, 1), nullptr);
            const bool ours = owner && xcb_get_property_value_length(owner) == 4
                              && *static_cast<const uint32_t*>(xcb_get_property_value(owner)) == uint32_t(pid);
            std::free(owner);
            xcb_get_window_attributes_reply_t* attributes =
                xcb_get_window_attributes_reply(connection, xcb_get_window_attributes(connection, window), nullptr);
            const bool viewable = attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
            std::free(attributes);
            if (!ours || !viewable)
                continue;
            ++shown;
            if (size) {
                if (xcb_get_geometry_reply_t* geometry =
                        xcb_get_geometry_reply(connection, xcb_get_geometry(connection, window), nullptr)) {
                    *size = QSize(geometry->width, geometry->height);
                    std::free(geometry);
                }
            }
            if (!close)
                continue;
            xcb_client_message_event_t event{};
            event.response_type = XCB_CLIENT_MESSAGE;
            event.format = 32;
            event.window = window;
            event.type = protocols;
            event.data.data32[0] = deleteWindow;
            event.data.data32[1] = XCB_CURRENT_TIME;
            xcb_send_event(connection, 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&event));
        }
        std::free(tree);
    }
    xcb_flush(connection);
    xcb_disconnect(connection);
    return shown;
}

// The build's programs: the client, and the bare window it is measured beside.
QString binDir() { return QDir(QCoreApplication::applicationDirPath() + u"/../bin"_s).absolutePath(); }
Program clientProgram(const QString& bin) { return {u"tovra"_s, bin + u"/tovra"_s, u"tovra.startup"_s}; }
Program bareProgram(const QString& bin) { return {u"bare_window"_s, bin + u"/bare_window"_s, {}}; }

// The X display to measure on: the one given, else a private one started now.
bool chooseDisplay(VirtualDisplay& xvfb, QString* display, QString* error)
{
    *display = givenDisplay;
    if (!display->isEmpty())
        return true;
    if (!xvfb.start(error))
        return false;
    *display = xvfb.name();
    return true;
}

// A client's home: its runtime folder, private as the session's is.
void prepareHome(const QString& home)
{
    const QString run = QDir(home).filePath(u"run"_s);
    QDir().mkpath(run);
    QFile::setPermissions(run, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

// A signed-in client's home: a stored session.
bool prepareSignedInHome(const QString& home)
{
    prepareHome(home);
    QDir().mkpath(QDir(home).filePath(u"data/tovra"_s));
    QFile preferences(QDir(home).filePath(u"data/tovra/shared_preferences.json"_s));
    if (!preferences.open(QIODevice::WriteOnly))
        return false;
    preferences.write(QStringLiteral(R"({"tovra_session_access_token": "bench-token", "tovra_session_expires_at": %1,
        "tovra_session_user_id": "1001", "tovra_session_email": "bench@tovra.test"})")
                          .arg(QDateTime::currentSecsSinceEpoch() + 7 * 24 * 3600)
                          .toUtf8());
    return true;
}

// Turns on, in the settings a client has stored in its home, the one that
// connects at start-up, so that it comes up connected with no hand on its
// window; false when the home holds no such setting.
bool connectOnStart(const QString& home)
{
    QFile preferences(QDir(home).filePath(u"data/tovra/shared_preferences.json"_s));
    if (!preferences.open(QIODevice::ReadWrite))
        return false;
    QByteArray bytes = preferences.readAll();
    // The settings are a JSON text inside the preferences' JSON.
    const QByteArray off = R"(\"autoRun\":false)", on = R"(\"autoRun\":true)";
    if (!bytes.contains(off))
        return bytes.contains(on);
    bytes.replace(off, on);
    return preferences.resize(0) && preferences.write(bytes) == bytes.size();
}

void BM_FootprintBesideBareWindow(benchmark::State& state)
{
    const QString bin = binDir();
    const Program client = clientProgram(bin), bare = bareProgram(bin);
    const QString backend = qEnvironmentVariable("QT_QUICK_BACKEND", u"default"_s);
    state.SetLabel(("scene graph: " + backend).toStdString());

    VirtualDisplay xvfb;
    QString display;
    QString error;
    if (!chooseDisplay(xvfb, &display, &error)) {
        state.SkipWithError(error.toStdString().c_str());
        return;
    }
    QTemporaryDir home;
    prepareHome(home.path());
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
    const double frame = tovra::bench::medianOf(clientFrame), bareFrameMedian = tovra::bench::medianOf(bareFrame);
    const double rss = tovra::bench::medianOf(clientRss), bareRssMedian = tovra::bench::medianOf(bareRss);
    state.counters["tovra_first_frame_ms"] = frame;
    state.counters["bare_first_frame_ms"] = bareFrameMedian;
    state.counters["first_frame_ratio"] = bareFrameMedian > 0 ? frame / bareFrameMedian : 0;
    state.counters["tovra_idle_rss_MiB"] = rss;
    state.counters["bare_idle_rss_MiB"] = bareRssMedian;
    state.counters["idle_rss_ratio"] = bareRssMedian > 0 ? rss / bareRssMedian : 0;
}
BENCHMARK(BM_FootprintBesideBareWindow)->Iterations(9)->Unit(benchmark::kSecond);

// A stand-in gateway for a demo build's client, on its port; nothing for
// other builds, whose client then finds no gateway.
class DemoGateway {
public:
    bool start(const QString& bin, QString* error)
    {
#ifdef TOVRA_DEMO_GATEWAY_PORT
        process_.setProcessChannelMode(QProcess::MergedChannels);
        process_.start(bin + u"/tovraFakeGateway"_s, {QString::number(TOVRA_DEMO_GATEWAY_PORT), u"1"_s});
        QByteArray out;
        QElapsedTimer waited;
        waited.start();
        while (!out.contains("gateway-1 https://") && waited.elapsed() < 10000
               && process_.state() != QProcess::NotRunning) {
            process_.waitForReadyRead(100);
            out += process_.readAll();
        }
        if (!out.contains("gateway-1 https://")) {
            *error = u"the demo gateway does not start: "_s + QString::fromLocal8Bit(out);
            return false;
        }
        note_ = u"demo gateway on 127.0.0.1:%1"_s.arg(TOVRA_DEMO_GATEWAY_PORT);
#else
        Q_UNUSED(bin);
        Q_UNUSED(error);
        note_ = u"no gateway"_s;
#endif
        return true;
    }
    ~DemoGateway() { Launcher::stop(process_); }
    const QString& note() const { return note_; }

private:
    QProcess process_;
    QString note_;
};

// What the measurements at rest share: the X display, the demo gateway, and
// the label that names the scene graph and the gateway.
struct RestStage {
    VirtualDisplay xvfb;
    DemoGateway gateway;
    QString display;

    // False, the benchmark skipped with the reason, when either cannot start.
    bool start(const QString& bin, benchmark::State& state, QString* error)
    {
        if (!chooseDisplay(xvfb, &display, error) || !gateway.start(bin, error)) {
            state.SkipWithError(error->toStdString().c_str());
            return false;
        }
        state.SetLabel(("scene graph: " + qEnvironmentVariable("QT_QUICK_BACKEND", u"default"_s) + u", "_s
                        + gateway.note())
                           .toStdString());
        return true;
    }
};

// The stretches measured at rest, by kind: each printed as it is taken,
// their medians the benchmark's counters.
class RestTally {
public:
    explicit RestTally(std::vector<const char*> names)
        : names_(std::move(names)), wakeups_(names_.size()), cpu_(names_.size())
    {
    }

    // One measured stretch of a running program; false, with the error set,
    // when it failed.
    bool measure(Launcher& launcher, QProcess& process, const Program& program, size_t which, QString* error)
    {
        const std::optional<Rest> rest =
            restOf(process.processId(), [&](int ms) { return launcher.idle(process, program, ms, error); });
        if (!rest) {
            if (error->isEmpty())
                *error = u"no counters for "_s + program.name;
            return false;
        }
        wakeups_[which].push_back(rest->wakeupsPerSecond);
        cpu_[which].push_back(rest->cpuPercent);
        std::fprintf(stderr, "%-17s %8.2f wake-ups/s, CPU %7.3f %%\n", names_[which], rest->wakeupsPerSecond,
                     rest->cpuPercent);
        return true;
    }
    double cpu(size_t which) const { return tovra::bench::medianOf(cpu_[which]); }
    void count(benchmark::State& state) const
    {
        for (size_t i = 0; i < names_.size(); ++i) {
            state.counters[std::string(names_[i]) + "_wakeups_per_s"] = tovra::bench::medianOf(wakeups_[i]);
            state.counters[std::string(names_[i]) + "_cpu_percent"] = tovra::bench::medianOf(cpu_[i]);
        }
    }

private:
    std::vector<const char*> names_;
    std::vector<std::vector<double>> wakeups_, cpu_;
};

// Hides a running client to the tray: closes its window (the client keeps
// running), waits past the pause of its drawing and makes sure no window of
// it is still shown, which would otherwise be measured as hidden. False, with
// the reason, when any of it failed.
bool closeToTray(const QString& display, Launcher& launcher, QProcess& process, const Program& program,
                 QString* error)
{
    if (shownWindows(display, process.processId(), true) == 0) {
        *error = program.name + u" shows no window to close"_s;
        return false;
    }
    if (!launcher.idle(process, program, settleMs, error))
        return false;
    if (shownWindows(display, process.processId(), false) != 0) {
        std::fprintf(stderr, "%s\n", launcher.output().right(6000).constData());
        *error = program.name + u"'s window stays shown when closed"_s;
        return false;
    }
    return true;
}

void BM_IdleBesideBareWindow(benchmark::State& state)
{
    const QString bin = binDir();
    const Program client = clientProgram(bin), bare = bareProgram(bin);

    QString error;
    RestStage stage;
    if (!stage.start(bin, state, &error))
        return;
    const QString& display = stage.display;

    // Two homes: one signed out, one with a stored session (shown at once,
    // without the gateway; the gateway answers what the signed-in shell asks).
    QTemporaryDir homes;
    prepareHome(homes.filePath(u"out"_s));
    if (!prepareSignedInHome(homes.filePath(u"in"_s))) {
        state.SkipWithError("the signed-in home cannot be written");
        return;
    }
    Launcher signedOut(display, homes.filePath(u"out"_s));
    Launcher signedIn(display, homes.filePath(u"in"_s));

    RestTally tally({"bare", "signed_out", "signed_in_shown", "signed_in_hidden"});
    const auto measure = [&](Launcher& launcher, QProcess& process, const Program& program, int which) {
        return tally.measure(launcher, process, program, size_t(which), &error);
    };

    // Starts the program, lets it settle and measures one stretch; false,
    // with the error set, when any of it failed.
    const auto startAndMeasure = [&](Launcher& launcher, QProcess& process, const Program& program, int which) {
        if (!launcher.start(process, program, &error) || !launcher.idle(process, program, settleMs, &error))
            return false;
        return measure(launcher, process, program, which);
    };
    const auto fail = [&](const QString& why) { state.SkipWithError(why.toStdString().c_str()); };

    for (auto _ : state) {
        Launcher bareLauncher(display, homes.path());
        QProcess bareProcess, outProcess, inProcess;
        if (!startAndMeasure(bareLauncher, bareProcess, bare, 0))
            return fail(error);
        Launcher::stop(bareProcess);
        if (!startAndMeasure(signedOut, outProcess, client, 1))
            return fail(error);
        Launcher::stop(outProcess);
        if (!startAndMeasure(signedIn, inProcess, client, 2))
            return fail(error);
        if (!closeToTray(display, signedIn, inProcess, client, &error))
            return fail(error);
        if (!measure(signedIn, inProcess, client, 3))
            return fail(error);
        Launcher::stop(inProcess);
    }
    tally.count(state);
}
BENCHMARK(BM_IdleBesideBareWindow)->Iterations(3)->Unit(benchmark::kSecond);

// Connected, beside the bare window running only the connect button's pulse
// (bare_window --pulse): the wake-ups per second and the CPU share over 20 s
// with no input, on one X server and in the same scene-graph backend, the
// two launched in turn. The bare window steps its pulse as often as the
// client does and takes the size the client's window had when last measured
// (the client goes first), so that both draw the same frames. The client is signed in and connects at start-up
// (its setting to connect on start, turned on in its home after a first
// run), so its home page shows the connected button; then its
// window is closed to the tray, where nothing is seen and nothing may be
// drawn. The stand-in core runs as the client's child; a demo build's client
// talks to the demo gateway.
void BM_ConnectedBesidePulseWindow(benchmark::State& state)
{
    const QString bin = binDir();
    const Program client = clientProgram(bin);
    Program pulse = bareProgram(bin);
    pulse.name = u"bare_pulse"_s;

    QString error;
    RestStage stage;
    if (!stage.start(bin, state, &error))
        return;
    const QString& display = stage.display;
    QTemporaryDir homes;
    const QString home = homes.filePath(u"connected"_s);
    Launcher clientLauncher(display, home);
    // A first, unmeasured run stores the client's settings.
    if (!prepareSignedInHome(home) || !clientLauncher.run(client, 0, &error) || !connectOnStart(home)) {
        state.SkipWithError(error.isEmpty() ? "the client's home cannot be set to connect at start-up"
                                            : error.toStdString().c_str());
        return;
    }
    Launcher pulseLauncher(display, homes.path());
    // The system proxy the connected client sets, in its own key store: the
    // sign that it did connect.
    const QString keyStore = QDir(home).filePath(u"config/tovra/registry.json"_s);

    enum { bare, shown, hidden };
    RestTally tally({"bare_pulse", "connected_shown", "connected_hidden"});
    const auto fail = [&](const QString& why) { state.SkipWithError(why.toStdString().c_str()); };
    const auto measure = [&](Launcher& launcher, QProcess& process, const Program& program, int which) {
        return tally.measure(launcher, process, program, size_t(which), &error);
    };
    QSize clientSize(760, 620);
    const auto measurePulse = [&] {
        pulse.arguments = {u"--pulse"_s, u"--size=%1x%2"_s.arg(clientSize.width()).arg(clientSize.height())};
        QProcess process;
        const bool ok = pulseLauncher.start(process, pulse, &error)
                        && pulseLauncher.idle(process, pulse, settleMs, &error) && measure(pulseLauncher, process, pulse, bare);
        Launcher::stop(process);
        return ok;
    };
    const auto connectedClient = [&](QProcess& process) {
        if (!clientLauncher.start(process, client, &error) || !clientLauncher.idle(process, client, settleMs, &error))
            return false;
        QFile proxy(keyStore);
        if (!proxy.open(QIODevice::ReadOnly) || !proxy.readAll().contains("ProxyServer")) {
            error = u"the client did not connect at start-up"_s;
            return false;
        }
        shownWindows(display, process.processId(), false, &clientSize);
        if (!measure(clientLauncher, process, client, shown))
            return false;
        return closeToTray(display, clientLauncher, process, client, &error)
               && measure(clientLauncher, process, client, hidden);
    };
    const auto measureClient = [&] {
        QProcess process;
        const bool ok = connectedClient(process);
        Launcher::stop(process);
        return ok;
    };

    int round = 0;
    for (auto _ : state) {
        // Alternate which goes first, so that neither always follows the other.
        const bool clientFirst = round++ % 2 == 0;
        const bool ok = clientFirst ? measureClient() && measurePulse() : measurePulse() && measureClient();
        if (!ok)
            return fail(error);
    }
    tally.count(state);
    state.counters["connected_cpu_ratio"] = tally.cpu(bare) > 0 ? tally.cpu(shown) / tally.cpu(bare) : 0;
}
BENCHMARK(BM_ConnectedBesidePulseWindow)->Iterations(3)->Unit(benchmark::kSecond);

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
