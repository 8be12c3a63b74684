#include "db_fixture.h"

#include "common/fixed_list.h"
#include "database/row_mapping.h"
#include "database/table_ops.h"
#include "providers/app_state_cells.h"
#include "providers/database_cells.h"
#include "providers/global_state.h"

#include <QSemaphore>
#include <QTimer>
#include <QSet>

#include <atomic>

namespace tovra::testing {
namespace {

using namespace Qt::StringLiterals;

QList<qint64> idsOf(const auto& list)
{
    QList<qint64> ids;
    for (const auto& x : list)
        ids.append(x.id);
    return ids;
}

// Holds the database thread until release(): once it reaches this hold (the
// work handed over before it has run, the work handed over after it waits),
// or in its next commit that tells a change, once the notice that starts the
// watched queries' reads has been sent (those reads run before any work
// handed over later).
class DatabaseHold {
public:
    enum class At { queuedWork, nextCommit };

    explicit DatabaseHold(Database& db, At at = At::queuedWork) : state_(std::make_shared<State>())
    {
        auto hold = [state = state_] {
            if (!state->reached.exchange(true))
                state->resume.tryAcquire(1, 180000);
        };
        if (at == At::queuedWork)
            db.run<void>([hold](SqlConnection&) { hold(); });
        else
            QObject::connect(&db, &QueryDatabase::tablesUpdated, &context_, hold, Qt::DirectConnection);
    }
    ~DatabaseHold() { release(); }
    DatabaseHold(const DatabaseHold&) = delete;
    DatabaseHold& operator=(const DatabaseHold&) = delete;

    // Waits until the thread holds, then hands this thread what the work
    // before the hold gave (a commit's notice: the reads it starts are
    // queued behind the hold).
    bool reached()
    {
        const bool held = QTest::qWaitFor([&] { return state_->reached.load(); }, 180000);
        QCoreApplication::sendPostedEvents();
        return held;
    }
    void release()
    {
        if (!released_)
            state_->resume.release();
        released_ = true;
    }

private:
    struct State {
        std::atomic<bool> reached = false;
        QSemaphore resume;
    };
    std::shared_ptr<State> state_;
    QObject context_; // a hold in a commit ends with the hold
    bool released_ = false;
};

// A container on the test's database, with a listener keeping the cells
// watched, and the log lines of failed writes collected.
class DbCellsTest : public DbTest {
protected:
    void SetUp() override
    {
        cells_ = std::make_unique<StateContainer>(QList<CellOverride>{
            CellOverride::value(databaseProvider(), &db()), CellOverride::value(logsProvider(), FixedList<Log>(1000))});
        globalState().markAttached();
        globalState().setContainer(cells_.get());
    }
    void TearDown() override
    {
        globalState().setContainer(nullptr);
        watcher_.reset();
        cells_.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    StateContainer& cells() { return *cells_; }
    Profiles& profiles() { return cells_->notifier(profilesProvider()); }
    GlobalRules& globalRules() { return cells_->notifier(globalRulesProvider()); }
    QObject* watcher() { return watcher_.get(); }

    // Waits until the cell shows what the database holds now.
    void expectProfilesSettleOnStored()
    {
        const QList<Profile> stored = wait(db().profilesDao().query().get());
        EXPECT_TRUE(QTest::qWaitFor([&] { return cells_->read(profilesProvider()) == stored; }, 20000));
    }
    void expectRulesSettleOnStored()
    {
        const QList<Rule> stored = wait(db().rulesDao().queryGlobalAddedRules().get());
        EXPECT_TRUE(QTest::qWaitFor([&] { return globalRules().value() == stored; }, 20000));
    }
    QStringList errorLines()
    {
        QStringList out;
        for (const Log& l : cells_->read(logsProvider()).list())
            if (l.logLevel == LogLevel::error)
                out.append(l.payload);
        return out;
    }

    // The two cells, for the tests that run on both: each keeps items 1, 2,
    // ... (profiles or global rules) in its table.
    using Shown = QList<QList<qint64>>;
    struct CellCase {
        const char* name;
        QString table;
        QString putFailed;                            // the start of a refused put's log line
        std::function<void()> seed;                   // stores item 1
        std::function<void(QObject*, Shown&)> listen; // every list published
        std::function<QCoro::Task<void>(qint64 id, QString text)> put;
        std::function<QList<qint64>()> settleOnStored; // the stored ids, once the cell shows them
        std::function<QObject*()> context;             // the cell's own context
    };
    // The cell shows item 1, stored, and every list it publishes from now on
    // lands in `shown`.
    void watchStoredOne(const CellCase& c, QObject& listener, Shown& shown)
    {
        c.seed();
        c.listen(&listener, shown);
        ASSERT_EQ(c.settleOnStored(), QList<qint64>{1});
    }
    QList<CellCase> cellCases()
    {
        return {
            {"profiles", u"profiles"_s, u"[APP] profile put failed: "_s,
             [this] { wait(db().profilesDao().setAll({profile(1, u"one"_s)})); },
             [this](QObject* owner, Shown& shown) {
                 cells().listen(profilesProvider(), owner,
                                [&shown](const QList<Profile>& next) { shown.append(idsOf(next)); });
             },
             [this](qint64 id, QString text) { return profiles().put(profile(id, text)); },
             [this] {
                 expectProfilesSettleOnStored();
                 return idsOf(cells().read(profilesProvider()));
             },
             [this] { return profiles().context(); }},
            {"global rules", u"rules"_s, u"[APP] global rule put failed: "_s,
             [this] { wait(db().rulesDao().putGlobalRule(rule(1, u"one.example"_s, u"a0"_s))); },
             [this](QObject* owner, Shown& shown) {
                 cells().listen(globalRulesProvider(), owner, [&shown](const AsyncValue<QList<Rule>>& next) {
                     shown.append(idsOf(next.value.value_or(QList<Rule>{})));
                 });
             },
             [this](qint64 id, QString text) { return globalRules().put(rule(id, text)); },
             [this] {
                 expectRulesSettleOnStored();
                 return idsOf(globalRules().value());
             },
             [this] { return globalRules().context(); }},
        };
    }

    std::unique_ptr<StateContainer> cells_;
    std::unique_ptr<QObject> watcher_ = std::make_unique<QObject>();
};

TEST_F(DbCellsTest, ProfilesFollowTheStoredListAndShowPutsAtOnce)
{
    wait(db().profilesDao().setAll({profile(1, u"a"_s), profile(2, u"b"_s)}));
    cells().listen(profilesProvider(), watcher(), [](const QList<Profile>&) {});
    EXPECT_TRUE(cells().read(profilesProvider()).isEmpty()); // before the first delivery
    expectProfilesSettleOnStored();
    ASSERT_EQ(idsOf(cells().read(profilesProvider())), (QList<qint64>{1, 2}));

    // An edit keeps its place and gets a label no other profile has; a new
    // profile stands first until the stored order comes back (no order: last).
    auto edit = profiles().put(profile(2, u"a"_s, 1));
    auto add = profiles().put(profile(3, u"c"_s));
    const QList<Profile> shown = cells().read(profilesProvider());
    ASSERT_EQ(idsOf(shown), (QList<qint64>{3, 1, 2}));
    EXPECT_EQ(shown[2].label, u"a(1)"_s);
    wait(std::move(edit));
    wait(std::move(add));
    expectProfilesSettleOnStored();
    EXPECT_EQ(idsOf(cells().read(profilesProvider())), (QList<qint64>{1, 2, 3}));
    EXPECT_EQ(cells().read(profilesProvider())[1].label, u"a(1)"_s);

    // Reordering shows the list at once and rewrites positions and deletions.
    auto reorder = profiles().setAndReorder({profile(3, u"c"_s), profile(1, u"a"_s)});
    EXPECT_EQ(idsOf(cells().read(profilesProvider())), (QList<qint64>{3, 1}));
    wait(std::move(reorder));
    expectProfilesSettleOnStored();
    EXPECT_EQ(idsOf(cells().read(profilesProvider())), (QList<qint64>{3, 1}));
    EXPECT_EQ(cells().read(profilesProvider())[0].order, 0);

    // The same list again, and its rewrite, wake nobody.
    int told = 0;
    QObject counter;
    cells().listen(profilesProvider(), &counter, [&](const QList<Profile>&) { ++told; });
    wait(profiles().setAndReorder(cells().read(profilesProvider())));
    QTest::qWait(30);
    EXPECT_EQ(told, 0);
    EXPECT_TRUE(errorLines().isEmpty());
}

// The trigger refuses only the profile labelled "bad".
TEST_F(DbCellsTest, AFailedProfileInsertLeavesTheCellEqualToTheDatabase)
{
    wait(db().profilesDao().setAll({profile(1, u"one"_s)}));
    raw(u"CREATE TRIGGER refuse_bad BEFORE INSERT ON profiles WHEN NEW.label = 'bad' "
        "BEGIN SELECT RAISE(ABORT, 'insert refused'); END"_s);
    // What the cell showed, in order: a quick database thread can refuse the
    // insert and reload before put() returns, so the shown insert is seen by
    // a listener, not by a read afterwards.
    QList<QList<qint64>> shown;
    cells().listen(profilesProvider(), watcher(), [&](const QList<Profile>& next) { shown.append(idsOf(next)); });
    expectProfilesSettleOnStored();

    shown.clear();
    auto refused = profiles().put(profile(2, u"bad"_s));
    ASSERT_FALSE(shown.isEmpty());
    EXPECT_EQ(shown.first(), (QList<qint64>{2, 1}));
    EXPECT_THROW(wait(std::move(refused)), SqliteException);
    QList<Profile> stored = wait(db().profilesDao().query().get());
    EXPECT_EQ(idsOf(stored), QList<qint64>{1});
    EXPECT_EQ(cells().read(profilesProvider()), stored);

    const QStringList errors = errorLines();
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].startsWith(u"[APP] profile put failed: "_s)) << errors[0].toStdString();
    EXPECT_TRUE(errors[0].contains(u"insert refused"_s)) << errors[0].toStdString();

    // An edit made while the refused write is in flight survives in the cell.
    refused = profiles().put(profile(3, u"bad"_s));
    auto edited = profiles().put(profile(1, u"uno"_s, 0));
    EXPECT_THROW(wait(std::move(refused)), SqliteException);
    wait(std::move(edited));
    stored = wait(db().profilesDao().query().get());
    ASSERT_EQ(stored.size(), 1);
    EXPECT_EQ(stored[0].label, u"uno"_s);
    expectProfilesSettleOnStored();
    QTest::qWait(30); // a late delivery must not change that
    EXPECT_EQ(cells().read(profilesProvider()), stored);
}

// A read of the table that ran before a put was made, delivered after it,
// must not bring back what the put replaced, even for a moment: a flow that
// reads the cell then (and puts what it read) would store it again.
TEST_F(DbCellsTest, AReadBackOlderThanAPutInFlightIsNotShown)
{
    wait(db().profilesDao().setAll({profile(1, u"one"_s, 0), profile(2, u"two"_s, 1)}));
    QStringList firstLabels; // profile 1's label in each list the cell showed
    cells().listen(profilesProvider(), watcher(), [&](const QList<Profile>& next) {
        for (const Profile& p : next)
            if (p.id == 1)
                firstLabels.append(p.label);
    });
    expectProfilesSettleOnStored();

    // The database thread holds after the first commit, once the notice that
    // starts the stream's read has been sent: the read runs before the next
    // write, whatever the load.
    DatabaseHold hold(db(), DatabaseHold::At::nextCommit);
    auto second = profiles().put(profile(2, u"deux"_s, 1));
    ASSERT_TRUE(hold.reached());
    firstLabels.clear();
    auto first = profiles().put(profile(1, u"uno"_s, 0));
    hold.release();
    wait(std::move(second));
    wait(std::move(first));
    expectProfilesSettleOnStored();

    EXPECT_EQ(firstLabels.first(), u"uno"_s);
    EXPECT_FALSE(firstLabels.contains(u"one"_s)) << firstLabels.join(u", "_s).toStdString();
    EXPECT_EQ(cells().read(profilesProvider())[0].label, u"uno"_s);
    EXPECT_TRUE(errorLines().isEmpty());
}

// The same for the rules: a read that ran after one write, delivered after a
// later write, must not bring back what the later write replaced or deleted.
TEST_F(DbCellsTest, ARulesReadBackOlderThanAWriteInFlightIsNotShown)
{
    struct Case {
        const char* name;
        std::function<QCoro::Task<void>(GlobalRules&)> first;
        std::function<QCoro::Task<void>(GlobalRules&)> later;
        std::optional<QString> ruleOneAfter; // none: deleted
    };
    const QList<Case> cases{
        {"a put, then a put", [](GlobalRules& g) { return g.put(rule(2, u"deux.example"_s, u"a1"_s)); },
         [](GlobalRules& g) { return g.put(rule(1, u"uno.example"_s, u"a0"_s)); }, u"uno.example"_s},
        {"a put of many, then a delete", [](GlobalRules& g) { return g.putAll({rule(3, u"trois.example"_s)}); },
         [](GlobalRules& g) { return g.delAll({1}); }, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        wait(db().rulesDao().delRules({1, 2, 3}));
        wait(db().rulesDao().putGlobalRule(rule(1, u"one.example"_s, u"a0"_s)));
        wait(db().rulesDao().putGlobalRule(rule(2, u"two.example"_s, u"a1"_s)));
        // Rule 1 as each list the cell showed held it ("" when absent).
        const auto ruleOneIn = [](const QList<Rule>& rules) {
            for (const Rule& r : rules)
                if (r.id == 1)
                    return r.content.value_or(QString());
            return QString();
        };
        QStringList ruleOne;
        QObject listener;
        cells().listen(globalRulesProvider(), &listener, [&](const AsyncValue<QList<Rule>>& next) {
            ruleOne.append(ruleOneIn(next.value.value_or(QList<Rule>{})));
        });
        expectRulesSettleOnStored();
        ASSERT_TRUE(QTest::qWaitFor([&] { return globalRules().value().size() == 2; }, 20000));

        // The database thread holds after the first commit, once the notice
        // that starts the query's read has been sent: the read runs before
        // the later write, whatever the load.
        std::optional<DatabaseHold> hold(std::in_place, db(), DatabaseHold::At::nextCommit);
        auto first = c.first(globalRules());
        ASSERT_TRUE(hold->reached());
        ruleOne.clear();
        auto later = c.later(globalRules());
        hold->release();
        wait(std::move(first));
        wait(std::move(later));
        hold.reset();
        expectRulesSettleOnStored();

        const QString expected = c.ruleOneAfter.value_or(QString());
        ASSERT_FALSE(ruleOne.isEmpty());
        EXPECT_EQ(ruleOne.first(), expected);
        EXPECT_FALSE(ruleOne.contains(u"one.example"_s)) << ruleOne.join(u", "_s).toStdString();
        EXPECT_EQ(ruleOneIn(globalRules().value()), expected);
        EXPECT_TRUE(errorLines().isEmpty());
    }
}

// A refused write reloads the stored list; while a later write is in flight
// that read is as old as any other. Shown, it would drop the later write's row
// for a while (a flow storing the list then would delete it), and a rule put
// then would take its key from the wrong first rule and match after the later
// one.
TEST_F(DbCellsTest, AReloadAfterARefusedWriteWaitsForTheWritesInFlight)
{
    // Every list published from the first put on.
    const QList<Shown> expected{{{2, 1}, {3, 2, 1}, {4, 3, 2, 1}, {1, 3, 4}},
                                {{2, 1}, {3, 2, 1}, {4, 3, 2, 1}, {4, 3, 1}}};
    const QList<CellCase> cases = cellCases();
    for (qsizetype i = 0; i < cases.size(); ++i) {
        const CellCase& c = cases[i];
        SCOPED_TRACE(c.name);
        c.seed();
        raw(u"CREATE TRIGGER refuse_bad_"_s + c.table + u" BEFORE INSERT ON "_s + c.table
            + u" WHEN NEW.id = 2 BEGIN SELECT RAISE(ABORT, 'insert refused'); END"_s);
        Shown shown;
        QObject listener;
        c.listen(&listener, shown);
        c.settleOnStored();
        const auto failuresLogged = [&] { return errorLines().filter(c.putFailed).size(); };

        // The refused write waits behind a hold, so it cannot come back
        // before put() returns; it comes back while the database thread
        // holds again: the reload reads behind that hold, the next put's
        // write behind a third one, and the last put comes when the reload
        // has delivered.
        DatabaseHold beforeRefusal(db());
        ASSERT_TRUE(beforeRefusal.reached());
        shown.clear();
        auto refused = c.put(2, u"refused"_s);
        DatabaseHold afterRefusal(db());
        beforeRefusal.release();
        ASSERT_TRUE(afterRefusal.reached());
        ASSERT_EQ(failuresLogged(), 1);
        DatabaseHold afterReload(db());
        auto third = c.put(3, u"three"_s);
        afterRefusal.release();
        ASSERT_TRUE(afterReload.reached());
        auto fourth = c.put(4, u"four"_s);
        afterReload.release();
        EXPECT_THROW(wait(std::move(refused)), SqliteException);
        wait(std::move(third));
        wait(std::move(fourth));

        const QList<qint64> stored = c.settleOnStored();
        QTest::qWait(30); // a late delivery must not change that
        EXPECT_EQ(shown, expected[i]);
        EXPECT_EQ(stored, expected[i].last());
        EXPECT_EQ(failuresLogged(), 1);
    }
}

TEST_F(DbCellsTest, GlobalRulesOrderNewRulesFirstAndDeleteOnlyTheListed)
{
    cells().listen(globalRulesProvider(), watcher(), [](const AsyncValue<QList<Rule>>&) {});
    EXPECT_EQ(cells().read(globalRulesProvider()).state, AsyncState::loading);
    ASSERT_TRUE(QTest::qWaitFor([&] { return cells().read(globalRulesProvider()).state == AsyncState::data; }, 20000));
    EXPECT_TRUE(globalRules().value().isEmpty());

    // A new rule is keyed by its write, before every stored key.
    wait(globalRules().put(rule(10, u"first.example"_s)));
    expectRulesSettleOnStored();
    EXPECT_EQ(globalRules().value().front().order, u"a0"_s);
    auto second = globalRules().put(rule(11, u"second.example"_s));
    ASSERT_EQ(idsOf(globalRules().value()), (QList<qint64>{11, 10}));
    wait(std::move(second));
    expectRulesSettleOnStored();
    ASSERT_EQ(idsOf(globalRules().value()), (QList<qint64>{11, 10}));
    EXPECT_LT(*globalRules().value().front().order, u"a0"_s);

    // An edit that keeps its key keeps its place.
    wait(globalRules().put(rule(10, u"edited.example"_s, u"a0"_s)));
    expectRulesSettleOnStored();
    EXPECT_EQ(idsOf(globalRules().value()), (QList<qint64>{11, 10}));
    EXPECT_EQ(globalRules().value()[1].content, u"edited.example"_s);

    auto del = globalRules().delAll({10, 99});
    EXPECT_EQ(idsOf(globalRules().value()), QList<qint64>{11});
    wait(std::move(del));
    expectRulesSettleOnStored();
    EXPECT_EQ(idsOf(globalRules().value()), QList<qint64>{11});
    EXPECT_EQ(scalar(u"SELECT count(*) FROM rules"_s), SqlValue(qint64(1)));
}

// Rules placed away from the cell (an import does it on a worker) are
// published as they were built while the cell still shows what they were
// built on; when it changed meanwhile they go on top of what it shows now.
TEST_F(DbCellsTest, PlacedRulesArePublishedAsBuiltOnlyOnTheListTheyWereBuiltOn)
{
    cells().listen(globalRulesProvider(), watcher(), [](const AsyncValue<QList<Rule>>&) {});
    ASSERT_TRUE(QTest::qWaitFor([&] { return cells().read(globalRulesProvider()).state == AsyncState::data; }, 20000));
    wait(globalRules().put(rule(1, u"old.example"_s)));
    expectRulesSettleOnStored();

    // New rules go on top in their own order.
    const PlacedRules asBuilt = placeRules(globalRules().value(), {rule(2, u"a.example"_s), rule(3, u"b.example"_s)});
    EXPECT_EQ(idsOf(asBuilt.shown), (QList<qint64>{2, 3, 1}));
    auto put = globalRules().putPlaced(asBuilt);
    EXPECT_TRUE(globalRules().value().isSharedWith(asBuilt.shown)) << "published without being built again";
    wait(std::move(put));
    expectRulesSettleOnStored();
    EXPECT_EQ(idsOf(globalRules().value()), (QList<qint64>{2, 3, 1}));

    const PlacedRules stale = placeRules(globalRules().value(), {rule(4, u"c.example"_s)});
    wait(globalRules().put(rule(5, u"meanwhile.example"_s)));
    auto late = globalRules().putPlaced(stale);
    EXPECT_EQ(idsOf(globalRules().value()), (QList<qint64>{4, 5, 2, 3, 1}));
    wait(std::move(late));
    expectRulesSettleOnStored();
    EXPECT_EQ(idsOf(globalRules().value()), (QList<qint64>{4, 5, 2, 3, 1}));
}

TEST_F(DbCellsTest, AFailedRuleWriteReloadsTheStoredRules)
{
    wait(db().rulesDao().putGlobalRule(rule(1, u"kept.example"_s, u"a0"_s)));
    raw(u"CREATE TRIGGER refuse_rules BEFORE INSERT ON rules BEGIN SELECT RAISE(ABORT, 'rule refused'); END"_s);
    cells().listen(globalRulesProvider(), watcher(), [](const AsyncValue<QList<Rule>>&) {});
    expectRulesSettleOnStored();

    // What the cell showed, in order: a quick database thread can refuse the
    // insert and reload before put() returns.
    QList<QList<qint64>> shown;
    cells().listen(globalRulesProvider(), watcher(), [&](const AsyncValue<QList<Rule>>& next) {
        shown.append(idsOf(next.value.value_or(QList<Rule>{})));
    });
    auto refused = globalRules().put(rule(2, u"refused.example"_s));
    EXPECT_THROW(wait(std::move(refused)), SqliteException);
    EXPECT_EQ(shown, (QList<QList<qint64>>{{2, 1}, {1}}));
    EXPECT_EQ(idsOf(globalRules().value()), QList<qint64>{1});
    EXPECT_EQ(cells().read(globalRulesProvider()).state, AsyncState::data);
    expectRulesSettleOnStored();
    ASSERT_EQ(errorLines().size(), 1);
}

// A rule's place is made in its write, from the stored keys: the list the cell
// shows may be behind the table (here another writer's rule has not reached
// it yet), and a key made from that list would equal the other rule's.
TEST_F(DbCellsTest, ANewRuleIsKeyedFromTheTableNotFromTheListShown)
{
    wait(db().rulesDao().putGlobalRule(rule(1, u"one.example"_s, u"a0"_s)));
    wait(db().rulesDao().putGlobalRule(rule(3, u"three.example"_s, u"Zz"_s)));
    cells().listen(globalRulesProvider(), watcher(), [](const AsyncValue<QList<Rule>>&) {});
    expectRulesSettleOnStored();

    // Rule 4 is written past the cell, rule 5 through it while it shows [3, 1].
    DatabaseHold hold(db());
    ASSERT_TRUE(hold.reached());
    auto other = db().rulesDao().putGlobalRules({rule(4, u"four.example"_s)});
    auto put = globalRules().put(rule(5, u"five.example"_s));
    EXPECT_EQ(idsOf(globalRules().value()), (QList<qint64>{5, 3, 1}));
    hold.release();
    wait(std::move(other));
    wait(std::move(put));
    expectRulesSettleOnStored();

    const QList<Rule> stored = globalRules().value();
    EXPECT_EQ(idsOf(stored), (QList<qint64>{5, 4, 3, 1}));
    QSet<QString> keys;
    for (const Rule& r : stored)
        keys.insert(r.order.value_or(QString()));
    EXPECT_EQ(keys.size(), stored.size()) << "every rule has a key of its own";
    EXPECT_TRUE(errorLines().isEmpty());
}

// A read of the table that ran before a write, delivered while the write was
// in flight, is not shown once the write has ended: the profiles cell, read
// after the write, shows the write, not the older read. (The stream keeps
// that read; the cell is built from it when next read.)
TEST_F(DbCellsTest, AReadOlderThanTheLastWriteToEndIsNotShownAfterIt)
{
    wait(db().profilesDao().setAll({profile(1, u"one"_s, 0), profile(2, u"two"_s, 1)}));
    expectProfilesSettleOnStored();

    // Another writer changes profile 2. The database thread holds after that
    // commit, once the notice that starts the stream's read has been sent:
    // the read runs before the cell's write of profile 1, and the read that
    // follows that write behind a second hold.
    std::optional<DatabaseHold> hold(std::in_place, db(), DatabaseHold::At::nextCommit);
    auto other = tovra::put(db(), db().profiles, toCompanion(profile(2, u"deux"_s, 1)));
    ASSERT_TRUE(hold->reached());
    auto put = profiles().put(profile(1, u"uno"_s, 0));
    DatabaseHold afterPut(db());
    hold->release();
    ASSERT_TRUE(afterPut.reached());
    wait(std::move(put));
    wait(std::move(other));

    const QList<Profile> shown = cells().read(profilesProvider());
    ASSERT_EQ(shown.size(), 2);
    EXPECT_EQ(shown[0].label, u"uno"_s) << "the read from before the write came back";
    afterPut.release();
    hold.reset();
    expectProfilesSettleOnStored();
    EXPECT_EQ(cells().read(profilesProvider())[0].label, u"uno"_s);
    EXPECT_EQ(cells().read(profilesProvider())[1].label, u"deux"_s);
    EXPECT_TRUE(errorLines().isEmpty());
}

// A refused write owes the cell a reload. When the reload's read fails too (a
// failing disk: here the table is away), no watched read follows a write that
// committed nothing: the cell reads again on its own, with longer pauses,
// until a read succeeds and the refused item is gone.
TEST_F(DbCellsTest, AnOwedReloadReadsAgainUntilItSucceeds)
{
    constexpr int failedReads = 3;
    for (const CellCase& c : cellCases()) {
        SCOPED_TRACE(c.name);
        Shown shown;
        QObject listener;
        ASSERT_NO_FATAL_FAILURE(watchStoredOne(c, listener, shown));
        const auto reloadsFailed = [&] { return errorLines().filter(u": reload failed: "_s).size(); };
        const qsizetype failedBefore = reloadsFailed();

        raw(u"ALTER TABLE "_s + c.table + u" RENAME TO "_s + c.table + u"_away"_s);
        shown.clear();
        auto refused = c.put(2, u"two"_s);
        EXPECT_THROW(wait(std::move(refused)), SqliteException);
        ASSERT_TRUE(QTest::qWaitFor([&] { return reloadsFailed() >= failedBefore + failedReads; }, 60000))
            << "the reload was read " << reloadsFailed() - failedBefore << " times";
        EXPECT_EQ(shown, (Shown{{2, 1}})) << "the refused item shows while nothing can be read";
        raw(u"ALTER TABLE "_s + c.table + u"_away RENAME TO "_s + c.table);

        EXPECT_EQ(c.settleOnStored(), QList<qint64>{1});
        EXPECT_EQ(shown, (Shown{{2, 1}, {1}}));
    }
}

// The pauses of an owed reload whose reads fail: 100 ms after the first, twice
// as long after each next one, never more than 10 s; a read that succeeds
// starts them over. Each pause is read off the retry's timer, which the test
// then fires instead of waiting it out.
TEST_F(DbCellsTest, AnOwedReloadWaitsTwiceAsLongAfterEachFailedReadUpToTenSeconds)
{
    using namespace std::chrono_literals;
    const QList<std::chrono::milliseconds> pauses{100ms, 200ms, 400ms, 800ms, 1600ms, 3200ms, 6400ms, 10000ms, 10000ms};
    for (const CellCase& c : cellCases()) {
        SCOPED_TRACE(c.name);
        Shown shown;
        QObject listener;
        ASSERT_NO_FATAL_FAILURE(watchStoredOne(c, listener, shown));
        // The retry now waiting, once the failed read has asked for it.
        const auto pendingRetry = [&]() -> QTimer* {
            QTimer* pending = nullptr;
            QTest::qWaitFor(
                [&] {
                    for (QTimer* t :
                         c.context()->findChildren<QTimer*>(QString::fromLatin1(WritesInFlight::retryTimerName)))
                        if (t->isActive())
                            pending = t;
                    return pending != nullptr;
                },
                60000);
            return pending;
        };
        const auto intervalsUntilStored = [&](int failures) {
            QList<std::chrono::milliseconds> seen;
            raw(u"ALTER TABLE "_s + c.table + u" RENAME TO "_s + c.table + u"_away"_s);
            auto refused = c.put(2, u"two"_s);
            EXPECT_THROW(wait(std::move(refused)), SqliteException);
            for (int i = 0; i < failures; ++i) {
                QTimer* retry = pendingRetry();
                if (!retry)
                    break;
                seen.append(retry->intervalAsDuration());
                if (i + 1 == failures)
                    raw(u"ALTER TABLE "_s + c.table + u"_away RENAME TO "_s + c.table);
                EXPECT_TRUE(QMetaObject::invokeMethod(retry, "timeout"));
            }
            return seen;
        };

        EXPECT_EQ(intervalsUntilStored(int(pauses.size())), pauses);
        EXPECT_EQ(c.settleOnStored(), QList<qint64>{1});
        // Stored again: the next refused write starts from the first pause.
        EXPECT_EQ(intervalsUntilStored(2), (QList<std::chrono::milliseconds>{100ms, 200ms}));
        EXPECT_EQ(c.settleOnStored(), QList<qint64>{1});
    }
}

} // namespace
} // namespace tovra::testing
