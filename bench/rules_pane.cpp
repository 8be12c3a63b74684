// The custom rules pane with 50,000 stored rules offscreen, beside a bare
// ListView of one Text per row on a plain model of the same lines, driven the
// same way in the same binary: opening to the first frame and scrolling to
// the end. The rules are loaded into the rules cell once, as the settings page
// holds them; the pane should stay within 1.5 times the bare list. Last, an
// import of 100,000 lines through the pane, with the longest time the UI
// thread did not turn (the goal: under 100 ms).
#include "pages/common/shell_theme_provided.h"
#include "pages/settings/settings_fake_platform.h"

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
#include <QStringListModel>
#include <QTemporaryDir>
#include <QTest>

#include <benchmark/benchmark.h>

#include <memory>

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

std::unique_ptr<ListViewScene> pane()
{
    auto scene = std::make_unique<ListViewScene>(run().engine, paneQml, u"ruleList"_s);
    scene->root->setProperty("platformOwner", QVariant::fromValue(&run().settings));
    scene->show();
    // The pane starts following the stored list right after it is made.
    // Events are handled until then without the pauses a test's wait takes
    // between its looks.
    const QDeadlineTimer limit(20000);
    while (scene->list()->property("count").toInt() != ruleCount) {
        if (limit.hasExpired())
            throw std::runtime_error("the pane did not show the rules");
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return scene;
}

std::unique_ptr<ListViewScene> bare()
{
    auto scene = std::make_unique<ListViewScene>(run().engine, bareQml, u"ruleList"_s);
    scene->root->setProperty("model", QVariant::fromValue(static_cast<QAbstractItemModel*>(&run().plain)));
    scene->show();
    return scene;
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

BENCHMARK_CAPTURE(openToFirstFrame, pane, &pane)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(openToFirstFrame, bareList, &bare)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(scrollToEnd, pane, &pane)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(scrollToEnd, bareList, &bare)->Unit(benchmark::kMillisecond);
BENCHMARK(importHundredThousand)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    // The controls as the client draws them.
    QQuickStyle::setStyle(u"Material"_s);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    current.reset();
    return 0;
}
