#pragma once
#include "database/database.h"
#include "database/profiles_dao.h"
#include "database/proxy_groups_dao.h"
#include "database/rules_dao.h"
#include "database/scripts_dao.h"
#include "common/indexing.h"
#include "database/row_mapping.h"
#include "database/table_ops.h"

#include <QCoroTask>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace tovra::testing {

// A database file in a fresh temporary folder; raw SQL goes through a
// connection of its own, for fixtures and for checking what is stored.
class DbTest : public ::testing::Test {
protected:
    QString path() const { return dir_.filePath(QStringLiteral("database.sqlite")); }

    Database& db()
    {
        if (!db_)
            db_ = std::make_unique<Database>(path());
        return *db_;
    }
    void closeDb() { db_.reset(); }

    // Statements on a separate connection, outside the database object.
    void raw(const QString& sql, const QList<SqlValue>& params = {})
    {
        SqlConnection c(path());
        c.open();
        c.execute(sql, params);
    }
    QList<QList<SqlValue>> rows(const QString& sql, const QList<SqlValue>& params = {})
    {
        SqlConnection c(path());
        c.open();
        QList<QList<SqlValue>> out;
        c.select(sql, params, [&](const SqlRow& r) {
            QList<SqlValue> row;
            for (int i = 0; i < r.columnCount(); ++i)
                row.append(r.value(i));
            out.append(row);
        });
        return out;
    }
    SqlValue scalar(const QString& sql, const QList<SqlValue>& params = {})
    {
        auto r = rows(sql, params);
        return r.isEmpty() ? SqlValue{} : r.front().front();
    }
    QStringList schemaNames()
    {
        QStringList names;
        for (const auto& r : rows(QStringLiteral("SELECT name FROM sqlite_master WHERE name NOT LIKE 'sqlite_%'")))
            names.append(std::get<QString>(r.front()));
        return names;
    }

public:
    template <class T>
    static T wait(DbFuture<T> f, int timeoutMs = 20000)
    {
        return wait(awaited(std::move(f)), timeoutMs);
    }
    // Runs the event loop until the task ends; its error is thrown here.
    // (QCoro::waitFor never returns when the task throws.)
    template <class T>
    static T wait(QCoro::Task<T>&& t, int timeoutMs = 20000)
    {
        std::optional<Outcome<T>> out;
        collect(std::move(t), out);
        if (!QTest::qWaitFor([&] { return out.has_value(); }, timeoutMs))
            throw std::runtime_error("timed out");
        return out->take();
    }
    template <class T>
    static QCoro::Task<> collect(QCoro::Task<T> t, std::optional<Outcome<T>>& out)
    {
        Outcome<T> o;
        try {
            if constexpr (std::is_void_v<T>) {
                co_await t;
                o.value.emplace();
            } else {
                o.value.emplace(co_await t);
            }
        } catch (...) {
            o.error = std::current_exception();
        }
        out = std::move(o);
    }

protected:
    QTemporaryDir dir_;
    std::unique_ptr<Database> db_;
};

inline SqlValue text(const char* s) { return QString::fromUtf8(s); }

// Small records for fixtures.
inline Profile profile(qint64 id, const QString& label, std::optional<qint64> order = std::nullopt)
{
    Profile p;
    p.id = id;
    p.label = label;
    p.url = QStringLiteral("https://example.com/") + label;
    p.autoUpdateDuration = std::chrono::seconds(86400);
    p.order = order;
    return p;
}

inline Rule rule(qint64 id, const QString& content, std::optional<QString> order = std::nullopt)
{
    Rule r;
    r.id = id;
    r.ruleAction = RuleAction::DOMAIN_SUFFIX;
    r.content = content;
    r.ruleTarget = QStringLiteral("DIRECT");
    r.order = order;
    return r;
}

// A file at schema version 2 holding these rule lines as global rules, keyed
// as the client of that version keyed them: each rule written, and each next
// line of an import, before the first stored key. Its core read the keys
// descending, a link without a key last, so it matched `written` in the order
// given and then `unkeyed`. Gives the rules as stored.
inline QList<Rule> writeVersionTwoRules(const QString& path, const QStringList& written,
                                        const QStringList& unkeyed = {})
{
    QList<Rule> stored;
    std::optional<QString> first;
    for (const QString& line : written) {
        first = indexing().generateKeyBetween(std::nullopt, first);
        stored.append(Rule::parse(line));
        stored.last().order = first;
    }
    for (const QString& line : unkeyed)
        stored.append(Rule::parse(line));
    Database db(path);
    DbTest::wait(db.run<int>([&](SqlConnection& c) {
        for (const Rule& rule : stored) {
            upsert(c, db.rules, toCompanion(rule));
            upsert(c, db.profileRuleLinks,
                   toCompanion(ProfileRuleLink{std::nullopt, rule.id, std::nullopt, rule.order}));
        }
        c.setUserVersion(2);
        // Those builds never marked a file.
        c.execute(QStringLiteral("PRAGMA application_id = 0"));
        return 0;
    }));
    return stored;
}

} // namespace tovra::testing
