#include "database/sql_connection.h"

#include "database/table_info.h"

#include <QFile>
#include <sqlite3.h>

#include <deque>
#include <tuple>

using namespace Qt::StringLiterals;

namespace tovra {

struct SqlRow::Cursor {
    struct Positions {
        const TableInfo* table;
        QString prefix;
        std::vector<int> at;
    };
    QHash<QString, int> names;
    bool namesRead = false;
    // A deque, so the lists handed out stay where they are as more are added.
    std::deque<Positions> positions;
};

bool SqlRow::isNull(int i) const { return sqlite3_column_type(stmt_, i) == SQLITE_NULL; }

qint64 SqlRow::integer(int i) const { return sqlite3_column_int64(stmt_, i); }

QString SqlRow::text(int i) const
{
    auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, i));
    return QString::fromUtf8(p, sqlite3_column_bytes(stmt_, i));
}

std::string_view SqlRow::utf8(int i) const
{
    auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, i));
    return {p ? p : "", size_t(sqlite3_column_bytes(stmt_, i))};
}

SqlValue SqlRow::value(int i) const
{
    switch (sqlite3_column_type(stmt_, i)) {
    case SQLITE_NULL:
        return std::monostate{};
    case SQLITE_INTEGER:
        return integer(i);
    default:
        return text(i);
    }
}

int SqlRow::columnCount() const { return sqlite3_column_count(stmt_); }

QString SqlRow::columnName(int i) const { return QString::fromUtf8(sqlite3_column_name(stmt_, i)); }

int SqlRow::columnIndex(const QString& name) const
{
    if (!cursor_->namesRead) {
        for (int i = columnCount() - 1; i >= 0; --i)
            cursor_->names.insert(columnName(i), i); // the first of equal names wins
        cursor_->namesRead = true;
    }
    return cursor_->names.value(name, -1);
}

SqlValue SqlRow::value(const QString& name) const
{
    int i = columnIndex(name);
    return i < 0 ? SqlValue{} : value(i);
}

const std::vector<int>& SqlRow::positions(const TableInfo& table, const QString& prefix) const
{
    for (const auto& p : cursor_->positions)
        if (p.table == &table && p.prefix == prefix)
            return p.at;
    std::vector<int> at;
    const QString lead = prefix.isEmpty() ? QString() : prefix + u'.';
    for (const auto& c : table.columns())
        at.push_back(columnIndex(lead + c.name));
    cursor_->positions.push_back({&table, prefix, std::move(at)});
    return cursor_->positions.back().at;
}

SqlConnection::SqlConnection(QString path) : path_(std::move(path)) {}

SqlConnection::~SqlConnection()
{
    for (auto* s : std::as_const(cache_))
        sqlite3_finalize(s);
    if (db_)
        sqlite3_close_v2(db_);
}

void SqlConnection::open()
{
    if (db_)
        return;
    // SQLite would create the file with the process's default mode; create it
    // first, private to the user (its journal files take the same mode).
    QFile file(path_);
    if (!file.exists() && file.open(QIODevice::WriteOnly | QIODevice::NewOnly, QFile::ReadOwner | QFile::WriteOwner))
        file.close();
    const QByteArray name = QFile::encodeName(path_);
    int rc = sqlite3_open_v2(name.constData(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc != SQLITE_OK) {
        std::string message = db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc);
        sqlite3_close_v2(db_);
        db_ = nullptr;
        throw SqliteException(rc, "Could not open " + name.toStdString() + ": " + message);
    }
    sqlite3_extended_result_codes(db_, 1);
    // Another process finishing a write holds its lock for a moment; wait for
    // it rather than fail the statement (and, at start-up, the whole run).
    sqlite3_busy_timeout(db_, kBusyTimeoutMs);
}

void SqlConnection::fail(int code, const QString& sql) const
{
    throw SqliteException(code, std::string(sqlite3_errmsg(db_)) + " (code " + std::to_string(code)
                                    + ") while running: " + sql.toStdString());
}

std::pair<sqlite3_stmt*, bool> SqlConnection::prepare(const QString& sql)
{
    if (!db_)
        throw SqliteException(SQLITE_MISUSE, "The database is not open");
    if (auto* s = cache_.value(sql))
        return inUse_.contains(s) ? std::pair{compile(sql), true} : std::pair{s, false};
    // Statements with a list of "?" differ by the list's length; keep the
    // cache from growing without bound. A statement that a select is
    // stepping through stays until that select ends.
    if (cache_.size() >= 128) {
        for (auto it = cache_.begin(); it != cache_.end();) {
            if (inUse_.contains(*it)) {
                ++it;
            } else {
                sqlite3_finalize(*it);
                it = cache_.erase(it);
            }
        }
    }
    sqlite3_stmt* stmt = compile(sql);
    cache_.insert(sql, stmt);
    return {stmt, false};
}

sqlite3_stmt* SqlConnection::compile(const QString& sql)
{
    const QByteArray text = sql.toUtf8();
    sqlite3_stmt* stmt = nullptr;
    const char* tail = nullptr;
    int rc = sqlite3_prepare_v3(db_, text.constData(), int(text.size()), SQLITE_PREPARE_PERSISTENT, &stmt, &tail);
    if (rc != SQLITE_OK)
        fail(rc, sql);
    if (!stmt) // only white space or a comment
        throw SqliteException(SQLITE_MISUSE, "Empty statement: " + sql.toStdString());
    if (tail && *tail && QByteArray(tail).trimmed() != ";" && !QByteArray(tail).trimmed().isEmpty()) {
        sqlite3_finalize(stmt);
        throw SqliteException(SQLITE_MISUSE, "More than one statement: " + sql.toStdString());
    }
    return stmt;
}

void SqlConnection::bind(sqlite3_stmt* stmt, const QList<SqlValue>& params)
{
    if (sqlite3_bind_parameter_count(stmt) != params.size())
        throw SqliteException(SQLITE_RANGE, "Statement expects " + std::to_string(sqlite3_bind_parameter_count(stmt))
                                                + " values, got " + std::to_string(params.size()));
    for (int i = 0; i < params.size(); ++i) {
        const auto& v = params[i];
        int rc = SQLITE_OK;
        if (const auto* n = std::get_if<qint64>(&v)) {
            rc = sqlite3_bind_int64(stmt, i + 1, *n);
        } else if (const auto* t = std::get_if<QString>(&v)) {
            const QByteArray utf8 = t->toUtf8();
            rc = sqlite3_bind_text64(stmt, i + 1, utf8.constData(), sqlite3_uint64(utf8.size()), SQLITE_TRANSIENT,
                                     SQLITE_UTF8);
        } else {
            rc = sqlite3_bind_null(stmt, i + 1);
        }
        if (rc != SQLITE_OK)
            fail(rc, QString::fromUtf8(sqlite3_sql(stmt)));
    }
}

SqlConnection::Running::Running(SqlConnection& c, const QString& sql, const QList<SqlValue>& params)
    : c_(c), stmt_(nullptr), cursor_(std::make_unique<SqlRow::Cursor>())
{
    std::tie(stmt_, own_) = c.prepare(sql);
    if (!own_)
        c.inUse_.append(stmt_);
    try {
        c.bind(stmt_, params);
    } catch (...) {
        release();
        throw;
    }
}

SqlConnection::Running::~Running() { release(); }

void SqlConnection::Running::release() noexcept
{
    if (own_) {
        sqlite3_finalize(stmt_);
        return;
    }
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
    c_.inUse_.removeOne(stmt_);
}

bool SqlConnection::Running::next()
{
    int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    c_.fail(rc, QString::fromUtf8(sqlite3_sql(stmt_)));
}

int SqlConnection::execute(const QString& sql, const QList<SqlValue>& params)
{
    Running run(*this, sql, params);
    while (run.next()) {
    }
    return sqlite3_changes(db_);
}

qint64 SqlConnection::lastInsertRowId() const { return db_ ? sqlite3_last_insert_rowid(db_) : 0; }

int SqlConnection::userVersion()
{
    int version = 0;
    select(u"PRAGMA user_version"_s, {}, [&](const SqlRow& r) { version = int(r.integer(0)); });
    return version;
}

void SqlConnection::setUserVersion(int version)
{
    // A pragma takes no parameters; the number is ours, never outside input.
    execute(u"PRAGMA user_version = %1"_s.arg(version));
}

void SqlConnection::begin()
{
    // Every transaction of the client writes, and most read first. Begun
    // deferred, the first read takes a shared lock, and the write after it
    // that finds another program's write lock is refused at once: SQLite
    // does not wait for a lock that the holder of a shared lock asks for,
    // as the two could wait for each other. Taking the write lock at the
    // start waits for it like any statement (kBusyTimeoutMs).
    if (depth_ == 0)
        execute(u"BEGIN IMMEDIATE"_s);
    ++depth_;
}

void SqlConnection::commit()
{
    if (depth_ == 1)
        execute(u"COMMIT"_s);
    --depth_;
    if (depth_ == 0) {
        committed_.append(pending_);
        pending_.clear();
    }
}

void SqlConnection::rollback() noexcept
{
    if (depth_ == 0)
        return;
    depth_ = 0;
    pending_.clear();
    if (db_ && !sqlite3_get_autocommit(db_))
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
}

void SqlConnection::noteUpdate(TableUpdate update)
{
    if (depth_ > 0)
        pending_.append(std::move(update));
    else
        committed_.append(std::move(update));
}

QList<TableUpdate> SqlConnection::takeCommittedUpdates() { return std::exchange(committed_, {}); }

} // namespace tovra
