// The set-up query of a profile with 50,000 rules (its added rules, global
// rules first, and its proxy groups, as the core set-up asks for them),
// through the query layer and through a hand-written loop of prepared
// statements over the same rows.
#include "database/database.h"
#include "database/profiles_dao.h"
#include "database/proxy_groups_dao.h"
#include "database/rules_dao.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include "qt_benchmark_main.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

using namespace tovra;
using namespace Qt::StringLiterals;

namespace {

// The id the fixture stores its data under and both sides query by.
constexpr qint64 kProfile = 7;

// The members' order matters: db is destroyed before dir, so the database is closed before its
// folder is removed. The path is kept because HandWritten opens the same file by itself.
struct Fixture {
    QTemporaryDir dir;
    std::unique_ptr<Database> db;
    QString path;

    Fixture()
    {
        path = dir.filePath(u"database.sqlite"_s);
        db = std::make_unique<Database>(path);
        Profile p;
        p.id = kProfile;
        p.label = u"p"_s;
        p.url = u"https://example.com/p"_s;
        Batch batch;
        // Profile, rules, links and groups are gathered in one batch, which is run once at the
        // end.
        db->profilesDao().setAllWithBatch(batch, {p});
        QList<Rule> rules;
        QList<ProfileRuleLink> links;
        for (int i = 0; i < 50000; ++i) {
            Rule r;
            r.id = 1000 + i;
            r.ruleAction = i % 3 ? RuleAction::DOMAIN_SUFFIX : RuleAction::IP_CIDR;
            r.content = u"host-%1.example.com"_s.arg(i);
            r.ruleTarget = i % 2 ? u"PROXY"_s : u"DIRECT"_s;
            r.noResolve = i % 3 == 0;
            rules.append(r);
            // Half global, half added to the profile, a few disabled.
            if (i % 2)
                links.append({std::nullopt, r.id, std::nullopt, {}});
            else
                links.append({kProfile, r.id, RuleScene::added, {}});
            // This picks odd numbers only (1, 101, up to 49901), so each of these 500 rules gets a
            // second link beside its global one. Of 25,000 global rules 24,500 are left, and with
            // the 25,000 added ones the hand-written query gives 49,500 rows.
            if (i % 100 == 1)
                links.append({kProfile, r.id, RuleScene::disabled, {}});
        }
        db->rulesDao().restoreWithBatch(batch, rules, links);
        QList<ProxyGroup> groups;
        for (int i = 0; i < 20; ++i) {
            ProxyGroup g;
            g.id = 1 + i;
            g.profileId = kProfile;
            g.name = u"group %1"_s.arg(i);
            g.proxies = QList<QString>{u"a"_s, u"b"_s, u"c"_s};
            groups.append(g);
        }
        db->proxyGroupsDao().setAllWithBatch(batch, groups);
        auto f = db->batch(std::move(batch));
        // The constructor blocks until the batch has finished, so a benchmark starts on the filled
        // file.
        f.waitForFinished();
        f.result().take();
    }
};

std::unique_ptr<Fixture> theFixture;

// Builds the data on the first call, which both benchmarks make ahead of their timed loop, and
// shares it from then on.
Fixture& fixture()
{
    if (!theFixture)
        theFixture = std::make_unique<Fixture>();
    return *theFixture;
}

void QueryLayer(benchmark::State& state)
{
    auto& f = fixture();
    for (auto _ : state) {
        // Both futures are taken before either is waited for, so the layer is free to overlap the
        // two queries; the time covers both.
        auto rules = f.db->rulesDao().queryAddedRules(kProfile).future();
        auto groups = f.db->proxyGroupsDao().query(kProfile).future();
        rules.waitForFinished();
        groups.waitForFinished();
        auto r = rules.result().take();
        auto g = groups.result().take();
        benchmark::DoNotOptimize(r);
        benchmark::DoNotOptimize(g);
        // A loose lower bound for the rules (49,500 are expected) and the exact number of groups,
        // so that an empty or cut result isn't timed as a fast one.
        if (r.size() < 40000 || g.size() != 20)
            state.SkipWithError("wrong result");
    }
}

// NULL becomes nullopt, while empty text stays an empty string. The byte length is passed along,
// so text isn't cut at an embedded zero.
std::optional<QString> optionalText(sqlite3_stmt* s, int i)
{
    if (sqlite3_column_type(s, i) == SQLITE_NULL)
        return std::nullopt;
    return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(s, i)), sqlite3_column_bytes(s, i));
}

std::optional<bool> optionalBool(sqlite3_stmt* s, int i)
{
    if (sqlite3_column_type(s, i) == SQLITE_NULL)
        return std::nullopt;
    return sqlite3_column_int64(s, i) != 0;
}

// sqlite3_column_int64 gives 0 for NULL as well, so the column's type is asked first to keep the
// two apart.
std::optional<qint64> optionalInt(sqlite3_stmt* s, int i)
{
    if (sqlite3_column_type(s, i) == SQLITE_NULL)
        return std::nullopt;
    return sqlite3_column_int64(s, i);
}

void HandWritten(benchmark::State& state)
{
    auto& f = fixture();
    sqlite3* db = nullptr;
    // A connection of its own, beside the one the fixture's Database holds on the file.
    sqlite3_open_v2(f.path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* rulesStmt = nullptr;
    // Prepared once, outside the timed loop. The CASE gives 1 for a global link and NULL for a
    // profile's; SQLite sorts NULL lowest, so DESC puts the global rules first. The NOT IN drops a
    // disabled rule whichever link brought it in: rule 1001 (i = 1) is global, yet is left out for
    // this profile.
    sqlite3_prepare_v2(db,
                       "SELECT r.id, r.rule_action, r.content, r.rule_target, r.rule_provider, r.sub_rule, "
                       "r.no_resolve, r.src, m.\"order\" FROM rules r JOIN profile_rule_mapping m ON m.rule_id = r.id "
                       "WHERE (m.profile_id IS NULL OR (m.profile_id = ?1 AND m.scene = 'added')) AND m.rule_id NOT IN "
                       "(SELECT rule_id FROM profile_rule_mapping WHERE profile_id = ?1 AND scene = 'disabled') "
                       "ORDER BY CASE (m.profile_id IS NULL) WHEN 1 THEN 1 END DESC, m.\"order\" DESC NULLS LAST",
                       -1, &rulesStmt, nullptr);
    sqlite3_stmt* groupsStmt = nullptr;
    // With SELECT * the column numbers read below, 0 to 21, depend on the order of the table's
    // columns; a column put in between would shift them.
    sqlite3_prepare_v2(db, "SELECT * FROM proxy_groups WHERE profile_id = ? ORDER BY \"order\" ASC NULLS LAST", -1,
                       &groupsStmt, nullptr);
    for (auto _ : state) {
        QList<Rule> rules;
        sqlite3_bind_int64(rulesStmt, 1, kProfile);
        while (sqlite3_step(rulesStmt) == SQLITE_ROW) {
            Rule r;
            r.id = sqlite3_column_int64(rulesStmt, 0);
            // The action is stored as its name. The lookup's result is dereferenced unchecked, so
            // each stored name must be a RuleAction; the fixture writes just two of them.
            r.ruleAction = *enumTryFromName<RuleAction>(
                std::string_view(reinterpret_cast<const char*>(sqlite3_column_text(rulesStmt, 1))));
            r.content = optionalText(rulesStmt, 2);
            r.ruleTarget = optionalText(rulesStmt, 3);
            r.ruleProvider = optionalText(rulesStmt, 4);
            r.subRule = optionalText(rulesStmt, 5);
            // A plain bool has no unset state: NULL reads as 0 and so as false.
            r.noResolve = sqlite3_column_int64(rulesStmt, 6) != 0;
            r.src = sqlite3_column_int64(rulesStmt, 7) != 0;
            // The order key comes from the link, not from the rule.
            r.order = optionalText(rulesStmt, 8);
            rules.append(std::move(r));
        }
        // SQLite refuses to bind to a statement that has been stepped and not reset, so the next
        // iteration's bind needs this. The reset also ends the statement's read.
        sqlite3_reset(rulesStmt);
        QList<ProxyGroup> groups;
        sqlite3_bind_int64(groupsStmt, 1, kProfile);
        while (sqlite3_step(groupsStmt) == SQLITE_ROW) {
            ProxyGroup g;
            g.id = sqlite3_column_int64(groupsStmt, 0);
            g.profileId = optionalInt(groupsStmt, 1);
            // Name and type are taken as never NULL; the other columns of a group may be.
            g.name = *optionalText(groupsStmt, 2);
            g.type = parseGroupType(*optionalText(groupsStmt, 3));
            if (auto p = optionalText(groupsStmt, 4))
                g.proxies = StringListConverter::fromSql(*p);
            if (auto u = optionalText(groupsStmt, 5))
                g.use = StringListConverter::fromSql(*u);
            g.url = optionalText(groupsStmt, 6);
            g.interval = optionalInt(groupsStmt, 7);
            g.timeout = optionalInt(groupsStmt, 8);
            g.maxFailedTimes = optionalInt(groupsStmt, 9);
            g.lazy = optionalBool(groupsStmt, 10);
            g.disableUDP = optionalBool(groupsStmt, 11);
            g.filter = optionalText(groupsStmt, 12);
            g.excludeFilter = optionalText(groupsStmt, 13);
            g.excludeType = optionalText(groupsStmt, 14);
            g.expectedStatus = optionalText(groupsStmt, 15);
            g.includeAll = optionalBool(groupsStmt, 16);
            g.includeAllProxies = optionalBool(groupsStmt, 17);
            g.includeAllProviders = optionalBool(groupsStmt, 18);
            g.hidden = optionalBool(groupsStmt, 19);
            g.icon = optionalText(groupsStmt, 20);
            g.order = optionalText(groupsStmt, 21);
            groups.append(std::move(g));
        }
        sqlite3_reset(groupsStmt);
        benchmark::DoNotOptimize(rules);
        benchmark::DoNotOptimize(groups);
        if (rules.size() < 40000 || groups.size() != 20)
            state.SkipWithError("wrong result");
    }
    // The statements go before the connection, which could not fully close while they exist.
    sqlite3_finalize(rulesStmt);
    sqlite3_finalize(groupsStmt);
    sqlite3_close_v2(db);
}

// Wall time is what counts here: work done on another thread while this one waits would be missing
// from its CPU time.
BENCHMARK(QueryLayer)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(HandWritten)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    return runBenchmarksInQtApplication(argc, argv, [] { theFixture.reset(); });
}
