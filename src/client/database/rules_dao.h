#pragma once
#include "database/database.h"
#include "models/profile_rule_link.h"
#include "models/rule.h"

namespace tovra {

class RulesDao {
public:
    explicit RulesDao(Database& db) : db_(db) {}
    const RulesTable& rules() const { return db_.rules; }
    const ProfileRuleLinksTable& profileRuleLinks() const { return db_.profileRuleLinks; }

    // The global rules, by link key ascending, a link without a key last.
    Selectable<QList<Rule>> queryGlobalAddedRules() const;
    // A profile's custom rules, by link key ascending, a link without a key last.
    Selectable<QList<Rule>> queryProfileCustomRules(qint64 profileId) const;
    // What applies to a standard profile, in the order the core matches it:
    // the global rules by link key ascending (as their list shows them), then
    // the rules the profile adds by link key descending, without the rules
    // the profile disables.
    Selectable<QList<Rule>> queryAddedRules(qint64 profileId) const;

    // Stores the rule and its global link in one transaction; gives the
    // result of the link's upsert. A rule without an order key keeps the key
    // of its stored link, or, not linked yet, goes before every stored
    // global rule, a final rule (MATCH) first among the stored final rules
    // instead (after the last rule when none is stored): its place is taken
    // from the table, inside the transaction.
    QCoro::Task<qint64> putGlobalRule(Rule rule) const;
    // Stores the rules and their global links, all or none, in one
    // transaction. The rules not linked yet go before every stored global
    // rule, the final ones first among the stored final rules,
    // each in the order given; their places are taken from the stored keys,
    // not from the rules. A rule linked already keeps its place.
    QCoro::Task<void> putGlobalRules(QList<Rule> rules) const;
    // Deletes those rules (their links go only where SQLite cascades).
    QCoro::Task<void> delRules(QList<qint64> ids) const;

    // Replaces the rules and links; the links get keys "a0", "a1", ... in list order.
    void restoreWithBatch(Batch& batch, const QList<Rule>& rules, const QList<ProfileRuleLink>& links) const;

    // Gives the global links fresh keys, ascending in the order in which a
    // core that read them by key descending, a link without a key last,
    // matched them: they keep matching as they did once the keys are read
    // ascending. Runs on the connection, inside the caller's transaction.
    void renewGlobalOrders(SqlConnection& c) const;

    // Gives every link a fresh order key, reversing the old order within
    // each profile and scene. Runs on the connection, inside the caller's
    // transaction.
    void resetOrders(SqlConnection& c) const;

private:
    Selectable<QList<Rule>> query(std::optional<qint64> profileId, std::optional<RuleScene> scene) const;
    sql::Select getSelectStatement(std::optional<qint64> profileId, std::optional<RuleScene> scene) const;
    Selectable<QList<Rule>> rulesOf(const sql::Select& select) const;

    Database& db_;
};

} // namespace tovra
