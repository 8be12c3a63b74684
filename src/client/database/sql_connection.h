#pragma once
// One SQLite connection, used from one thread only (the database thread).
// Statements bind every value with "?"; prepared statements are kept and
// reused, so a query that runs again after each change pays for parsing once.
#include "database/sql_value.h"
#include "database/table_updates.h"

#include <QHash>

#include <memory>
#include <string_view>
#include <utility>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace tovra {

class TableInfo;

// The current row of a running select. Values are read by position; names and
// the positions of a table's columns are worked out once per statement.
class SqlRow {
public:
    bool isNull(int i) const;
    qint64 integer(int i) const;
    QString text(int i) const;
    // The text's UTF-8 bytes, valid until the next read of this row.
    std::string_view utf8(int i) const;
    // The value in the storage class SQLite holds it in (REAL and BLOB read as text).
    SqlValue value(int i) const;
    int columnCount() const;
    QString columnName(int i) const;
    // -1 when the result has no column of that name.
    int columnIndex(const QString& name) const;
    SqlValue value(const QString& name) const;
    // Where each column of the table stands in this result, looked up by the
    // prefix followed by "." and the column's name (or the bare name without a
    // prefix); -1 for a column that the result lacks. The list stays valid
    // while the select runs, whatever other tables are looked up meanwhile.
    const std::vector<int>& positions(const TableInfo& table, const QString& prefix) const;

private:
    friend class SqlConnection;
    struct Cursor;
    SqlRow(sqlite3_stmt* stmt, Cursor* cursor) : stmt_(stmt), cursor_(cursor) {}
    sqlite3_stmt* stmt_;
    Cursor* cursor_;
};

class SqlConnection {
public:
    // How long a statement waits for a lock that another connection holds
    // before it fails with "database is locked".
    static constexpr int kBusyTimeoutMs = 5000;

    explicit SqlConnection(QString path);
    ~SqlConnection();
    SqlConnection(const SqlConnection&) = delete;
    SqlConnection& operator=(const SqlConnection&) = delete;

    // Opens the file for reading and writing; a missing file is created
    // readable and writable by the user only.
    void open();
    bool isOpen() const { return db_ != nullptr; }
    const QString& path() const { return path_; }

    // Runs one statement to its end; gives the number of rows it changed.
    int execute(const QString& sql, const QList<SqlValue>& params = {});

    // Runs a select and hands each row to `onRow`, which may run further
    // statements on this connection.
    template <class F>
    void select(const QString& sql, const QList<SqlValue>& params, F&& onRow)
    {
        Running run(*this, sql, params);
        while (run.next())
            onRow(run.row());
    }

    qint64 lastInsertRowId() const;
    int userVersion();
    void setUserVersion(int version);

    // Transactions, each holding the write lock from its start (waiting for
    // it as any statement waits). Updates noted inside one are handed out
    // only after commit.
    void begin();
    void commit();
    void rollback() noexcept;
    bool inTransaction() const { return depth_ > 0; }

    // Writes say what they changed; the database tells watched queries after
    // the change is committed.
    void noteUpdate(TableUpdate update);
    QList<TableUpdate> takeCommittedUpdates();

private:
    // A prepared statement in use: bound, stepped and reset when done.
    class Running {
    public:
        Running(SqlConnection& c, const QString& sql, const QList<SqlValue>& params);
        ~Running();
        bool next();
        SqlRow row() { return SqlRow(stmt_, cursor_.get()); }

    private:
        void release() noexcept;

        SqlConnection& c_;
        sqlite3_stmt* stmt_;
        // A statement of its own, not the cache's: the cached one was in use.
        bool own_ = false;
        std::unique_ptr<SqlRow::Cursor> cursor_;
    };

    // The prepared statement for the text, and whether it is the caller's to
    // finalize: a statement in use by a running select is never handed out
    // again (nor finalized) before that select ends, so a statement run from
    // inside a row handler gets one of its own.
    std::pair<sqlite3_stmt*, bool> prepare(const QString& sql);
    sqlite3_stmt* compile(const QString& sql);
    void bind(sqlite3_stmt* stmt, const QList<SqlValue>& params);
    [[noreturn]] void fail(int code, const QString& sql) const;

    QString path_;
    sqlite3* db_ = nullptr;
    QHash<QString, sqlite3_stmt*> cache_;
    // The cached statements that a Running holds now.
    QList<sqlite3_stmt*> inUse_;
    int depth_ = 0;
    QList<TableUpdate> pending_;
    QList<TableUpdate> committed_;
};

} // namespace tovra
