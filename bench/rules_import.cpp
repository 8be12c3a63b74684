// Importing 50,000 rule lines through the custom rules editor (normalised,
// parsed, put into the rules cell and written in one transaction, the list
// following) beside the same rows inserted in one transaction with prepared
// statements on a bare SQLite connection. Each run starts on an empty
// database.
#include "pages/settings/page/settings_fake_platform.h"

#include "database/database.h"
#include "database/rules_dao.h"
#include "pages/tovra/settings/page/settings_page_model.h"
#include "pages/tovra/settings/rules/custom_rules_model.h"
#include "pages/tovra/settings/rules/rule_text.h"
#include "providers/database_cells.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QTest>

#include "qt_benchmark_main.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

using namespace tovra::pages::settings;

using namespace tovra;
using namespace Qt::StringLiterals;

namespace {

// Stores the same generated rules in two ways and times both. ThroughTheEditor puts the text into
// the import field of a CustomRulesModel and runs the event loop until its import task ends;
// BareTransaction parses the lines first and then writes two rows per rule straight through
// SQLite. Making the database is kept out of the timing on both sides, while parsing counts only
// for the editor.
constexpr int kLines = 50'000;

QString importText()
{
    QString text;
    for (int i = 0; i < kLines; ++i)
        text += (i % 3 ? u"DOMAIN-SUFFIX,host-%1.example.com,PROXY\n"_s : u"IP-CIDR,10.%1.0.0/16,DIRECT,no-resolve\n"_s)
                    .arg(i);
    return text;
}

// The editor on a fresh database, its list shown.
struct Editor {
    // Members are destroyed in reverse order, so the order here matters: the models go first, then
    // the platform, then the database they work on, and the directory with its file last.
    QTemporaryDir dir;
    std::unique_ptr<Database> db = std::make_unique<Database>(dir.filePath(u"database.sqlite"_s));
    std::shared_ptr<test::FakeSettingsPlatform> platform = std::make_shared<test::FakeSettingsPlatform>(
        QList<CellOverride>{CellOverride::value(databaseProvider(), db.get())});
    pages::settings::SettingsPageModel settings;
    pages::settings::CustomRulesModel rules;

    Editor()
    {
        // The platform must be set before the rules model is given the settings and started, since
        // it carries the database. The wait runs the event loop until the first load has ended, so
        // that load is not timed with the import.
        settings.setPlatform(platform);
        rules.setSettings(&settings);
        rules.start();
        if (!QTest::qWaitFor([this] { return !rules.loading(); }, 20000))
            throw std::runtime_error("the rules did not load");
    }
};

void ThroughTheEditor(benchmark::State& state)
{
    const QString text = importText();
    for (auto _ : state) {
        state.PauseTiming();
        auto editor = std::make_unique<Editor>();
        editor->rules.importField()->setText(text);
        state.ResumeTiming();
        bool done = false;
        // The lambda captures nothing and takes references as parameters, because the closure is
        // gone after this statement while the coroutine may still be suspended. `editor` and
        // `done` live on through the wait below.
        auto importing = [](pages::settings::CustomRulesModel& rules, bool& done) -> QCoro::Task<void> {
            auto running = rules.runImportRules();
            co_await running;
            done = true;
        }(editor->rules, done);
        // The import goes on only while the event loop runs, which qWaitFor does. The count is
        // checked too, so a run that ended with rules missing is not reported as a time.
        if (!QTest::qWaitFor([&] { return done; }, 120000) || editor->rules.count() != kLines)
            state.SkipWithError("not every rule was stored");
        // Closing the database and deleting its directory stay out of the timing.
        state.PauseTiming();
        editor.reset();
        state.ResumeTiming();
    }
}

void BareTransaction(benchmark::State& state)
{
    // The same rows, parsed beforehand.
    QList<Rule> rules;
    for (const QString& line : importText().split(u'\n', Qt::SkipEmptyParts))
        rules.append(pages::settings::parseRuleText(line));
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir dir;
        const QString path = dir.filePath(u"database.sqlite"_s);
        // The schema as the client makes it.
        {
            // Waiting for a query makes sure the tables exist, and the block closes this
            // connection before the bare one opens the file.
            Database schema(path);
            auto made = schema.rulesDao().queryGlobalAddedRules().future();
            made.waitForFinished();
        }
        state.ResumeTiming();
        sqlite3* db = nullptr;
        // Without the create flag a missing file is an error, so this relies on the file made
        // above.
        sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
        // One transaction around all inserts, so SQLite commits once and not for each row.
        sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
        sqlite3_stmt* rule = nullptr;
        sqlite3_prepare_v2(db,
                           "INSERT INTO rules (id, rule_action, content, rule_target, rule_provider, sub_rule, "
                           "no_resolve, src) VALUES (?, ?, ?, ?, NULL, NULL, ?, ?)",
                           -1, &rule, nullptr);
        // The column name is quoted because ORDER is an SQL keyword.
        sqlite3_stmt* link = nullptr;
        sqlite3_prepare_v2(db,
                           "INSERT INTO profile_rule_mapping (id, profile_id, rule_id, scene, \"order\") "
                           "VALUES (?, NULL, ?, NULL, ?)",
                           -1, &link, nullptr);
        int key = 0;
        for (const Rule& r : rules) {
            const QByteArray action =
                QByteArray(enumName(r.ruleAction).data(), qsizetype(enumName(r.ruleAction).size()));
            // Content and target are read without a check, so every generated line must have both.
            const QByteArray content = r.content->toUtf8();
            const QByteArray target = r.ruleTarget->toUtf8();
            sqlite3_bind_int64(rule, 1, r.id);
            // SQLITE_TRANSIENT makes SQLite take its own copy, so the bound bytes need not outlive
            // the call.
            sqlite3_bind_text(rule, 2, action.constData(), int(action.size()), SQLITE_TRANSIENT);
            sqlite3_bind_text(rule, 3, content.constData(), int(content.size()), SQLITE_TRANSIENT);
            sqlite3_bind_text(rule, 4, target.constData(), int(target.size()), SQLITE_TRANSIENT);
            sqlite3_bind_int(rule, 5, r.noResolve);
            sqlite3_bind_int(rule, 6, r.src);
            sqlite3_step(rule);
            // A statement has to be reset before it can be bound and stepped for the next row.
            sqlite3_reset(rule);
            const QByteArray id = QByteArray::number(r.id);
            // Order keys fall from 999999 for the first rule to 950000 for the last. They are
            // bound as text, and because all have six digits they sort as text just as they would
            // as numbers.
            const QByteArray order = QByteArray::number(1'000'000 - ++key);
            sqlite3_bind_text(link, 1, id.constData(), int(id.size()), SQLITE_TRANSIENT);
            sqlite3_bind_int64(link, 2, r.id);
            sqlite3_bind_text(link, 3, order.constData(), int(order.size()), SQLITE_TRANSIENT);
            sqlite3_step(link);
            sqlite3_reset(link);
        }
        // Both statements are finalized before the connection is closed, as they belong to it.
        sqlite3_finalize(rule);
        sqlite3_finalize(link);
        if (sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK)
            state.SkipWithError(sqlite3_errmsg(db));
        sqlite3_close_v2(db);
    }
}

// Wall time is what counts, since time spent waiting in the event loop would not show up as
// processor time.
BENCHMARK(ThroughTheEditor)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BareTransaction)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

} // namespace

int main(int argc, char** argv) { return runBenchmarksInQtApplication(argc, argv); }
