/*
 * Runs all database work on one thread and tells watchers what changed. Work is queued to a worker
 * object, whose thread opens the file on first use, runs the job and then publishes the committed
 * changes. Publishing records the commit number for each table before it emits tablesUpdated,
 * which QueryWatcher receives on its owner's thread to run its query again. The write helpers and
 * Batch steps note the tables they touch, and without those notes no watcher would hear of a
 * write.
 */
#include "database/query_database.h"

#include "database/write_refusal.h"

#include <algorithm>

#include <QCoreApplication>
#include <QMetaObject>

namespace tovra {

using namespace Qt::StringLiterals;

namespace {

// The upsert of a row giving these columns, and the row's values in order.
QString upsertSql(const TableInfo& table, const ColumnValues& row)
{
    const QString name = quoteIdentifier(table.actualTableName());
    // An empty column list is not valid in the general form below, so a row giving nothing takes
    // the table's defaults.
    if (row.isEmpty())
        return u"INSERT INTO "_s + name + u" DEFAULT VALUES"_s;
    QStringList columns, marks, updates;
    // In an upsert, excluded names the row that could not be inserted. For columns id and name the
    // update part is id = excluded.id, name = excluded.name; columns not given keep their stored
    // values.
    const QString excluded = quoteIdentifier(u"excluded"_s);
    for (const auto& v : row) {
        const QString col = quoteIdentifier(v.column);
        columns.append(col);
        marks.append(u"?"_s);
        updates.append(col + u" = "_s + excluded + u'.' + col);
    }
    return u"INSERT INTO "_s + name + u" ("_s + columns.join(u", "_s) + u") VALUES ("_s + marks.join(u", "_s)
           + u") ON CONFLICT ("_s + quoteIdentifier(table.primaryKey()) + u") DO UPDATE SET "_s + updates.join(u", "_s);
}

QList<SqlValue> valuesOf(const ColumnValues& row)
{
    QList<SqlValue> params;
    params.reserve(row.size());
    for (const auto& v : row)
        params.append(v.value);
    return params;
}

bool sameColumns(const ColumnValues& a, const ColumnValues& b)
{
    // The order of columns counts as well as their names, because values are bound by position.
    // Rows of different length compare unequal.
    return std::equal(a.cbegin(), a.cend(), b.cbegin(), b.cend(),
                      [](const ColumnValue& x, const ColumnValue& y) { return x.column == y.column; });
}

} // namespace

QString busyOpeningText(const QString& path, const char* sqliteText)
{
    // Both texts go into one arg call, so a percent sign followed by a digit in the path is not
    // taken for a placeholder.
    return u"Another program is using the database file %1 and keeps it locked, so the client could not "
           u"prepare it. Close the other program (for example a database viewer that has the file open), "
           u"then press Retry.\n\nSQLite said: %2"_s
        .arg(path, QString::fromUtf8(sqliteText));
}

qint64 upsertColumns(SqlConnection& c, const TableInfo& table, const ColumnValues& row)
{
    UpsertText text;
    return upsertColumns(c, table, row, text);
}

qint64 upsertColumns(SqlConnection& c, const TableInfo& table, const ColumnValues& row, UpsertText& text)
{
    // Taken before the text is filled in below, since an empty text is what marks the first row.
    const bool first = text.sql.isEmpty();
    if (first || !sameColumns(row, text.columns)) {
        text.sql = upsertSql(table, row);
        text.columns = row;
    }
    c.execute(text.sql, valuesOf(row));
    if (first)
        c.noteUpdate({table.actualTableName(), UpdateKind::Insert});
    return c.lastInsertRowId();
}

int deleteWhere(SqlConnection& c, const TableInfo& table, const SqlExpr& where)
{
    int n = c.execute(u"DELETE FROM "_s + quoteIdentifier(table.actualTableName()) + u" WHERE "_s + where.sql,
                      where.params);
    // The delete is noted even when it matched no row.
    c.noteUpdate({table.actualTableName(), UpdateKind::Delete});
    return n;
}

void Batch::deleteWhere(const TableInfo& table, const SqlExpr& where)
{
    // The condition is copied but the table is held by address, so the table must live until the
    // batch has run.
    steps_.append([t = &table, where](SqlConnection& c) { tovra::deleteWhere(c, *t, where); });
}

void Batch::customStatement(const QString& sql, const QList<SqlValue>& params, const QList<TableUpdate>& updates)
{
    steps_.append([sql, params, updates](SqlConnection& c) {
        c.execute(sql, params);
        // The SQL is not examined for table names; watchers learn only of the updates the caller
        // lists.
        for (const auto& u : updates)
            c.noteUpdate(u);
    });
}

void Batch::runOn(SqlConnection& c) const
{
    // Steps run in the order added, and one that throws stops the rest. The transaction that
    // undoes the earlier steps comes from QueryDatabase::batch, not from here.
    for (const auto& step : steps_)
        step(c);
}

QueryDatabase::QueryDatabase(const QString& path, int schemaVersion, QList<UpdateRule> updateRules)
    : schemaVersion_(schemaVersion), rules_(std::move(updateRules)), connection_(std::make_unique<SqlConnection>(path))
{
    thread_.setObjectName(u"database"_s);
    // The worker has no parent because Qt does not move an object with a parent to another thread.
    // The file stays unopened here: opening needs the virtual migration(), which cannot reach a
    // subclass during construction.
    worker_ = new QObject;
    worker_->moveToThread(&thread_);
    thread_.start();
}

QueryDatabase::~QueryDatabase() { close(); }

QString QueryDatabase::path() const { return connection_->path(); }

void QueryDatabase::close()
{
    if (closed_)
        return;
    // Set before the quit is queued, so that enqueue takes no work that would land behind it.
    closed_ = true;
    // Work already handed over still runs; the quit is queued behind it.
    // Without an application object, events no longer flow: stop at once.
    if (QCoreApplication::instance())
        QMetaObject::invokeMethod(
            worker_, [this] { thread_.quit(); }, Qt::QueuedConnection);
    else
        thread_.quit();
    // The worker belongs to the thread, so it may be deleted only after the thread has ended.
    thread_.wait();
    delete worker_;
    worker_ = nullptr;
}

bool QueryDatabase::enqueue(std::function<void()> work)
{
    if (closed_)
        return false;
    // Queued calls run one at a time in the order posted. On false, post() completes the future
    // itself with an error.
    return QMetaObject::invokeMethod(worker_, std::move(work), Qt::QueuedConnection);
}

DbFuture<void> QueryDatabase::batch(Batch batch)
{
    return transaction<void>([batch = std::move(batch)](SqlConnection& c) { batch.runOn(c); });
}

// The opening sequence, on the first statement of the run. A failure is kept
// and fails every later statement without a new attempt, except a lock that
// another program held past the busy wait: the opening left the file as it
// was, and the next statement tries it again, once that program lets go.
SqlConnection& QueryDatabase::openedConnection()
{
    if (openError_)
        std::rethrow_exception(openError_);
    if (opened_)
        return *connection_;
    SqlConnection& c = *connection_;
    try {
        c.open();
        const int version = c.userVersion();
        const MigrationStrategy m = migration();
        // Creation or upgrade and the new version are one transaction, so a
        // failure leaves the file as it was.
        if (version != schemaVersion_) {
            // With a schema version of 3, a file at 0, SQLite's value for a new file, is created,
            // and one at 2 gets onUpgrade from 2 to 3. Any other difference also goes to
            // onUpgrade, even a file version above the schema's.
            c.begin();
            if (version == 0) {
                if (m.onCreate)
                    m.onCreate(c);
            } else if (m.onUpgrade) {
                m.onUpgrade(c, version, schemaVersion_);
            }
            if (m.beforeOpen)
                m.beforeOpen(c);
            // The version is part of the transaction, so it is stored only together with the
            // finished tables.
            c.setUserVersion(schemaVersion_);
            c.commit();
        } else if (m.beforeOpen) {
            m.beforeOpen(c);
        }
        c.takeCommittedUpdates(); // nobody watches before the file is open
        opened_ = true;
    } catch (const SqliteException& e) {
        c.rollback();
        if (writeRefusalOf(std::current_exception()) != WriteRefusal::busy) {
            openError_ = std::current_exception();
            throw;
        }
        throw SqliteException(e.code(), busyOpeningText(c.path(), e.what()).toStdString());
    } catch (...) {
        c.rollback();
        openError_ = std::current_exception();
        throw;
    }
    return c;
}

void QueryDatabase::publishUpdates()
{
    const auto updates = connection_->takeCommittedUpdates();
    if (updates.isEmpty())
        return;
    const auto names = updatedTableNames(propagateUpdates(updates, rules_));
    // A relaxed load is enough, as only this thread changes the counter.
    const quint64 commit = commits_.load(std::memory_order_relaxed) + 1;
    {
        const QMutexLocker locked(&commitsLock_);
        for (const QString& name : names)
            lastCommitTo_.insert(name, commit);
    }
    // The count is released after the table entries, so a thread that sees commit 7 also finds 7
    // recorded for its tables. The signal comes last for the same reason.
    commits_.store(commit, std::memory_order_release);
    Q_EMIT tablesUpdated(QStringList(names.cbegin(), names.cend()));
}

quint64 QueryDatabase::lastCommitTo(const QSet<QString>& tables) const
{
    const QMutexLocker locked(&commitsLock_);
    quint64 last = 0;
    // A table without an entry counts as 0.
    for (const QString& table : tables)
        last = std::max(last, lastCommitTo_.value(table));
    return last;
}

QueryWatcher::QueryWatcher(QueryDatabase* db, QSet<QString> tables, Runner runner, QObject* owner)
    : QObject(owner), tables_(std::move(tables)), runner_(std::move(runner))
{
    // Connecting before the first run means a commit made during that run is not missed. The
    // queued connection moves the call to the watcher's thread, so running_ and dirty_ need no
    // lock.
    connect(db, &QueryDatabase::tablesUpdated, this, &QueryWatcher::onTablesUpdated, Qt::QueuedConnection);
    start();
}

void QueryWatcher::start()
{
    running_ = true;
    // Cleared before the run starts, so that it records only changes reported from then on.
    dirty_ = false;
    runner_(this);
}

void QueryWatcher::runFinished()
{
    running_ = false;
    // Three changes reported during one run lead to a single further run. A runner that does not
    // call runFinished leaves the watcher waiting for good.
    if (dirty_)
        start();
}

void QueryWatcher::onTablesUpdated(const QStringList& tables)
{
    bool mine = false;
    for (const auto& t : tables)
        mine = mine || tables_.contains(t);
    if (!mine)
        return;
    // Runs do not overlap, so an older result cannot arrive after a newer one.
    if (running_)
        dirty_ = true;
    else
        start();
}

} // namespace tovra
