// A sign-in as a user makes it, through the client's real window on a
// virtual X server (Qt's X11 platform, as the user paths run it): the
// e-mail and password typed, the sign-in button clicked, then nothing but
// waiting. Once with the demo's profile, once with a large one (5,000
// proxies, 200 groups, 50,000 rules), each against the stand-in gateway
// and core.
//
// A precise 5 ms timer on the UI thread notes the longest time its event
// loop did not turn in each step, and how much of it the UI thread spent
// on its own CPU (the rest it waited: for the render thread, or for a core
// the loaded machine did not give it). The steps:
//   - sign_in_view:   from the sign-in view shown, through the typing, until
//                     the press (the window's first seconds);
//   - press_to_home:  the click until the home page is shown;
//   - home_to_groups: until every group of the profile is read;
//   - after_groups:   the 15 s after that, with no input;
// then what a user does next, each from the input until its outcome shows
// and the window has been still for a moment:
//   - open_picker:      a click on the node row until the picker is open;
//   - scroll_picker:    the wheel turned fast down the list of nodes;
//   - pick_node:        a click on another node until the picker has closed;
//   - change_mode:      a click on the global mode until it is in use;
//   - change_mode_back: a click on the rule mode until it is in use;
//   - connect:          a click on the connect button until connected.
// Each is printed beside a frame at 60 Hz (16.7 ms), with the count of
// stalls over 50 ms. The resident memory is taken signed out before the
// click, when the groups are read and drawn, and 15 s later, each with
// what of it the heap holds in use (heap_*: the rest is code, the window's
// buffers, and freed heap not yet given back).
//
// Each sign-in runs in a child process of this program (a run takes the
// process's lock and global state), started with "--sign-in-run" under
// xvfb-run in a home of its own; the stand-in gateway listens on the demo
// build's port. TOVRA_BENCH_CHILD_WRAPPER, when set, is a command put in
// front of the child (a profiler); TOVRA_BENCH_MARKS, when set, is a file
// the child writes each step's start to, in seconds of the monotonic clock
// (as `perf record -k CLOCK_MONOTONIC` stamps its samples).
// TOVRA_BENCH_EXIT_AT ("groups" or "settled") ends the child at that point
// (under heaptrack, what it holds then is what the profiler finds leaked;
// two runs' difference is what came between).
#include "demo_window_child.h"
#include "user_paths/demo_user.h"

#include "client_run.h"
#include "common/yaml.h"
#include "demo_data.h"
#include "providers/derived_cells.h"
#include "providers/state_container.h"
#include "support/large_profile.h"
#include "support/resident_memory.h"
#include "support/wait_until.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTimer>
#include <QWheelEvent>

#include <benchmark/benchmark.h>
#include <yaml-cpp/yaml.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include <malloc.h>
#include <unistd.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

constexpr double frameMs = 1000.0 / 60.0;
constexpr int settleAfterGroupsMs = 15000;

double threadCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

using tovra::test::residentMiB;

// Ends the child at this point when TOVRA_BENCH_EXIT_AT names it.
void exitAt(const char* point)
{
    if (qgetenv("TOVRA_BENCH_EXIT_AT") != point)
        return;
    // Without the static objects' destructors: what they hold is what the
    // run holds at this point, and a profiler that reports leaks at the end
    // must see it. A moment's pause lets such a profiler write out what it
    // has gathered.
    std::fflush(nullptr);
    std::this_thread::sleep_for(200ms);
    std::_Exit(0);
}

// What of it the heap holds in use (blocks handed out and not yet freed).
double heapInUseMiB()
{
    const struct mallinfo2 info = mallinfo2();
    return double(info.uordblks + info.hblkhd) / (1024.0 * 1024.0);
}

// The longest gap between two turns of a 5 ms precise timer, per step,
// with the UI thread's CPU time inside that gap.
class StallProbe : public QObject {
public:
    struct Step {
        double longestMs = 0;
        double cpuMs = 0;
        int over50 = 0;
    };

    StallProbe()
    {
        timer_.setTimerType(Qt::PreciseTimer);
        connect(&timer_, &QTimer::timeout, this, [this] { tick(); });
        clock_.start();
    }
    void begin(const std::string& step)
    {
        mark(step);
        if (!timer_.isActive()) {
            last_ = clock_.nsecsElapsed();
            lastCpu_ = threadCpuMs();
            timer_.start(tickMs);
        } else {
            // The time since the last turn belongs to the step that ends: a
            // step whose end came in one long stall (a page built at once)
            // would hand that stall to the next one.
            tick();
        }
        current_ = step;
        order_.push_back(step);
        steps_[step];
    }
    void end()
    {
        if (timer_.isActive())
            tick();
        timer_.stop();
        mark("end");
    }
    const std::vector<std::string>& order() const { return order_; }
    const Step& step(const std::string& name) const { return steps_.at(name); }

private:
    static void mark(const std::string& step)
    {
        static const QByteArray path = qgetenv("TOVRA_BENCH_MARKS");
        if (path.isEmpty())
            return;
        timespec t{};
        clock_gettime(CLOCK_MONOTONIC, &t);
        if (FILE* f = std::fopen(path.constData(), "a")) {
            std::fprintf(f, "%s %ld.%09ld\n", step.c_str(), long(t.tv_sec), long(t.tv_nsec));
            std::fclose(f);
        }
    }
    void tick()
    {
        const qint64 now = clock_.nsecsElapsed();
        const double cpu = threadCpuMs();
        const double gap = double(now - last_) / 1e6 - tickMs;
        Step& s = steps_[current_];
        if (gap > s.longestMs) {
            s.longestMs = gap;
            s.cpuMs = std::min(cpu - lastCpu_, gap + tickMs);
        }
        if (gap > 50)
            ++s.over50;
        last_ = now;
        lastCpu_ = cpu;
    }

    static constexpr int tickMs = 5;
    QTimer timer_;
    QElapsedTimer clock_;
    qint64 last_ = 0;
    double lastCpu_ = 0;
    std::string current_;
    std::vector<std::string> order_;
    std::map<std::string, Step> steps_;
};

using tovra::bench::sayFigure;

constexpr auto settleAfterStep = 500ms;

// The items under `root` whose name starts with `prefix`, shown and wholly
// inside `view`.
QList<QQuickItem*> shownInside(QQuickItem* root, QQuickItem* view, const QString& prefix)
{
    QList<QQuickItem*> out;
    const std::function<void(QQuickItem*)> walk = [&](QQuickItem* item) {
        if (!item->isVisible())
            return;
        if (item->objectName().startsWith(prefix)) {
            const QRectF at = item->mapRectToItem(view, QRectF(0, 0, item->width(), item->height()));
            if (at.top() >= 0 && at.bottom() <= view->height())
                out.append(item);
        }
        for (QQuickItem* child : item->childItems())
            walk(child);
    };
    walk(root);
    return out;
}

// The wheel turned `notches` times down at the item's centre, `apart` between
// two notches, as a quick hand turns it.
void turnWheel(QQuickWindow* window, QQuickItem* item, int notches, std::chrono::milliseconds apart)
{
    static QElapsedTimer clock;
    if (!clock.isValid())
        clock.start();
    const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    for (int i = 0; i < notches; ++i) {
        QWheelEvent wheel(centre, window->mapToGlobal(centre.toPoint()), {}, {0, -120}, Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        wheel.setTimestamp(ulong(clock.elapsed()));
        QCoreApplication::sendEvent(window, &wheel);
        tovra::test::waitUntil([] { return false; }, apart);
    }
}

// What a user does after the sign-in, each a step of the probe. False, with
// the reason on the error output, when one could not be done.
bool userActions(tovra::test::DemoUser& user, StallProbe& probe)
{
    using tovra::test::waitUntil;
    const auto fail = [&](const char* what) {
        std::fprintf(stderr, "%s: %s\n", what, qPrintable(user.lastFailure()));
        return false;
    };
    const auto settle = [] { waitUntil([] { return false; }, settleAfterStep); };
    // The service's notice after the sign-in must not cover the page.
    if (user.waitShown(u"noticeClose"_s, 5s) && !(user.click(u"noticeClose"_s) && user.waitGone(u"noticeBody"_s)))
        return fail("the notice");

    probe.begin("open_picker");
    if (!user.click(u"nodeRow"_s))
        return fail("the node row");
    QQuickItem* list = user.waitShown(u"nodeList"_s);
    if (!list)
        return fail("the picker");
    QQuickItem* route = user.shown(u"pickerRoute"_s);
    waitUntil([&] { return route && route->property("animation").toReal() >= 1; });
    settle();

    probe.begin("scroll_picker");
    turnWheel(user.window(), list, 30, 25ms);
    waitUntil([&] { return !list->property("moving").toBool(); });
    settle();

    probe.begin("pick_node");
    QQuickItem* other = nullptr;
    for (QQuickItem* row : shownInside(list, list, u"node-"_s))
        if (!row->property("selected").toBool())
            other = row;
    if (!other) {
        std::fprintf(stderr, "no other node in view\n");
        return false;
    }
    if (!user.click(other) || !user.waitGone(u"nodeList"_s))
        return fail("the choice");
    settle();

    const auto chooseMode = [&](const QString& name) {
        if (!user.click(name))
            return false;
        return waitUntil([&] {
            QQuickItem* option = user.shown(name);
            return option && option->property("selected").toBool() && option->isEnabled();
        });
    };
    probe.begin("change_mode");
    if (!chooseMode(u"modeGlobal"_s))
        return fail("the global mode");
    settle();
    probe.begin("change_mode_back");
    if (!chooseMode(u"modeRule"_s))
        return fail("the rule mode");
    settle();

    probe.begin("connect");
    if (!user.click(u"connectButton"_s))
        return fail("the connect button");
    if (!waitUntil([&] {
            QQuickItem* button = user.shown(u"connectButton"_s);
            return button && button->property("connected").toBool() && !button->property("busy").toBool();
        }))
        return fail("the connection");
    settle();
    return true;
}

// Whether `window` swaps `count` frames within `limit` (asking for them,
// so a still window draws too).
bool framesSwapped(QQuickWindow* window, int count, std::chrono::milliseconds limit)
{
    if (!window)
        return false;
    int swapped = 0;
    const QMetaObject::Connection counting = QObject::connect(window, &QQuickWindow::frameSwapped, window, [&] {
        if (++swapped < count)
            window->update();
    });
    window->update();
    const bool done = tovra::test::waitUntil([&] { return swapped >= count; }, limit);
    QObject::disconnect(counting);
    return done;
}

// The child: one sign-in on the display it was given. Exit code 0 when
// every step was reached.
int signInRun(int argc, char** argv, int groupsExpected)
{
    if (::geteuid() == 0)
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    tovra::ClientRun::prepareApplication();
    QApplication app(argc, argv);
    tovra::test::DemoUser user;
    if (const QString why = user.start(); !why.isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(why));
        return 1;
    }
    StallProbe probe;
    const bool shown = user.waitShown(u"loginCard"_s, 30s);
    if (shown)
        probe.begin("sign_in_view");
    if (!shown || !user.typeInto(u"email"_s, u"demo@tovra.test"_s) || !user.typeInto(u"password"_s, u"demo1234"_s)) {
        std::fprintf(stderr, "the sign-in view: %s\n", qPrintable(user.lastFailure()));
        return 1;
    }
    // Let the start-up's own work end before the measured part.
    tovra::test::waitUntil([] { return false; }, 2s);
    sayFigure("rss_signed_out_mib", residentMiB());
    sayFigure("heap_signed_out_mib", heapInUseMiB());
    const auto groupsRead = [&] {
        return user.run().cells()->read(tovra::currentGroupsStateProvider()).value.size() >= groupsExpected;
    };

    QElapsedTimer since;
    QQuickItem* login = user.waitShown(u"login"_s, 10s);
    if (!login) {
        std::fprintf(stderr, "no sign-in button\n");
        return 1;
    }
    probe.begin("press_to_home");
    // The click waits until the button is at rest, then presses it.
    if (!user.click(login)) {
        std::fprintf(stderr, "the click: %s\n", qPrintable(user.lastFailure()));
        return 1;
    }
    since.start();
    if (!user.waitShown(u"homePage"_s, 60s)) {
        std::fprintf(stderr, "no home page\n");
        return 1;
    }
    sayFigure("press_to_home_ms", double(since.elapsed()));
    probe.begin("home_to_groups");
    if (!tovra::test::waitUntil(groupsRead, 120s)) {
        std::fprintf(stderr, "the groups were not read\n");
        return 1;
    }
    sayFigure("press_to_groups_ms", double(since.elapsed()));
    // Read is not yet shown: the memory taken "when the groups are shown"
    // waits for the window to have drawn them (two frames swapped after the
    // read: the first may have been made before it).
    QQuickItem* home = user.shown(u"homePage"_s);
    if (!home || !framesSwapped(home->window(), 2, 5s)) {
        std::fprintf(stderr, "the groups were not drawn\n");
        return 1;
    }
    sayFigure("rss_groups_mib", residentMiB());
    sayFigure("heap_groups_mib", heapInUseMiB());
    exitAt("groups");
    probe.begin("after_groups");
    tovra::test::waitUntil([] { return false; }, std::chrono::milliseconds(settleAfterGroupsMs));
    probe.end();
    sayFigure("rss_settled_mib", residentMiB());
    sayFigure("heap_settled_mib", heapInUseMiB());
    exitAt("settled");
    if (!userActions(user, probe))
        return 1;
    probe.end();
    for (const std::string& name : probe.order()) {
        const StallProbe::Step& s = probe.step(name);
        sayFigure((name + "_stall_ms").c_str(), s.longestMs);
        sayFigure((name + "_stall_cpu_ms").c_str(), s.cpuMs);
        sayFigure((name + "_over50").c_str(), s.over50);
    }
    return 0;
}

struct Profile : tovra::bench::DemoChildProfile {
    int groups = 0;
};

int groupsOf(const YAML::Node& doc) { return int(doc["proxy-groups"].size()); }

const Profile& demoProfile()
{
    static const Profile p = [] {
        Profile out;
        out.coreAnswers = tovra::fake::demoCoreAnswers();
        out.groups = groupsOf(YAML::Load(tovra::fake::demoConfiguration().toStdString()));
        return out;
    }();
    return p;
}

const Profile& largeProfile()
{
    static const Profile p = [] {
        Profile out;
        const tovra::Json& doc = bench_profile::document();
        out.configuration = QByteArray::fromStdString(tovra::yaml().encode(doc));
        out.coreAnswers = tovra::fake::standInCoreAnswers(QByteArray::fromStdString(doc.dump()));
        out.groups = int(doc["proxy-groups"].size());
        return out;
    }();
    return p;
}

// One sign-in in a child; its figures, or an error text.
std::map<std::string, double> oneSignIn(const Profile& profile, QString* error)
{
    return tovra::bench::runDemoChild(profile, {u"--sign-in-run"_s, QString::number(profile.groups)}, 240s, error);
}

void BM_SignInThroughTheWindow(benchmark::State& state, const Profile& (*profile)())
{
    auto all = tovra::bench::runDemoChildren(state, [&](QString* error) { return oneSignIn(profile(), error); });
    if (all.empty())
        return;
    state.counters["frame_ms"] = frameMs;
    const double signedOut = tovra::bench::medianOf(all["rss_signed_out_mib"]);
    if (signedOut > 0) {
        state.counters["rss_groups_ratio"] = tovra::bench::medianOf(all["rss_groups_mib"]) / signedOut;
        state.counters["rss_settled_ratio"] = tovra::bench::medianOf(all["rss_settled_mib"]) / signedOut;
    }
    // The longest stall of any step of the sign-in, and of any action after
    // it, in frames.
    const auto longestOf = [&](std::initializer_list<const char*> steps) {
        double longest = 0;
        for (const char* step : steps)
            longest = std::max(longest, tovra::bench::medianOf(all[std::string(step) + "_stall_ms"]));
        return longest / frameMs;
    };
    state.counters["longest_stall_frames"] = longestOf({"press_to_home", "home_to_groups", "after_groups"});
    state.counters["longest_action_stall_frames"] =
        longestOf({"open_picker", "scroll_picker", "pick_node", "change_mode", "change_mode_back", "connect"});
}
BENCHMARK_CAPTURE(BM_SignInThroughTheWindow, demo_profile, &demoProfile)
    ->Iterations(3)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_SignInThroughTheWindow, large_profile, &largeProfile)
    ->Iterations(3)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--sign-in-run") == 0)
            return signInRun(argc, argv, std::atoi(argv[i + 1]));
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
