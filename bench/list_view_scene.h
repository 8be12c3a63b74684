#pragma once
// A view made from QML in a window of its own, made for each measure, and
// the two measures the list benchmarks take of it beside a bare ListView: the
// time to a first frame, and the time to scroll to the end and draw there.
// The view holds (or is) a list with a given object name.
//
// Side by side (`openBesideFloor`, `scrollBesideFloor`): the view and its
// floor each mounted into a window of its own, shown once on the virtual X
// server the benchmark runs itself on (`runOnVirtualDisplay`) and kept, as
// the client's window is kept while a page opens in it. Rounds alternate
// one open (or scroll) of each, timed from the start of the work to the
// frame that shows it swapped; the counters are both medians and their
// ratio.
#include "bench_stats.h"
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

#include <unistd.h>

namespace tovra::bench {

struct ListViewScene {
    QQuickWindow window;
    std::unique_ptr<QQmlComponent> component;
    std::unique_ptr<QQuickItem> root;
    QString listName;

    // Made but not completed, so a caller can set properties first.
    ListViewScene(QQmlEngine& engine, const QByteArray& qml, QString list) : listName(std::move(list))
    {
        component = std::make_unique<QQmlComponent>(&engine);
        component->setData(qml, QUrl(QStringLiteral("qrc:/bench_scene.qml")));
        root.reset(qobject_cast<QQuickItem*>(component->beginCreate(engine.rootContext())));
        if (!root)
            throw std::runtime_error(component->errorString().toStdString());
    }
    void show()
    {
        component->completeCreate();
        window.resize(720, 900);
        root->setParentItem(window.contentItem());
        root->setSize(QSizeF(720, 900));
        window.show();
        (void)QTest::qWaitForWindowExposed(&window);
    }
    void draw()
    {
        QCoreApplication::processEvents();
        benchmark::DoNotOptimize(window.grabWindow());
    }
    QQuickItem* list() const
    {
        return root->objectName() == listName ? root.get() : root->findChild<QQuickItem*>(listName);
    }
    void toEnd()
    {
        QMetaObject::invokeMethod(list(), "positionViewAtEnd");
        draw();
    }
};

class MountWindow;

// One side of a side-by-side measure: what is mounted, what is set on it
// before it completes, and what it waits for before its frame counts (the
// rows it shows, say).
struct Side {
    QByteArray qml;
    std::function<void(QQuickItem*)> set;
    std::function<bool(MountWindow&)> ready = {};
};

// The side's view in a window of its own, shown.
inline std::unique_ptr<ListViewScene> sceneOf(QQmlEngine& engine, const Side& side, const QString& list)
{
    auto scene = std::make_unique<ListViewScene>(engine, side.qml, list);
    if (side.set)
        side.set(scene->root.get());
    scene->show();
    return scene;
}

using MakeScene = std::unique_ptr<ListViewScene> (*)();

inline void openToFirstFrame(benchmark::State& state, MakeScene make)
{
    // The first one compiles the view's QML; that is not what is measured.
    make()->draw();
    QCoreApplication::processEvents();
    for (auto _ : state) {
        auto scene = make();
        scene->draw();
        state.PauseTiming();
        scene.reset();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
}

inline void scrollToEnd(benchmark::State& state, MakeScene make)
{
    for (auto _ : state) {
        state.PauseTiming();
        auto scene = make();
        scene->draw();
        state.ResumeTiming();
        scene->toEnd();
        state.PauseTiming();
        scene.reset();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
}

// Runs this program again under its own virtual X server with Qt's X11
// platform, so the views draw in a real window as the client's do; returns
// only in that run.
inline void runOnVirtualDisplay(int argc, char** argv)
{
    if (std::getenv("TOVRA_LIST_BENCH_ON_DISPLAY"))
        return;
    setenv("TOVRA_LIST_BENCH_ON_DISPLAY", "1", 1);
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    std::vector<char*> args{const_cast<char*>("xvfb-run"), const_cast<char*>("-a"), const_cast<char*>("-s"),
                            const_cast<char*>("-screen 0 1280x1024x24")};
    args.insert(args.end(), argv, argv + argc);
    args.push_back(nullptr);
    execvp("xvfb-run", args.data());
    throw std::runtime_error("xvfb-run does not start");
}

// A window shown once and kept, into which views are mounted and from which
// they are taken down.
class MountWindow {
public:
    MountWindow(QQmlEngine& engine, const QByteArray& qml) : component_(&engine)
    {
        component_.setData(qml, QUrl(QStringLiteral("qrc:/bench_scene.qml")));
        if (component_.isError())
            throw std::runtime_error(component_.errorString().toStdString());
        // A frame counts once the scene graph has taken the items as they
        // are after the work: synchronised after it was asked for, then
        // swapped.
        QObject::connect(
            &window_, &QQuickWindow::beforeSynchronizing, &window_, [this] { synced_ = asked_.load(); },
            Qt::DirectConnection);
        QObject::connect(
            &window_, &QQuickWindow::frameSwapped, &window_, [this] { swapped_ = synced_.load(); },
            Qt::DirectConnection);
        // Wakes the waiting UI thread.
        QObject::connect(
            &window_, &QQuickWindow::frameSwapped, &waker_, [] {}, Qt::QueuedConnection);
        window_.resize(720, 900);
        window_.show();
        (void)QTest::qWaitForWindowExposed(&window_);
        nextFrame();
    }
    ~MountWindow() { unmount(); }

    // Made into the window; `set` is called before the view completes.
    QQuickItem* mount(const std::function<void(QQuickItem*)>& set = {})
    {
        unmount();
        view_.reset(qobject_cast<QQuickItem*>(component_.beginCreate(component_.engine()->rootContext())));
        if (!view_)
            throw std::runtime_error(component_.errorString().toStdString());
        if (set)
            set(view_.get());
        component_.completeCreate();
        view_->setParentItem(window_.contentItem());
        view_->setSize(QSizeF(720, 900));
        return view_.get();
    }
    void unmount()
    {
        if (!view_)
            return;
        view_.reset();
        nextFrame();
    }
    QQuickItem* view() const { return view_.get(); }
    QQuickItem* find(const QString& name) const
    {
        return view_->objectName() == name ? view_.get() : view_->findChild<QQuickItem*>(name);
    }
    // Returns once a frame with the items as they are now is on the screen.
    void nextFrame()
    {
        const int frame = ++asked_;
        window_.update();
        waitFor([&] { return swapped_.load() >= frame; }, "the window draws no frame");
    }
    // Handles events, sleeping between them, until `done`.
    static void waitFor(const std::function<bool()>& done, const char* failure)
    {
        QTimer tick;
        tick.start(50);
        QElapsedTimer waited;
        waited.start();
        while (!done()) {
            if (waited.elapsed() > 20000)
                throw std::runtime_error(failure);
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
        }
    }

private:
    QQuickWindow window_;
    QObject waker_;
    QQmlComponent component_;
    std::unique_ptr<QQuickItem> view_;
    std::atomic<int> asked_{0};
    std::atomic<int> synced_{0};
    std::atomic<int> swapped_{0};
};

inline void waitReady(MountWindow& window, const Side& side)
{
    if (side.ready)
        MountWindow::waitFor([&] { return side.ready(window); }, "the view does not get ready");
}

inline void reportBeside(benchmark::State& state, const std::vector<double>& ours, const std::vector<double>& floor)
{
    const double client = medianOf(ours);
    const double bare = medianOf(floor);
    state.counters["client_ms"] = client;
    state.counters["floor_ms"] = bare;
    state.counters["ratio"] = bare > 0 ? client / bare : 0;
}

// From the start of the mount to the first frame that shows the view.
inline double timedOpen(MountWindow& window, const Side& side)
{
    window.unmount();
    QElapsedTimer timer;
    timer.start();
    window.mount(side.set);
    waitReady(window, side);
    window.nextFrame();
    return timer.nsecsElapsed() / 1e6;
}

// From the call to the list to the first frame that shows its end, the view
// mounted and drawn before.
inline double timedScroll(MountWindow& window, const Side& side, const QString& list)
{
    window.unmount();
    window.mount(side.set);
    waitReady(window, side);
    window.nextFrame();
    QElapsedTimer timer;
    timer.start();
    QMetaObject::invokeMethod(window.find(list), "positionViewAtEnd");
    window.nextFrame();
    return timer.nsecsElapsed() / 1e6;
}

// Each iteration one round: `perRound` opens of the view and of the floor,
// alternating.
inline void openBesideFloor(benchmark::State& state, QQmlEngine& engine, const Side& ours, const Side& floor,
                            int perRound = 5)
{
    MountWindow client(engine, ours.qml);
    MountWindow bare(engine, floor.qml);
    // The first of each compiles its QML; that is not what is measured.
    timedOpen(client, ours);
    timedOpen(bare, floor);
    std::vector<double> a;
    std::vector<double> b;
    for (auto _ : state)
        for (int i = 0; i < perRound; ++i) {
            a.push_back(timedOpen(client, ours));
            b.push_back(timedOpen(bare, floor));
        }
    reportBeside(state, a, b);
}

inline void scrollBesideFloor(benchmark::State& state, QQmlEngine& engine, const Side& ours, const Side& floor,
                              const QString& list, int perRound = 5)
{
    MountWindow client(engine, ours.qml);
    MountWindow bare(engine, floor.qml);
    timedScroll(client, ours, list);
    timedScroll(bare, floor, list);
    std::vector<double> a;
    std::vector<double> b;
    for (auto _ : state)
        for (int i = 0; i < perRound; ++i) {
            a.push_back(timedScroll(client, ours, list));
            b.push_back(timedScroll(bare, floor, list));
        }
    reportBeside(state, a, b);
}

} // namespace tovra::bench
