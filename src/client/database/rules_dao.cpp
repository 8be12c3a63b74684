#include "database/rules_dao.h"

#include "common/indexing.h"
#include "database/row_mapping.h"
#include "database/table_ops.h"

#include <QSet>

namespace tovra {

using namespace Qt::StringLiterals;

namespace {
using RuleCol = RulesTable::Columns;
using LinkCol = ProfileRuleLinksTable::Columns;

SqlValue sceneName(RuleScene scene) { return SqlCodec<RuleScene>::write(scene); }
} // namespace

sql::Select RulesDao::getSelectStatement(std::optional<qint64> profileId, std::optional<RuleScene> scene) const
{
    const auto& r = db_.rules;
    const auto& l = db_.profileRuleLinks;
    sql::Select select(r);
    select.innerJoin(l, sql::equals(l.col(LinkCol::ruleId), r.col(RuleCol::id)));
    if (!profileId)
        select.where(sql::isNull(l.col(LinkCol::profileId)));
    else
        select.where(
            sql::equals(l.col(LinkCol::profileId), *profileId)
            && (scene ? sql::equals(l.col(LinkCol::scene), sceneName(*scene)) : sql::isNull(l.col(LinkCol::scene))));
    select.orderBy(l.col(LinkCol::order));
    return select;
}

// Each joined row gives the rule and the order key of the link it came through.
Selectable<QList<Rule>> RulesDao::rulesOf(const sql::Select& select) const
{
    const auto* r = &db_.rules;
    const auto* l = &db_.profileRuleLinks;
    const QString rulesPrefix = select.prefixFor(*r);
    const QString linksPrefix = select.prefixFor(*l);
    const int orderColumn = l->columnIndex(LinkCol::order);
    return selectList<Rule>(db_, select, [=](const SqlRow& row) {
        const int at = row.positions(*l, linksPrefix)[size_t(orderColumn)];
        std::optional<QString> order;
        if (at >= 0 && !row.isNull(at))
            order = row.text(at);
        return toRule(r->map(row, rulesPrefix), order);
    });
}

Selectable<QList<Rule>> RulesDao::query(std::optional<qint64> profileId, std::optional<RuleScene> scene) const
{
    return rulesOf(getSelectStatement(profileId, scene));
}

Selectable<QList<Rule>> RulesDao::queryGlobalAddedRules() const { return query(std::nullopt, std::nullopt); }

Selectable<QList<Rule>> RulesDao::queryProfileCustomRules(qint64 profileId) const
{
    return query(profileId, RuleScene::custom);
}

Selectable<QList<Rule>> RulesDao::queryAddedRules(qint64 profileId) const
{
    const auto& r = db_.rules;
    const auto& l = db_.profileRuleLinks;
    sql::Select disabled(l);
    disabled.only(l.col(LinkCol::ruleId))
        .where(sql::equals(l.col(LinkCol::profileId), profileId)
               && sql::equals(l.col(LinkCol::scene), sceneName(RuleScene::disabled)));

    const SqlExpr global = sql::isNull(l.col(LinkCol::profileId));
    sql::Select select(r);
    select.innerJoin(l, sql::equals(l.col(LinkCol::ruleId), r.col(RuleCol::id)))
        .where((sql::isNull(l.col(LinkCol::profileId))
                || (sql::equals(l.col(LinkCol::profileId), profileId)
                    && sql::equals(l.col(LinkCol::scene), sceneName(RuleScene::added))))
               && sql::isNotIn(l.col(LinkCol::ruleId), disabled))
        // Global rows (1) before the profile's rows (NULL, last when descending).
        .orderBy(sql::caseWhen(global, {u"1"_s, {}}, {u"1"_s, {}}), true)
        // The global rows as the rules list shows them, the first to match on
        // top (the profile's rows have no such key).
        .orderBy(sql::caseWhen(global, {u"1"_s, {}}, l.col(LinkCol::order)))
        .orderBy(l.col(LinkCol::order), true, sql::Nulls::Last);
    return rulesOf(select);
}

namespace {

// The global links as stored: the rules that have one, and the first key.
struct GlobalLinks {
    QSet<qint64> linked;
    std::optional<QString> first;
};

GlobalLinks globalLinks(SqlConnection& c, std::optional<qint64> only = std::nullopt)
{
    GlobalLinks links;
    c.select(u"SELECT min(\"order\") FROM profile_rule_mapping WHERE profile_id IS NULL"_s, {},
             [&](const SqlRow& row) {
                 if (!row.isNull(0))
                     links.first = row.text(0);
             });
    const QString which = only ? u" AND rule_id = ?"_s : QString();
    c.select(u"SELECT rule_id FROM profile_rule_mapping WHERE profile_id IS NULL"_s + which,
             only ? QList<SqlValue>{*only} : QList<SqlValue>{},
             [&](const SqlRow& row) { links.linked.insert(row.integer(0)); });
    return links;
}

// Keys for `count` new rules before every stored global rule, ascending: the
// first new rule comes first.
QStringList keysBefore(const std::optional<QString>& first, qsizetype count)
{
    QStringList keys(count);
    std::optional<QString> next = first;
    for (qsizetype i = count - 1; i >= 0; --i) {
        keys[i] = indexing().generateKeyBetween(std::nullopt, next);
        next = keys[i];
    }
    return keys;
}

} // namespace

QCoro::Task<qint64> RulesDao::putGlobalRule(Rule rule) const
{
    // The link is always written: whether the rule's upsert inserted or
    // updated cannot be told from the connection's last row id.
    return awaited(db_.transaction<qint64>([db = &db_, rule = std::move(rule)](SqlConnection& c) {
        upsert(c, db->rules, toCompanion(rule));
        std::optional<QString> order = rule.order;
        if (!order || order->isEmpty()) {
            // A linked rule keeps its key (the upsert below leaves the order
            // out); a new one goes before every stored rule.
            const GlobalLinks links = globalLinks(c, rule.id);
            order = links.linked.contains(rule.id) ? std::nullopt : rule.autoOrder(links.first).order;
        }
        ProfileRuleLinksCompanion row = toCompanion(ProfileRuleLink{std::nullopt, rule.id, std::nullopt, order});
        if (!order)
            row.order = decltype(row.order)::absent();
        return upsert(c, db->profileRuleLinks, row);
    }));
}

QCoro::Task<void> RulesDao::putGlobalRules(QList<Rule> rules) const
{
    return awaited(db_.transaction<void>([db = &db_, rules = std::move(rules)](SqlConnection& c) {
        // The places come from what is stored, inside the transaction (a
        // list on screen may be behind it): the new rules go before every
        // stored global rule, in their order; a rule that is linked already
        // keeps its place.
        GlobalLinks links = globalLinks(c);
        QList<qint64> fresh;
        for (const Rule& rule : rules) {
            if (!links.linked.contains(rule.id)) {
                links.linked.insert(rule.id);
                fresh.append(rule.id);
            }
        }
        const QStringList keys = keysBefore(links.first, fresh.size());
        UpsertRows rulesOut(c, db->rules);
        for (const Rule& rule : rules)
            rulesOut.put(toCompanion(rule));
        UpsertRows linksOut(c, db->profileRuleLinks);
        for (qsizetype i = 0; i < fresh.size(); ++i)
            linksOut.put(toCompanion(ProfileRuleLink{std::nullopt, fresh[i], std::nullopt, keys[i]}));
    }));
}

QCoro::Task<void> RulesDao::delRules(QList<qint64> ids) const
{
    QList<SqlValue> values(ids.cbegin(), ids.cend());
    // The links go with their rules: the schema's cascade is declared but
    // foreign keys are off (a replaced rule row would take its links along),
    // so left behind they would pile up and skew where an import places its
    // keys.
    return awaited(db_.transaction<void>([db = &db_, values = std::move(values)](SqlConnection& c) {
        deleteWhere(c, db->profileRuleLinks, sql::isIn(db->profileRuleLinks.col(LinkCol::ruleId), values));
        deleteWhere(c, db->rules, sql::isIn(db->rules.col(RuleCol::id), values));
    }));
}

void RulesDao::restoreWithBatch(Batch& batch, const QList<Rule>& rules, const QList<ProfileRuleLink>& links) const
{
    QList<RulesCompanion> ruleRows;
    QList<SqlValue> ruleIds;
    for (const auto& rule : rules) {
        ruleRows.append(toCompanion(rule));
        ruleIds.append(rule.id);
    }
    tovra::setAll(batch, db_.rules, ruleRows, sql::isNotIn(db_.rules.col(RuleCol::id), ruleIds));

    const QStringList keys = indexing().generateNKeysBetween(int(links.size()));
    QList<ProfileRuleLinksCompanion> linkRows;
    QList<SqlValue> linkIds;
    for (qsizetype i = 0; i < links.size(); ++i) {
        linkRows.append(toCompanion(links[i], keys[i]));
        linkIds.append(links[i].key());
    }
    tovra::setAll(batch, db_.profileRuleLinks, linkRows, sql::isNotIn(db_.profileRuleLinks.col(LinkCol::id), linkIds));
}

void RulesDao::resetOrders(SqlConnection& c) const
{
    const auto& l = db_.profileRuleLinks;
    sql::Select select(l);
    select.orderBy(l.col(LinkCol::scene), false, sql::Nulls::First)
        .orderBy(l.col(LinkCol::order), true, sql::Nulls::Last)
        .orderBy(l.col(LinkCol::id), true);
    const auto statement = select.statement();
    QList<ProfileRuleLink> links;
    c.select(statement.sql, statement.params, [&](const SqlRow& row) { links.append(toLink(l.map(row))); });

    const QStringList keys = indexing().generateNKeysBetween(int(links.size()));
    c.begin();
    try {
        for (qsizetype i = 0; i < links.size(); ++i)
            upsert(c, l, toCompanion(links[i], keys[i]));
        c.commit();
    } catch (...) {
        c.rollback();
        throw;
    }
}

} // namespace tovra
