// The opening of a database file with 200,000 global rules: the first start
// after the update, which turns the rules' order keys once, against the next
// start, which only opens the file. Each run opens a fresh copy of the file.
#include "database/database.h"
#include "database/profiles_dao.h"
#include "database/rules_dao.h"

#include <QFile>
#include <QTemporaryDir>

#include "qt_benchmark_main.h"

#include <benchmark/benchmark.h>

using namespace tovra;
using namespace Qt::StringLiterals;

namespace {

constexpr int kRules = 200000;

struct Fixture {
    QTemporaryDir dir;
    // As the build before the update left it: version 2, keys read descending.
    QString beforeUpdate;
    // The same file once this client has opened it.
    QString afterUpdate;

    Fixture()
    {
        beforeUpdate = dir.filePath(u"before.sqlite"_s);
        afterUpdate = dir.filePath(u"after.sqlite"_s);
        {
            Database db(beforeUpdate);
            QList<Rule> rules;
            QList<ProfileRuleLink> links;
            for (int i = 0; i < kRules; ++i) {
                Rule r;
                r.id = 1000 + i;
                r.ruleAction = RuleAction::DOMAIN_SUFFIX;
                r.content = u"host-%1.example.com"_s.arg(i);
                r.ruleTarget = i % 2 ? u"GLOBAL"_s : u"DIRECT"_s;
                rules.append(r);
                links.append({std::nullopt, r.id, std::nullopt, {}});
            }
            Batch batch;
            db.rulesDao().restoreWithBatch(batch, rules, links);
            batch.customStatement(u"PRAGMA user_version = 2"_s, {}, {});
            batch.customStatement(u"PRAGMA application_id = 0"_s, {}, {});
            auto f = db.batch(std::move(batch));
            f.waitForFinished();
            f.result().take();
        }
        QFile::copy(beforeUpdate, afterUpdate);
        open(afterUpdate);
    }

    // The start-up's first statement, which opens the file.
    static void open(const QString& path)
    {
        Database db(path);
        auto f = db.profilesDao().query().future();
        f.waitForFinished();
        f.result().take();
    }
};

std::unique_ptr<Fixture> theFixture;

Fixture& fixture()
{
    if (!theFixture)
        theFixture = std::make_unique<Fixture>();
    return *theFixture;
}

void opening(benchmark::State& state, const QString& from)
{
    const QString copy = fixture().dir.filePath(u"copy.sqlite"_s);
    for (auto _ : state) {
        state.PauseTiming();
        QFile::remove(copy);
        if (!QFile::copy(from, copy))
            state.SkipWithError("the file could not be copied");
        state.ResumeTiming();
        Fixture::open(copy);
    }
}

void FirstStartAfterTheUpdate(benchmark::State& state) { opening(state, fixture().beforeUpdate); }
void NextStart(benchmark::State& state) { opening(state, fixture().afterUpdate); }

BENCHMARK(FirstStartAfterTheUpdate)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(NextStart)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

} // namespace

int main(int argc, char** argv)
{
    return runBenchmarksInQtApplication(argc, argv, [] { theFixture.reset(); });
}
