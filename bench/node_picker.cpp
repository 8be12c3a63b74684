// The node picker with 5,000 nodes (in 50 groups of the core), beside a bare
// ListView of one Text per row on a plain model, driven the same way in the
// same binary on a virtual X server of its own: opening to the first frame,
// scrolling to the end, and 10,000 stored delays reaching the rows. The
// picker should stay within 1.5 times the bare list.
//
// Side by side (`pickerBesideBareList`...): the picker and the bare list
// mounted into windows of the same size that stay shown, in alternating
// rounds; the counters give both medians and their ratio. Run with
//   bench/bench_node_picker --benchmark_filter=Beside
#include "actions/app_container.h"
#include "list_view_scene.h"
#include "pages/common/shell_theme_provided.h"
#include "pages/tovra/home/node_picker_model.h"
#include "pages/tovra/brand/shell_locale.h"
#include "providers/app_state_cells.h"
#include "support/test_locale_cell.h"
#include "views/qml_singleton.h"

#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QStandardItemModel>
#include <QTest>

#include <benchmark/benchmark.h>

#include <memory>

using namespace tovra;
using namespace tovra::bench;
using namespace tovra::pages::home;
using namespace Qt::StringLiterals;

namespace {

constexpr int nodeCount = 5000;
constexpr int groupCount = 50;
const QString testUrl = u"https://t.example/204"_s;

QString nodeName(int i) { return u"🇭🇰 香港 %1 高速"_s.arg(i, 4, 10, QChar(u'0')); }

struct Run {
    std::unique_ptr<StateContainer> cells = createStateContainer(AppState{}, Config{}, {});
    pages::brand::ShellLocale locale{*cells, test::testLocaleCell()};
    QQmlEngine engine;
    QStandardItemModel plain;

    Run()
    {
        engine.addImportPath(u"qrc:/"_s);
        provideSingleton(engine, locale);
        test::provideShellTheme(engine);
        QList<Group> groups;
        for (int g = 0; g < groupCount; ++g) {
            Group group;
            group.name = u"G%1"_s.arg(g);
            for (int i = g * (nodeCount / groupCount); i < (g + 1) * (nodeCount / groupCount); ++i)
                group.all.append(Proxy{nodeName(i), u"Shadowsocks"_s, std::nullopt});
            groups.append(group);
        }
        cells->set(groupsProvider(), groups);
        for (int i = 0; i < nodeCount; ++i) {
            auto* row = new QStandardItem(nodeName(i));
            row->setData(u"--"_s, Qt::UserRole + 1);
            plain.appendRow(row);
        }
    }
    // Made once: the home page hands every picker it opens the list it
    // holds, shared rather than copied.
    NodePickerInputs inputs = [] {
        NodePickerInputs in;
        in.group.name = u"GLOBAL"_s;
        in.group.testUrl = testUrl;
        for (int i = 0; i < nodeCount; ++i)
            in.proxies.append(Proxy{nodeName(i), u"Shadowsocks"_s, std::nullopt});
        in.selectedName = nodeName(3);
        return in;
    }();
};

Run& run()
{
    static Run r;
    return r;
}

// One window with the view, shown and drawn. The picker is the home page's
// own type: its module, not the shell's with every page.
const QByteArray pickerQml = "import QtQuick\nimport Tovra.Pages.Home\nNodePickerPage { }";
const QByteArray bareQml = R"(import QtQuick
ListView {
    objectName: "nodeList"
    delegate: Row {
        required property string display
        required property string delay
        width: ListView.view.width
        height: 54
        Text { text: display; width: 500 }
        Text { text: delay }
    }
})";

Side pickerSide(bool withNodes)
{
    return {pickerQml, [withNodes](QQuickItem* view) {
                NodePickerInputs inputs = run().inputs;
                if (!withNodes)
                    inputs.proxies.clear();
                view->property("picker").value<NodePickerModel*>()->setInputs(std::move(inputs), run().cells.get(), {});
            }};
}

Side bareSide()
{
    return {bareQml, [](QQuickItem* view) {
                run().plain.setItemRoleNames({{Qt::DisplayRole, "display"}, {Qt::UserRole + 1, "delay"}});
                view->setProperty("model", QVariant::fromValue(static_cast<QAbstractItemModel*>(&run().plain)));
            }};
}

// One window with the view, shown and drawn.
std::unique_ptr<ListViewScene> picker() { return sceneOf(run().engine, pickerSide(true), u"nodeList"_s); }
// The picker's own frame (header and card) without a node.
std::unique_ptr<ListViewScene> emptyPicker() { return sceneOf(run().engine, pickerSide(false), u"nodeList"_s); }
std::unique_ptr<ListViewScene> bare() { return sceneOf(run().engine, bareSide(), u"nodeList"_s); }

// 10,000 delays stored (each node twice: being tested, then measured).
void delaysReachPicker(benchmark::State& state)
{
    auto scene = picker();
    scene->draw();
    DelayDataSource& delays = run().cells->notifier(delayDataSourceProvider());
    qint64 round = 0;
    for (auto _ : state) {
        ++round;
        for (int i = 0; i < nodeCount; ++i)
            delays.setDelay(Delay{nodeName(i), testUrl, 0});
        for (int i = 0; i < nodeCount; ++i)
            delays.setDelay(Delay{nodeName(i), testUrl, 40 + (i + round) % 400});
        scene->draw();
    }
}

// The same delays stored the same way, each then written into its row of
// the plain model: what the store costs is in both.
void delaysReachBare(benchmark::State& state)
{
    auto scene = bare();
    scene->draw();
    DelayDataSource& delays = run().cells->notifier(delayDataSourceProvider());
    qint64 round = 0;
    for (auto _ : state) {
        ++round;
        for (int i = 0; i < nodeCount; ++i) {
            delays.setDelay(Delay{nodeName(i), testUrl, 0});
            run().plain.item(i)->setData(u"检测中"_s, Qt::UserRole + 1);
        }
        for (int i = 0; i < nodeCount; ++i) {
            const qint64 value = 40 + (i + round) % 400;
            delays.setDelay(Delay{nodeName(i), testUrl, value});
            run().plain.item(i)->setData(QString::number(value) + u" ms"_s, Qt::UserRole + 1);
        }
        scene->draw();
    }
}

void openPickerBesideBareList(benchmark::State& state)
{
    openBesideFloor(state, run().engine, pickerSide(true), bareSide());
}
void openPickerWithoutNodesBesideBareList(benchmark::State& state)
{
    openBesideFloor(state, run().engine, pickerSide(false), bareSide());
}
void scrollPickerBesideBareList(benchmark::State& state)
{
    scrollBesideFloor(state, run().engine, pickerSide(true), bareSide(), u"nodeList"_s);
}

BENCHMARK(openPickerBesideBareList)->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(openPickerWithoutNodesBesideBareList)->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(scrollPickerBesideBareList)->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(openToFirstFrame, picker, &picker)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(openToFirstFrame, bareList, &bare)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(openToFirstFrame, pickerWithoutNodes, &emptyPicker)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(scrollToEnd, picker, &picker)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(scrollToEnd, bareList, &bare)->Unit(benchmark::kMillisecond);
BENCHMARK(delaysReachPicker)->Unit(benchmark::kMillisecond);
BENCHMARK(delaysReachBare)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    runOnVirtualDisplay(argc, argv);
    QGuiApplication app(argc, argv);
    // The controls as the client draws them.
    QQuickStyle::setStyle(u"Material"_s);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
