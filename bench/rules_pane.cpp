// The custom rules pane with 50,000 stored rules, beside a bare ListView of
// one Text per row on a plain model of the same lines, driven the same way in
// the same binary on a virtual X server of its own: opening to the first
// frame and scrolling to the end. The rules are loaded into the rules cell
// once, as the settings page holds them; the pane should stay within twice
// the bare list. Side by side (`openPaneBesideBareList`,
// `scrollPaneBesideBareList`): the pane and a bare ListView whose rows hold
// the four texts the pane's rows show, both mounted into windows of the same
// size that stay shown, in alternating rounds; the counters give both
// medians and their ratio (bench/bench_rules_pane --benchmark_filter=Beside).
// Last, an import of 100,000 lines through the pane, with the longest time
// the UI thread did not turn (the goal: under 100 ms).
//
// Then a paste through the client's real window (a demo build: the
// signed-in frame, its still pictures and stage, on a virtual X server, in a
// child process; see demo_window_child.h): settings, custom rules, advanced,
// 100,000 lines (4.2 MB) put on the clipboard and pasted with ctrl+V into
// the import field, then imported. While it runs the window is asked for a
// frame after every frame, as an animation would; reported are the time
// from the keys to the first frame that shows the paste, the longest gap
// between two frames (and the longest time the UI thread did not turn) for
// the paste and for the import, the resident memory before the paste, its
// peak during it, after it, during the import, and once the import has
// emptied the field and the user has gone home, and the share of a core the
// client takes at rest with the whole list in its field, beside the same
// with the empty field focused before the paste (its floor). Last, another
// list pasted and 导入规则 clicked five times 0.3 s apart: the rules that
// adds (100,000 when it is stored once).
#include "pages/common/shell_theme_provided.h"
#include "pages/settings/page/settings_fake_platform.h"

#include "actions/app_container.h"
#include "list_view_scene.h"
#include "database/database.h"
#include "database/rules_dao.h"
#include "pages/tovra/brand/shell_locale.h"
#include "pages/tovra/settings/page/settings_page_model.h"
#include "pages/tovra/settings/rules/custom_rules_model.h"
#include "pages/tovra/settings/rules/rule_text.h"
#include "providers/app_state_cells.h"
#include "providers/database_cells.h"
#include "support/test_locale_cell.h"
#include "support/ui_stall_probe.h"
#include "views/qml_singleton.h"

#include <QDeadlineTimer>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QStandardItemModel>
#include <QStringListModel>
#include <QTemporaryDir>
#include <QTest>

#include <benchmark/benchmark.h>

#include <memory>

#ifdef TOVRA_DEMO_GATEWAY_PORT
#include "client_run.h"
#include "demo_data.h"
#include "demo_window_child.h"
#include "support/resident_memory.h"
#include "user_paths/demo_user.h"

#include <QApplication>
#include <QClipboard>

#include <cstring>

#include <sys/resource.h>
#include <unistd.h>
#endif

using namespace tovra;
using namespace tovra::bench;
using namespace tovra::pages::settings;
using namespace Qt::StringLiterals;

namespace {

constexpr int ruleCount = 50'000;

QString ruleLine(int i)
{
    return (i % 3 ? u"DOMAIN-SUFFIX,host-%1.example.com,GLOBAL"_s : u"IP-CIDR,10.%1.0.0/16,DIRECT,no-resolve"_s).arg(i);
}

struct Run {
    QTemporaryDir dir;
    std::unique_ptr<Database> db = std::make_unique<Database>(dir.filePath(u"database.sqlite"_s));
    std::shared_ptr<test::FakeSettingsPlatform> platform = std::make_shared<test::FakeSettingsPlatform>(
        QList<CellOverride>{CellOverride::value(databaseProvider(), db.get())});
    std::unique_ptr<StateContainer> cells = createStateContainer(AppState{}, Config{}, {});
    pages::brand::ShellLocale locale{*cells, test::testLocaleCell()};
    QQmlEngine engine;
    SettingsPageModel settings;
    QObject holder;
    QStringListModel plain;
    // The same rows with the four texts the pane shows of each: the type,
    // what it matches, the line and the policy.
    QStandardItemModel shownRows;
    bool loaded = false;

    Run()
    {
        engine.addImportPath(u"qrc:/"_s);
        provideSingleton(engine, locale);
        test::provideShellTheme(engine);
        QList<Rule> rules;
        QStringList lines;
        for (int i = 0; i < ruleCount; ++i) {
            rules.append(parseRuleText(ruleLine(i)));
            lines.append(ruleLine(i));
        }
        QCoro::waitFor(db->rulesDao().putGlobalRules(rules));
        // The core's order is the reverse of the stored list's; the bare list
        // shows the same lines in the order the pane does.
        std::reverse(lines.begin(), lines.end());
        plain.setStringList(lines);
        for (const QString& line : std::as_const(lines)) {
            const Rule rule = parseRuleText(line);
            auto* row = new QStandardItem(line);
            row->setData(ruleActionConfigText(rule.ruleAction), Qt::UserRole + 1);
            row->setData(rule.content.value_or(QString()), Qt::UserRole + 2);
            row->setData(rule.ruleTarget.value_or(QString()), Qt::UserRole + 3);
            shownRows.appendRow(row);
        }
        shownRows.setItemRoleNames({{Qt::DisplayRole, "line"},
                                    {Qt::UserRole + 1, "type"},
                                    {Qt::UserRole + 2, "match"},
                                    {Qt::UserRole + 3, "target"}});
        settings.setPlatform(platform);
        platform->cells().listen(
            globalRulesProvider(), &holder,
            [this](const AsyncValue<QList<Rule>>& value) { loaded = value.value && value.value->size() == ruleCount; },
            true);
        if (!QTest::qWaitFor([this] { return loaded; }, 60000))
            throw std::runtime_error("the rules did not load");
    }
};

// Made on first use and ended by main while the application object still
// exists: the engine owns objects of the windows' own (the tool tip the
// buttons share, made when one is hovered) whose destruction needs it, so a
// run left to the end of the process would be torn down after it.
std::unique_ptr<Run> current;

Run& run()
{
    if (!current)
        current = std::make_unique<Run>();
    return *current;
}

// One window with the view, shown and drawn.
const QByteArray paneQml = "import QtQuick\nimport Tovra.Pages.Settings\nCustomRulesPage { }";
const QByteArray bareQml = R"(import QtQuick
ListView {
    objectName: "ruleList"
    delegate: Text {
        required property string display
        width: ListView.view.width
        height: 48
        text: display
    }
})";

// The pane, done once it shows the stored rules: it starts following them
// right after it is made.
Side paneSide()
{
    return {paneQml, [](QQuickItem* view) { view->setProperty("platformOwner", QVariant::fromValue(&run().settings)); },
            [](MountWindow& window) { return window.find(u"ruleList"_s)->property("count").toInt() == ruleCount; }};
}

Side bareSide(QAbstractItemModel* rows, const QByteArray& qml = bareQml)
{
    return {qml, [rows](QQuickItem* view) { view->setProperty("model", QVariant::fromValue(rows)); }};
}

// Beside the pane: a bare list of its rows, each with the texts the pane
// shows of it at the pane's sizes and places.
const QByteArray shownRowsQml = R"(import QtQuick
ListView {
    objectName: "ruleList"
    delegate: Item {
        required property string type
        required property string match
        required property string line
        required property string target
        width: ListView.view.width
        height: 48
        Text { y: 16; width: 76; text: type; font.pixelSize: 11; font.bold: true }
        Column {
            x: 86
            width: parent.width - 250
            y: 6
            Text { width: parent.width; text: match; elide: Text.ElideRight; font.pixelSize: 14 }
            Text { width: parent.width; text: line; elide: Text.ElideRight; font.pixelSize: 11 }
        }
        Text { x: parent.width - 154; y: 16; text: target; font.pixelSize: 12 }
    }
})";

std::unique_ptr<ListViewScene> pane()
{
    auto scene = sceneOf(run().engine, paneSide(), u"ruleList"_s);
    // Events are handled until the rules show without the pauses a test's
    // wait takes between its looks.
    const QDeadlineTimer limit(20000);
    while (scene->list()->property("count").toInt() != ruleCount) {
        if (limit.hasExpired())
            throw std::runtime_error("the pane did not show the rules");
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return scene;
}

std::unique_ptr<ListViewScene> bare() { return sceneOf(run().engine, bareSide(&run().plain), u"ruleList"_s); }

void openPaneBesideBareList(benchmark::State& state)
{
    openBesideFloor(state, run().engine, paneSide(), bareSide(&run().shownRows, shownRowsQml));
}
void scrollPaneBesideBareList(benchmark::State& state)
{
    scrollBesideFloor(state, run().engine, paneSide(), bareSide(&run().shownRows, shownRowsQml), u"ruleList"_s);
}

// The pane in the importer's mode takes 100,000 lines in its field, then
// imports them on top of the stored rules; the time is the import's to the
// list showing the stored rows, and the counter the longest UI-thread gap
// (the field being emptied and the list drawn again included).
void importHundredThousand(benchmark::State& state)
{
    constexpr int lines = 100'000;
    QString text;
    text.reserve(lines * 40);
    for (int i = 0; i < lines; ++i)
        text += u"DOMAIN-SUFFIX,import-%1.example.com,DIRECT\n"_s.arg(i);
    qint64 longest = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto scene = pane();
        auto* rules = scene->root->property("model").value<CustomRulesModel*>();
        const int before = rules->count();
        rules->setAdvanced(true);
        rules->importField()->setText(text);
        scene->draw();
        state.ResumeTiming();
        test::UiStallProbe probe;
        rules->importRules();
        const QDeadlineTimer limit(120000);
        while (rules->count() != before + lines || rules->writing()) {
            if (limit.hasExpired())
                throw std::runtime_error("the import did not end");
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        }
        // The reload after the write and the frames after it.
        QTest::qWait(500);
        state.PauseTiming();
        longest = std::max(longest, probe.longestMs());
        // The next run starts from the stored rules alone.
        scene.reset();
        run()
            .db
            ->transaction<void>([](SqlConnection& c) {
                c.execute(u"DELETE FROM rules WHERE content LIKE 'import-%'"_s);
                c.noteUpdate({u"rules"_s, UpdateKind::Delete});
            })
            .waitForFinished();
        if (!QTest::qWaitFor([] { return run().loaded; }, 60000))
            throw std::runtime_error("the imported rules were not taken out");
        state.ResumeTiming();
    }
    state.counters["longestUiGapMs"] = double(longest);
    std::printf("longest UI-thread gap during a 100,000-line import: %lld ms\n", longest);
}

#ifdef TOVRA_DEMO_GATEWAY_PORT

constexpr int pastedLines = 100'000;

QString pastedList()
{
    QString text;
    text.reserve(pastedLines * 42);
    for (int i = 0; i < pastedLines; ++i)
        text += u"DOMAIN-SUFFIX,d0-%1.example.com,DIRECT\n"_s.arg(i);
    return text;
}

// The window asked for a frame after each frame, as a running animation
// asks, and the longest time between two.
class FrameGaps : public QObject {
public:
    explicit FrameGaps(QQuickWindow* window) : window_(window)
    {
        clock_.start();
        connect(window, &QQuickWindow::frameSwapped, this, [this] {
            const qint64 now = clock_.elapsed();
            if (last_ >= 0)
                longest_ = std::max(longest_, now - last_);
            last_ = now;
            window_->update();
        });
        window->update();
    }
    qint64 longestMs() const { return longest_; }
    // Whether a frame was drawn since it began to look: the gaps after it
    // are counted.
    bool drawing() const { return last_ >= 0; }

private:
    QQuickWindow* window_;
    QElapsedTimer clock_;
    qint64 last_ = -1;
    qint64 longest_ = 0;
};

// The resident memory's peak, looked at every 50 ms.
class PeakMemory : public QObject {
public:
    PeakMemory()
    {
        connect(&timer_, &QTimer::timeout, this, [this] { peak_ = std::max(peak_, test::residentMiB()); });
        timer_.start(50);
        peak_ = test::residentMiB();
    }
    double peakMiB() const { return std::max(peak_, test::residentMiB()); }

private:
    QTimer timer_;
    double peak_ = 0;
};

double processCpuMs()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return (double(usage.ru_utime.tv_sec) + double(usage.ru_stime.tv_sec)) * 1e3
           + (double(usage.ru_utime.tv_usec) + double(usage.ru_stime.tv_usec)) / 1e3;
}

// The child: the paste and the import through the window on the display it
// was given. Exit code 0 when every step was reached.
int pasteRun(int argc, char** argv)
{
    using namespace std::chrono_literals;
    using test::residentMiB;
    using test::waitUntil;
    if (::geteuid() == 0)
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    ClientRun::prepareApplication();
    QApplication app(argc, argv);
    test::DemoUser user;
    const auto fail = [&](const char* what) {
        std::fprintf(stderr, "%s: %s\n", what, qPrintable(user.lastFailure()));
        return 1;
    };
    if (const QString why = user.start(); !why.isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(why));
        return 1;
    }
    if (!user.signIn())
        return fail("the sign-in");
    if (!user.click(u"sidebarPage3"_s) || !user.waitShown(u"settingsPage"_s))
        return fail("the settings page");
    if (!user.click(u"customRules"_s) || !user.waitShown(u"ruleList"_s))
        return fail("the rules pane");
    if (!user.click(u"advancedMode"_s) || !user.waitShown(u"importField"_s))
        return fail("the importer");
    const auto field = [&] { return user.shown(u"importField"_s); };
    const auto fieldLength = [&] {
        QQuickItem* area = field();
        return area ? area->property("length").toInt() : -1;
    };
    // The list shown held: its count beside its first lines.
    const auto shownHeld = [&](int lines) {
        QQuickItem* count = user.shown(u"importHeldCount"_s);
        return count && count->property("text").toString().contains(QString::number(lines));
    };
    QQuickWindow* window = user.window();
    const auto restingCpuPercent = [] {
        const double cpuBefore = processCpuMs();
        QElapsedTimer rest;
        rest.start();
        waitUntil([] { return false; }, 5s);
        return 100.0 * (processCpuMs() - cpuBefore) / double(rest.elapsed());
    };
    if (!user.click(field()))
        return fail("the import field");
    const QString list = pastedList();
    QGuiApplication::clipboard()->setText(list);
    waitUntil([] { return false; }, 2s);
    sayFigure("rss_before_paste_mib", residentMiB());
    // At rest with the empty field focused (its cursor blinking).
    sayFigure("idle_cpu_percent_empty_field", restingCpuPercent());

    {
        PeakMemory peak;
        FrameGaps gaps(window);
        test::UiStallProbe stalls;
        int swaps = 0;
        QObject counter;
        QObject::connect(window, &QQuickWindow::frameSwapped, &counter, [&] { ++swaps; });
        waitUntil([&] { return gaps.drawing(); }, 10s);
        QElapsedTimer clock;
        clock.start();
        QTest::keyClick(window, Qt::Key_V, Qt::ControlModifier);
        if (!waitUntil([&] { return shownHeld(pastedLines); }, 10min)) {
            std::fprintf(stderr, "the paste was not shown\n");
            return 1;
        }
        const int seen = swaps;
        waitUntil([&] { return swaps > seen; }, 1min);
        sayFigure("paste_shows_ms", double(clock.elapsed()));
        // The frames after it.
        waitUntil([] { return false; }, 2s);
        sayFigure("paste_longest_frame_gap_ms", double(gaps.longestMs()));
        sayFigure("paste_longest_ui_stall_ms", double(stalls.longestMs()));
        sayFigure("rss_peak_during_paste_mib", peak.peakMiB());
    }
    waitUntil([] { return false; }, 2s);
    sayFigure("rss_after_paste_mib", residentMiB());
    // At rest with the list in the field.
    sayFigure("idle_cpu_percent_with_list", restingCpuPercent());

    {
        PeakMemory peak;
        FrameGaps gaps(window);
        test::UiStallProbe stalls;
        waitUntil([&] { return gaps.drawing(); }, 10s);
        if (!user.click(u"importRules"_s))
            return fail("the import button");
        if (!user.waitToast(u"已导入 %1 条规则"_s.arg(pastedLines), 10min))
            return fail("the import");
        if (!waitUntil([&] { return fieldLength() == 0; }, 60s)) {
            std::fprintf(stderr, "the field was not emptied\n");
            return 1;
        }
        waitUntil([] { return false; }, 2s);
        sayFigure("import_longest_frame_gap_ms", double(gaps.longestMs()));
        sayFigure("import_longest_ui_stall_ms", double(stalls.longestMs()));
        sayFigure("rss_peak_during_import_mib", peak.peakMiB());
    }
    waitUntil([] { return false; }, 3s);
    sayFigure("rss_field_emptied_mib", residentMiB());

    // Another list, and five quick clicks on 导入规则.
    // The pane's (the list's parent is the pane).
    QQuickItem* ruleList = user.shown(u"ruleList"_s);
    auto* rules = ruleList && ruleList->parentItem()
                      ? ruleList->parentItem()->property("model").value<CustomRulesModel*>()
                      : nullptr;
    if (!rules)
        return fail("the rules pane's backend");
    const int storedBefore = rules->count();
    QGuiApplication::clipboard()->setText(QString(list).replace(u"d0-"_s, u"d1-"_s));
    // The import scrolled the list to the new rules at its end: back up to
    // the field.
    QMetaObject::invokeMethod(ruleList, "positionViewAtBeginning");
    waitUntil([] { return false; }, 2s);
    if (!user.click(field()))
        return fail("the emptied import field");
    QTest::keyClick(window, Qt::Key_V, Qt::ControlModifier);
    if (!waitUntil([&] { return shownHeld(pastedLines); }, 10min))
        return fail("the second paste");
    for (int i = 0; i < 5; ++i) {
        // Where the user left it: a stored import scrolls the list to its
        // end.
        QMetaObject::invokeMethod(ruleList, "positionViewAtBeginning");
        if (!user.click(u"importRules"_s)) {
            std::fprintf(stderr, "click %d\n", i + 1);
            return fail("a quick click");
        }
        waitUntil([] { return false; }, 300ms);
    }
    // Settled: nothing written for three seconds.
    QElapsedTimer still;
    still.start();
    waitUntil(
        [&] {
            if (rules->writing())
                still.restart();
            return still.elapsed() >= 3000;
        },
        20min);
    sayFigure("rules_stored_by_five_clicks", double(rules->count() - storedBefore));

    if (!user.click(u"sidebarPage0"_s) || !user.waitShown(u"homePage"_s))
        return fail("the home page");
    waitUntil([] { return false; }, 5s);
    sayFigure("rss_home_mib", residentMiB());
    return 0;
}

void pasteThroughTheWindow(benchmark::State& state)
{
    const bench::DemoChildProfile profile{{}, fake::demoCoreAnswers()};
    auto all = bench::runDemoChildren(state, [&](QString* error) {
        return bench::runDemoChild(profile, {u"--paste-run"_s}, std::chrono::minutes(30), error);
    });
    if (all.empty())
        return;
    const double before = bench::medianOf(all["rss_before_paste_mib"]);
    if (before > 0) {
        state.counters["rss_peak_during_paste_ratio"] = bench::medianOf(all["rss_peak_during_paste_mib"]) / before;
        state.counters["rss_home_ratio"] = bench::medianOf(all["rss_home_mib"]) / before;
    }
}
BENCHMARK(pasteThroughTheWindow)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

#endif

BENCHMARK(openPaneBesideBareList)->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(scrollPaneBesideBareList)->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(openToFirstFrame, pane, &pane)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(openToFirstFrame, bareList, &bare)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(scrollToEnd, pane, &pane)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(scrollToEnd, bareList, &bare)->Unit(benchmark::kMillisecond);
BENCHMARK(importHundredThousand)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

} // namespace

int main(int argc, char** argv)
{
#ifdef TOVRA_DEMO_GATEWAY_PORT
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--paste-run") == 0)
            return pasteRun(argc, argv);
#endif
    runOnVirtualDisplay(argc, argv);
    QGuiApplication app(argc, argv);
    // The controls as the client draws them.
    QQuickStyle::setStyle(u"Material"_s);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    current.reset();
    return 0;
}
