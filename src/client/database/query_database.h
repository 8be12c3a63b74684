#pragma once
// The query layer's database: one SQLite connection, opened by the first
// statement and used only on one long-lived database thread. Callers hand it
// work and get a QFuture back on their own thread (await it with QCoro).
// Writes say which tables they change; after each commit the database tells
// the watched queries of those tables, and of the tables the update rules
// extend a change to, to run again.
#include "database/sql_connection.h"
#include "database/table.h"
#include "database/query.h"

#include <QCoroFuture>
#include <QCoroTask>
#include <QFuture>
#include <QFutureWatcher>
#include <QHash>
#include <QMutex>
#include <QObject>
#include <QPointer>
#include <QPromise>
#include <QThread>

#include <atomic>
#include <exception>
#include <functional>
#include <memory>

namespace tovra {

// An upsert on the table's primary key: a row with a new key is inserted, an
// existing one overwritten in every column given. Gives the connection's last
// inserted row id, which an upsert that updated leaves unchanged.
qint64 upsertColumns(SqlConnection& c, const TableInfo& table, const ColumnValues& row);

// Tests the partial row first, as every insert does.
template <class Tbl, class Partial>
qint64 upsert(SqlConnection& c, const Tbl& table, const Partial& row)
{
    table.validateIntegrity(row, true);
    return upsertColumns(c, table, toColumns(row));
}

// The same for one of many rows of a table inside one transaction: `text`
// keeps the statement written for the previous row, so it is written again
// only when a row gives other columns, and the change is noted at the first.
struct UpsertText {
    ColumnValues columns;
    QString sql;
};
qint64 upsertColumns(SqlConnection& c, const TableInfo& table, const ColumnValues& row, UpsertText& text);

// Upserts many rows of one table, each tested and stored as upsert does,
// inside the caller's transaction.
template <class Tbl>
class UpsertRows {
public:
    UpsertRows(SqlConnection& c, const Tbl& table) : c_(c), table_(table) {}

    template <class Partial>
    void put(const Partial& row)
    {
        table_.validateIntegrity(row, true);
        upsertColumns(c_, table_, toColumns(row), text_);
    }

private:
    SqlConnection& c_;
    const Tbl& table_;
    UpsertText text_;
};

int deleteWhere(SqlConnection& c, const TableInfo& table, const SqlExpr& where);

// What the opening of the file says when another program held it locked
// (the opening is then tried again by the next statement), with SQLite's
// own text after it.
QString busyOpeningText(const QString& path, const char* sqliteText);

// Statements collected on the caller's thread and run later as one
// transaction. Rows are tested as they are added, so a bad row keeps the
// whole batch from running.
class Batch {
public:
    template <class Tbl, class Partial>
    void insertOnConflictUpdate(const Tbl& table, const Partial& row)
    {
        table.validateIntegrity(row, true);
        steps_.append([t = static_cast<const TableInfo*>(&table), cols = toColumns(row)](SqlConnection& c) {
            upsertColumns(c, *t, cols);
        });
    }
    void deleteWhere(const TableInfo& table, const SqlExpr& where);
    void customStatement(const QString& sql, const QList<SqlValue>& params, const QList<TableUpdate>& updates);

    bool isEmpty() const { return steps_.isEmpty(); }
    void runOn(SqlConnection& c) const;

private:
    QList<std::function<void(SqlConnection&)>> steps_;
};

// What a piece of work on the database thread gave: its value or its error.
// (Errors travel in the value rather than as a future's exception, which
// Qt reports as a cancellation.)
template <class T>
struct Outcome {
    std::optional<std::conditional_t<std::is_void_v<T>, std::monostate, T>> value;
    std::exception_ptr error;

    auto take()
    {
        if (error)
            std::rethrow_exception(error);
        if constexpr (!std::is_void_v<T>)
            return std::move(*value);
    }
};

template <class T>
using DbFuture = QFuture<Outcome<T>>;

struct MigrationStrategy {
    std::function<void(SqlConnection&)> onCreate;
    std::function<void(SqlConnection&, int from, int to)> onUpgrade;
    std::function<void(SqlConnection&)> beforeOpen;
};

class QueryDatabase : public QObject {
    Q_OBJECT
public:
    QueryDatabase(const QString& path, int schemaVersion, QList<UpdateRule> updateRules);
    ~QueryDatabase() override;

    int schemaVersion() const { return schemaVersion_; }
    QString path() const;

    // Runs `job` on the database thread. Writes it makes outside a
    // transaction commit one by one; the watchers hear of them afterwards.
    template <class T, class F>
    DbFuture<T> run(F job)
    {
        return post<T>(std::move(job), false);
    }

    // Runs `job` inside one transaction: committed when it returns, rolled
    // back when it throws.
    template <class T, class F>
    DbFuture<T> transaction(F job)
    {
        return post<T>(std::move(job), true);
    }

    DbFuture<void> batch(Batch batch);

    // How many commits that changed a table this database has made: a read
    // that runs on the database thread sees every one of them. Any thread.
    quint64 commitCount() const { return commits_.load(std::memory_order_acquire); }
    // The number of the last commit that changed one of these tables (0 when
    // none did). A read taken at that count or later has seen it. Any thread.
    quint64 lastCommitTo(const QSet<QString>& tables) const;

    // Waits for the database thread to finish its work and stops it; later
    // work fails. Subclasses call this first in their destructor, since the
    // thread uses their tables and migration.
    void close();

Q_SIGNALS:
    // Emitted on the database thread after a commit: every table changed,
    // with the update rules applied.
    void tablesUpdated(const QStringList& tables);

protected:
    virtual MigrationStrategy migration() = 0;

private:
    template <class T, class F>
    DbFuture<T> post(F job, bool asTransaction)
    {
        auto promise = std::make_shared<QPromise<Outcome<T>>>();
        DbFuture<T> future = promise->future();
        promise->start();
        auto work = [this, promise, job = std::move(job), asTransaction]() mutable {
            Outcome<T> outcome;
            try {
                SqlConnection& c = openedConnection();
                if (asTransaction)
                    c.begin();
                try {
                    if constexpr (std::is_void_v<T>) {
                        job(c);
                        outcome.value.emplace();
                    } else {
                        outcome.value.emplace(job(c));
                    }
                    if (asTransaction)
                        c.commit();
                    publishUpdates();
                } catch (...) {
                    c.rollback();
                    publishUpdates();
                    throw;
                }
            } catch (...) {
                outcome.value.reset();
                outcome.error = std::current_exception();
            }
            promise->addResult(std::move(outcome));
            promise->finish();
        };
        if (!enqueue(std::move(work))) {
            promise->addResult(
                Outcome<T>{std::nullopt, std::make_exception_ptr(SqliteException(21, "The database is closed"))});
            promise->finish();
        }
        return future;
    }

    bool enqueue(std::function<void()> work);
    SqlConnection& openedConnection();
    void publishUpdates();

    const int schemaVersion_;
    const QList<UpdateRule> rules_;
    std::unique_ptr<SqlConnection> connection_;
    QThread thread_;
    QObject* worker_ = nullptr;
    bool closed_ = false;
    // Touched on the database thread only.
    bool opened_ = false;
    std::exception_ptr openError_;
    // Written on the database thread after each commit, before its watchers
    // and its caller hear of it.
    std::atomic<quint64> commits_ = 0;
    mutable QMutex commitsLock_;
    QHash<QString, quint64> lastCommitTo_;
};

// A future of the database thread as a task of the caller's thread.
template <class T>
QCoro::Task<T> awaited(DbFuture<T> future)
{
    auto outcome = co_await future;
    co_return outcome.take();
}

// A watched query: runs once when made and again after every committed change
// to a table it reads. Lives on its owner's thread; destroying it (or its
// owner) ends the watch.
class QueryWatcher : public QObject {
    Q_OBJECT
public:
    using Runner = std::function<void(QueryWatcher*)>;
    QueryWatcher(QueryDatabase* db, QSet<QString> tables, Runner runner, QObject* owner);

    // Called by the runner when a run has delivered.
    void runFinished();

private:
    void start();
    void onTablesUpdated(const QStringList& tables);

    QSet<QString> tables_;
    Runner runner_;
    bool running_ = false;
    bool dirty_ = false;
};

// A query whose rows map to T: read once, or watched.
template <class T>
class Selectable {
public:
    using Read = std::function<T(SqlConnection&)>;
    Selectable(QueryDatabase* db, QSet<QString> tables, Read read)
        : db_(db), tables_(std::move(tables)), read_(std::move(read))
    {}

    DbFuture<T> future() const { return db_->run<T>(read_); }
    QCoro::Task<T> get() const { return awaited(future()); }

    // Calls onData with the result now and after every change to the tables
    // read; onError with the failure of a run.
    QueryWatcher* watch(QObject* owner, std::function<void(const T&)> onData,
                        std::function<void(std::exception_ptr)> onError = {}) const
    {
        return watchTagged(
            owner, [onData = std::move(onData)](const T& value, quint64) { onData(value); }, std::move(onError));
    }

    // The same, each result with the database's commit count at which it was
    // read: a result may reach its owner after a write that it does not show.
    QueryWatcher* watchTagged(QObject* owner, std::function<void(const T&, quint64 readAt)> onData,
                              std::function<void(std::exception_ptr)> onError = {}) const
    {
        using Tagged = std::pair<T, quint64>;
        auto runner = [db = db_, read = read_, onData = std::move(onData),
                       onError = std::move(onError)](QueryWatcher* w) {
            auto* fw = new QFutureWatcher<Outcome<Tagged>>(w);
            QObject::connect(fw, &QFutureWatcherBase::finished, w, [w, fw, onData, onError] {
                fw->deleteLater();
                QPointer<QueryWatcher> alive(w);
                Outcome<Tagged> outcome = fw->result();
                if (outcome.error) {
                    if (onError)
                        onError(outcome.error);
                } else {
                    onData(outcome.value->first, outcome.value->second);
                }
                if (alive)
                    alive->runFinished();
            });
            fw->setFuture(db->run<Tagged>([db, read](SqlConnection& c) {
                const quint64 readAt = db->commitCount();
                return Tagged{read(c), readAt};
            }));
        };
        return new QueryWatcher(db_, tables_, std::move(runner), owner);
    }

    const QSet<QString>& tables() const { return tables_; }
    // The last commit to a table this query reads (QueryDatabase::lastCommitTo).
    quint64 lastCommit() const { return db_->lastCommitTo(tables_); }

private:
    QueryDatabase* db_;
    QSet<QString> tables_;
    Read read_;
};

} // namespace tovra
