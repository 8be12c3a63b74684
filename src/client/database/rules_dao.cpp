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
    // A link without a key has no place of its own: it comes after the keyed ones.
    select.orderBy(l.col(LinkCol::order), false, sql::Nulls::Last);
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
        // top, a row without a key last (the profile's rows have no such key).
        .orderBy(sql::caseWhen(global, {u"1"_s, {}}, l.col(LinkCol::order)), false, sql::Nulls::Last)
        .orderBy(l.col(LinkCol::order), true, sql::Nulls::Last);
    return rulesOf(select);
}

namespace {

// Where new global rules go, from the stored keys: a rule that matches on
// its own terms goes before the first key; a final rule, which matches all
// that comes to it, goes first among the stored final rules, so that it is
// the one that matches; with no final rule stored, after the last rule. A
// final rule can stand mid-list (an older build kept its place there), and
// one put after it would never match.
struct GlobalPlaces {
    std::optional<QString> first;
    // The new final rules go between these two keys.
    std::optional<QString> beforeFinals;
    std::optional<QString> firstFinal;

    // Keys for `open` new rules that are not final and `finals` that are,
    // each ascending in the order given.
    std::pair<QStringList, QStringList> keys(qsizetype open, qsizetype finals) const
    {
        QStringList finalKeys(finals);
        std::optional<QString> after = beforeFinals;
        for (qsizetype i = 0; i < finals; ++i) {
            finalKeys[i] = indexing().generateKeyBetween(after, firstFinal);
            after = finalKeys[i];
        }
        QStringList openKeys(open);
        std::optional<QString> next = finals > 0 && (!first || finalKeys.front() < *first) ? finalKeys.front() : first;
        for (qsizetype i = open - 1; i >= 0; --i) {
            openKeys[i] = indexing().generateKeyBetween(std::nullopt, next);
            next = openKeys[i];
        }
        return {openKeys, finalKeys};
    }
};

std::optional<QString> oneKey(SqlConnection& c, const QString& sql, const QList<SqlValue>& params = {})
{
    std::optional<QString> key;
    c.select(sql, params, [&](const SqlRow& row) {
        if (!row.isNull(0))
            key = row.text(0);
    });
    return key;
}

GlobalPlaces globalPlaces(SqlConnection& c)
{
    GlobalPlaces places;
    places.first = oneKey(c, u"SELECT min(\"order\") FROM profile_rule_mapping WHERE profile_id IS NULL"_s);
    places.firstFinal = oneKey(c,
                               u"SELECT min(l.\"order\") FROM profile_rule_mapping l JOIN rules r ON r.id = l.rule_id "
                               u"WHERE l.profile_id IS NULL AND r.rule_action = ?"_s,
                               {SqlCodec<RuleAction>::write(RuleAction::MATCH)});
    places.beforeFinals = places.firstFinal
                              ? oneKey(c,
                                       u"SELECT max(\"order\") FROM profile_rule_mapping "
                                       u"WHERE profile_id IS NULL AND \"order\" < ?"_s,
                                       {*places.firstFinal})
                              : oneKey(c, u"SELECT max(\"order\") FROM profile_rule_mapping WHERE profile_id IS NULL"_s);
    return places;
}

// The rules that have a global link (only that one, when given).
QSet<qint64> globallyLinked(SqlConnection& c, std::optional<qint64> only = std::nullopt)
{
    QSet<qint64> linked;
    const QString which = only ? u" AND rule_id = ?"_s : QString();
    c.select(u"SELECT rule_id FROM profile_rule_mapping WHERE profile_id IS NULL"_s + which,
             only ? QList<SqlValue>{*only} : QList<SqlValue>{},
             [&](const SqlRow& row) { linked.insert(row.integer(0)); });
    return linked;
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
            // out); a new one takes its place from the stored keys.
            if (globallyLinked(c, rule.id).isEmpty()) {
                const GlobalPlaces places = globalPlaces(c);
                order = rule.isFinal() ? places.keys(0, 1).second.front() : rule.autoOrder(places.first).order;
            } else {
                order.reset();
            }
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
        // stored global rule and the new final rules first among the
        // stored final rules, each in their order; a rule that is linked
        // already keeps its place.
        QSet<qint64> linked = globallyLinked(c);
        QList<qint64> open;
        QList<qint64> finals;
        for (const Rule& rule : rules) {
            if (!linked.contains(rule.id)) {
                linked.insert(rule.id);
                (rule.isFinal() ? finals : open).append(rule.id);
            }
        }
        const auto [openKeys, finalKeys] = globalPlaces(c).keys(open.size(), finals.size());
        UpsertRows rulesOut(c, db->rules);
        for (const Rule& rule : rules)
            rulesOut.put(toCompanion(rule));
        UpsertRows linksOut(c, db->profileRuleLinks);
        for (qsizetype i = 0; i < open.size(); ++i)
            linksOut.put(toCompanion(ProfileRuleLink{std::nullopt, open[i], std::nullopt, openKeys[i]}));
        for (qsizetype i = 0; i < finals.size(); ++i)
            linksOut.put(toCompanion(ProfileRuleLink{std::nullopt, finals[i], std::nullopt, finalKeys[i]}));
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

namespace {

// The n-th key (from 0) of Indexing::generateNKeysBetween as an SQL
// expression of the integer expression `n`: its integer part runs "a0" to
// "az", then "b00" to "bzz", and so on, a head letter more for each digit.
// Heads up to "e" give 931,151,402 keys, beyond what any file holds; a
// larger n gives NULL.
QString nthKeySql(const QString& n)
{
    constexpr qint64 kBase = 62;
    const QString digits = u"'0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz'"_s;
    QString sql = u"CASE"_s;
    qint64 before = 0; // keys of the shorter heads
    qint64 span = 1;
    for (char head = 'a'; head <= 'e'; ++head) {
        span *= kBase;
        const QString at = u"(%1 - %2)"_s.arg(n).arg(before);
        QString key = u"'%1'"_s.arg(QLatin1Char(head));
        for (qint64 weight = span / kBase; weight >= 1; weight /= kBase)
            key += u" || substr(%1, %2 / %3 % %4 + 1, 1)"_s.arg(digits, at).arg(weight).arg(kBase);
        sql += u" WHEN %1 < %2 THEN %3"_s.arg(n).arg(before + span).arg(key);
        before += span;
    }
    return sql + u" END"_s;
}

} // namespace

void RulesDao::renewGlobalOrders(SqlConnection& c) const
{
    // What the core matched: keys descending, the links without one last
    // (ties as they were written). One statement: a file may hold hundreds
    // of thousands of rules, and this runs while the client starts.
    const int changed = c.execute(
        u"WITH turned AS (SELECT id, row_number() OVER (ORDER BY \"order\" IS NULL, \"order\" DESC, rowid) - 1 AS n "
        u"FROM profile_rule_mapping WHERE profile_id IS NULL) "
        u"UPDATE profile_rule_mapping SET \"order\" = "_s
        + nthKeySql(u"turned.n"_s) + u" FROM turned WHERE profile_rule_mapping.id = turned.id"_s);
    if (changed > 0)
        c.noteUpdate({db_.profileRuleLinks.actualTableName(), UpdateKind::Update});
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
