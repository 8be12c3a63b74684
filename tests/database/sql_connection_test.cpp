#include "db_fixture.h"

#include "database/query.h"

#include <functional>
#include <stdexcept>

namespace tovra::testing {
namespace {

using namespace Qt::StringLiterals;

class SqlConnectionTest : public DbTest {
protected:
    void SetUp() override
    {
        c_.open();
        c_.execute(u"CREATE TABLE t (id INTEGER PRIMARY KEY, name TEXT)"_s);
        for (qint64 i = 1; i <= 3; ++i)
            c_.execute(u"INSERT INTO t (id, name) VALUES (?, ?)"_s, {i, u"n"_s + QString::number(i)});
    }

    SqlConnection c_{path()};
};

// A row handler that runs statements of its own on the connection leaves the
// select it is called from stepping on: whether it asks for that very
// statement again or for so many others that the kept statements are let go.
TEST_F(SqlConnectionTest, StatementsRunFromARowHandlerLeaveTheRunningSelectIntact)
{
    const QString outer = u"SELECT id FROM t ORDER BY id"_s;
    const struct {
        const char* name;
        std::function<void(SqlConnection&)> inside;
    } cases[] = {
        {"the same statement",
         [&](SqlConnection& c) {
             qint64 rows = 0;
             c.select(outer, {}, [&](const SqlRow&) { ++rows; });
             EXPECT_EQ(rows, 3);
         }},
        {"more statements than are kept",
         [](SqlConnection& c) {
             for (int i = 0; i < 300; ++i)
                 c.execute(u"SELECT %1"_s.arg(i));
         }},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.name);
        QList<qint64> seen;
        // A select whose statement was reset under it starts over on every
        // row and never ends: stop it once it has gone past the table.
        EXPECT_NO_THROW(c_.select(outer, {}, [&](const SqlRow& row) {
            seen.append(row.integer(0));
            if (seen.size() > 3)
                throw std::runtime_error("the select went back to an earlier row");
            each.inside(c_);
        }));
        EXPECT_EQ(seen, (QList<qint64>{1, 2, 3}));
    }
}

// A mapping that holds the columns' places of one table keeps them while the
// places of another table are looked up.
TEST_F(SqlConnectionTest, ColumnPlacesStayWhileOtherTablesAreLookedUp)
{
    const RulesTable rules;
    const ProfileRuleLinksTable links;
    const ProfilesTable profiles;
    c_.select(u"SELECT 7 AS \"id\", 8 AS \"rule_id\""_s, {}, [&](const SqlRow& row) {
        const std::vector<int>& first = row.positions(rules, {});
        row.positions(links, {});
        row.positions(profiles, {});
        EXPECT_EQ(first.front(), 0);
        EXPECT_EQ(first.at(1), -1);
        EXPECT_EQ(row.positions(links, {}).at(2), 1);
    });
}

// A list of values matches the same whether it is short or beyond what one
// statement takes as "?" marks; texts, integers and NULL alike.
TEST_F(SqlConnectionTest, InListsOfAnyLengthMatchTheirValues)
{
    const auto longList = [](QList<SqlValue> head) {
        for (qint64 i = 1000; head.size() < 300'000; ++i)
            head.append(i);
        return head;
    };
    const struct {
        const char* name;
        QList<SqlValue> list;
        QList<qint64> in;
        QList<qint64> notIn;
    } cases[] = {
        {"short", {qint64(2), u"x"_s}, {2}, {1, 3}},
        {"long", longList({qint64(2), u"x"_s}), {2}, {1, 3}},
        {"short, by name", {u"n3"_s, qint64(5)}, {3}, {1, 2}},
        {"long, by name", longList({u"n3"_s}), {3}, {1, 2}},
        {"empty", {}, {}, {1, 2, 3}},
        {"long, with NULL", longList({SqlValue{}, qint64(1)}), {1}, {}},
    };
    const SqlExpr id{u"id"_s, {}};
    const SqlExpr name{u"name"_s, {}};
    for (const auto& each : cases) {
        SCOPED_TRACE(each.name);
        const bool byName = QByteArray(each.name).contains("name");
        const auto ids = [&](const SqlExpr& where) {
            QList<qint64> out;
            c_.select(u"SELECT id FROM t WHERE "_s + where.sql + u" ORDER BY id"_s, where.params,
                      [&](const SqlRow& row) { out.append(row.integer(0)); });
            return out;
        };
        EXPECT_EQ(ids(sql::isIn(byName ? name : id, each.list)), each.in);
        EXPECT_EQ(ids(sql::isNotIn(byName ? name : id, each.list)), each.notIn);
    }
}

} // namespace
} // namespace tovra::testing
