#include "db_fixture.h"

#include "common/fixed_list.h"
#include "providers/app_state_cells.h"
#include "providers/database_cells.h"
#include "providers/global_state.h"

#include <QSemaphore>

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

// Holds the database thread once it reaches this hold, until release(): the
// work handed over before it has run, the work handed over after it waits.
class DatabaseHold {
public:
    explicit DatabaseHold(Database& db) : state_(std::make_shared<State>())
    {
        db.run<void>([state = state_](SqlConnection&) {
            state->reached = true;
            state->resume.tryAcquire(1, 180000);
        });
    }
    ~DatabaseHold() { release(); }
    DatabaseHold(const DatabaseHold&) = delete;
    DatabaseHold& operator=(const DatabaseHold&) = delete;

    // Waits until the thread holds, then hands this thread what the work
    // before the hold gave.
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
    QSemaphore resume;
    std::atomic<int> commits = 0;
    QObject::connect(
        &db(), &QueryDatabase::tablesUpdated, watcher(),
        [&] {
            if (commits++ == 0)
                resume.tryAcquire(1, 180000);
        },
        Qt::DirectConnection);
    auto second = profiles().put(profile(2, u"deux"_s, 1));
    ASSERT_TRUE(QTest::qWaitFor([&] { return commits > 0; }, 180000));
    QCoreApplication::sendPostedEvents(); // the notice: the read is queued
    firstLabels.clear();
    auto first = profiles().put(profile(1, u"uno"_s, 0));
    resume.release();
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
        QSemaphore resume;
        std::atomic<int> commits = 0;
        QObject holder;
        QObject::connect(
            &db(), &QueryDatabase::tablesUpdated, &holder,
            [&] {
                if (commits++ == 0)
                    resume.tryAcquire(1, 180000);
            },
            Qt::DirectConnection);
        auto first = c.first(globalRules());
        ASSERT_TRUE(QTest::qWaitFor([&] { return commits > 0; }, 180000));
        QCoreApplication::sendPostedEvents(); // the notice: the read is queued
        ruleOne.clear();
        auto later = c.later(globalRules());
        resume.release();
        wait(std::move(first));
        wait(std::move(later));
        QObject::disconnect(&db(), &QueryDatabase::tablesUpdated, &holder, nullptr);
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
    using Shown = QList<QList<qint64>>;
    struct Case {
        const char* name;
        QString table;
        std::function<void()> seed; // stores item 1
        std::function<void(QObject*, Shown&)> listen;
        std::function<QCoro::Task<void>(qint64 id, QString text)> put;
        std::function<QList<qint64>()> settleOnStored; // the stored ids, once the cell shows them
        QString failure;
        Shown shown; // every list published from the first put on
    };
    const QList<Case> cases{
        {"profiles", u"profiles"_s, [this] { wait(db().profilesDao().setAll({profile(1, u"one"_s)})); },
         [this](QObject* owner, Shown& shown) {
             cells().listen(profilesProvider(), owner,
                            [&shown](const QList<Profile>& next) { shown.append(idsOf(next)); });
         },
         [this](qint64 id, QString text) { return profiles().put(profile(id, text)); },
         [this] {
             expectProfilesSettleOnStored();
             return idsOf(cells().read(profilesProvider()));
         },
         u"[APP] profile put failed: "_s, Shown{{2, 1}, {3, 2, 1}, {4, 3, 2, 1}, {1, 3, 4}}},
        {"global rules", u"rules"_s,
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
         u"[APP] global rule put failed: "_s, Shown{{2, 1}, {3, 2, 1}, {4, 3, 2, 1}, {4, 3, 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.seed();
        raw(u"CREATE TRIGGER refuse_bad_"_s + c.table + u" BEFORE INSERT ON "_s + c.table
            + u" WHEN NEW.id = 2 BEGIN SELECT RAISE(ABORT, 'insert refused'); END"_s);
        Shown shown;
        QObject listener;
        c.listen(&listener, shown);
        c.settleOnStored();
        const auto failuresLogged = [&] {
            return errorLines().filter(c.failure).size();
        };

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
        EXPECT_EQ(shown, c.shown);
        EXPECT_EQ(stored, c.shown.last());
        EXPECT_EQ(failuresLogged(), 1);
    }
}

TEST_F(DbCellsTest, GlobalRulesOrderNewRulesFirstAndDeleteOnlyTheListed)
{
    cells().listen(globalRulesProvider(), watcher(), [](const AsyncValue<QList<Rule>>&) {});
    EXPECT_EQ(cells().read(globalRulesProvider()).state, AsyncState::loading);
    ASSERT_TRUE(QTest::qWaitFor([&] { return cells().read(globalRulesProvider()).state == AsyncState::data; }, 20000));
    EXPECT_TRUE(globalRules().value().isEmpty());

    wait(globalRules().put(rule(10, u"first.example"_s)));
    EXPECT_EQ(globalRules().value().front().order, u"a0"_s);
    auto second = globalRules().put(rule(11, u"second.example"_s));
    ASSERT_EQ(idsOf(globalRules().value()), (QList<qint64>{11, 10}));
    const QString secondKey = *globalRules().value().front().order;
    EXPECT_LT(secondKey, u"a0"_s);
    wait(std::move(second));
    expectRulesSettleOnStored();
    ASSERT_EQ(idsOf(globalRules().value()), (QList<qint64>{11, 10}));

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

    const PlacedRules asBuilt = placeRules(globalRules().value(), {rule(2, u"a.example"_s), rule(3, u"b.example"_s)});
    EXPECT_EQ(idsOf(asBuilt.shown), (QList<qint64>{3, 2, 1}));
    auto put = globalRules().putPlaced(asBuilt);
    EXPECT_TRUE(globalRules().value().isSharedWith(asBuilt.shown)) << "published without being built again";
    wait(std::move(put));
    expectRulesSettleOnStored();
    EXPECT_EQ(idsOf(globalRules().value()), (QList<qint64>{3, 2, 1}));

    const PlacedRules stale = placeRules(globalRules().value(), {rule(4, u"c.example"_s)});
    wait(globalRules().put(rule(5, u"meanwhile.example"_s)));
    auto late = globalRules().putPlaced(stale);
    EXPECT_EQ(idsOf(globalRules().value()), (QList<qint64>{4, 5, 3, 2, 1}));
    wait(std::move(late));
    expectRulesSettleOnStored();
    EXPECT_EQ(idsOf(globalRules().value()), (QList<qint64>{4, 5, 3, 2, 1}));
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

} // namespace
} // namespace tovra::testing
