#include "database/database.h"

#include "database/profiles_dao.h"
#include "database/proxy_groups_dao.h"
#include "database/row_mapping.h"
#include "database/rules_dao.h"
#include "database/scripts_dao.h"
#include "common/app_path.h"
#include "models/rule.h"

Q_LOGGING_CATEGORY(lcDatabase, "tovra.database")

namespace tovra {

using namespace Qt::StringLiterals;

namespace {

// A deleted profile or rule takes its links and groups with it, whether or
// not SQLite enforces the declared cascades, so queries over those tables
// must run again.
QList<UpdateRule> dependentTables()
{
    const TableUpdate linksDeleted{ProfileRuleLinksTable::kName.toString(), UpdateKind::Delete};
    const TableUpdate groupsDeleted{ProxyGroupsTable::kName.toString(), UpdateKind::Delete};
    return {
        {ProfilesTable::kName.toString(), UpdateKind::Delete, {linksDeleted}},
        {RulesTable::kName.toString(), UpdateKind::Delete, {linksDeleted}},
        {ProfilesTable::kName.toString(), UpdateKind::Delete, {groupsDeleted}},
    };
}

} // namespace

Database::Database(const QString& path)
    : QueryDatabase(path, kSchemaVersion, dependentTables()),
      idxRuleTarget{u"idx_rule_target"_s, u"CREATE INDEX idx_rule_target ON rules (rule_target)"_s},
      idxProfileSceneOrder{
          u"idx_profile_scene_order"_s,
          u"CREATE INDEX idx_profile_scene_order ON profile_rule_mapping (profile_id, scene, \"order\")"_s},
      idxProfileNameOrder{u"idx_profile_name_order"_s,
                          u"CREATE INDEX idx_profile_name_order ON proxy_groups (profile_id, name, \"order\")"_s},
      lastAccessedUrl{u"last_accessed_url"_s, u"CREATE INDEX last_accessed_url ON icon_records (last_accessed, url)"_s},
      profilesDao_(std::make_unique<ProfilesDao>(*this)), rulesDao_(std::make_unique<RulesDao>(*this)),
      proxyGroupsDao_(std::make_unique<ProxyGroupsDao>(*this)), scriptsDao_(std::make_unique<ScriptsDao>(*this))
{}

Database::~Database()
{
    // The database thread uses the tables and the migration of this object.
    close();
}

QList<SchemaEntity> Database::allSchemaEntities() const
{
    return {
        {profiles.actualTableName(), profiles.createTableSql()},
        {scripts.actualTableName(), scripts.createTableSql()},
        {rules.actualTableName(), rules.createTableSql()},
        {profileRuleLinks.actualTableName(), profileRuleLinks.createTableSql()},
        {proxyGroups.actualTableName(), proxyGroups.createTableSql()},
        {iconRecords.actualTableName(), iconRecords.createTableSql()},
        idxRuleTarget,
        idxProfileSceneOrder,
        idxProfileNameOrder,
        lastAccessedUrl,
    };
}

const ProfilesDao& Database::profilesDao() const { return *profilesDao_; }
const RulesDao& Database::rulesDao() const { return *rulesDao_; }
const ProxyGroupsDao& Database::proxyGroupsDao() const { return *proxyGroupsDao_; }
const ScriptsDao& Database::scriptsDao() const { return *scriptsDao_; }

Database& database()
{
    static Database* instance = new Database(appPath().databasePath()); // lives until the process ends
    return *instance;
}

QCoro::Task<void> Database::restore(QList<Profile> profiles, QList<Script> scripts, QList<Rule> rules,
                                    QList<ProfileRuleLink> links, QList<ProxyGroup> proxyGroups) const
{
    if (profiles.isEmpty() && scripts.isEmpty() && rules.isEmpty() && links.isEmpty())
        return awaited(DbFuture<void>(QtFuture::makeReadyFuture(Outcome<void>{std::monostate{}, {}})));
    Batch batch;
    QList<ProfilesCompanion> rows;
    for (const auto& p : profiles)
        rows.append(toCompanion(p));
    profilesDao_->putAllWithBatch(batch, rows);
    scriptsDao_->setAllWithBatch(batch, scripts);
    rulesDao_->restoreWithBatch(batch, rules, links);
    proxyGroupsDao_->setAllWithBatch(batch, proxyGroups);
    return awaited(const_cast<Database*>(this)->batch(std::move(batch)));
}

MigrationStrategy Database::migration()
{
    return {
        [this](SqlConnection& c) {
            for (const auto& e : allSchemaEntities())
                c.execute(e.createSql);
            // A new file's keys are written ascending from the start.
            markKeysTurned(c);
        },
        [this](SqlConnection& c, int from, int to) { upgrade(c, from, to); },
        [](SqlConnection&) {},
    };
}

// Runs inside the opening transaction: a failure anywhere leaves the file
// exactly as it was, still at its old version.
void Database::upgrade(SqlConnection& c, int from, int /*to*/) const
{
    if (from < 2) {
        c.execute(proxyGroups.createTableSql());
        c.execute(iconRecords.createTableSql());
        rulesDao_->resetOrders(c);
        migrateRules(c);
    }
    // Up to version 2 the core read the global rules by key descending; it
    // now reads them as the list shows them, ascending. The keys are turned
    // once per file so that it matches what it matched before. The version
    // alone cannot tell: every older build writes 2 back when it opens a
    // file, and a second turn would reverse the list this client matched
    // last. A file at version 3 was turned by the build before the mark and
    // not opened by an older one since; it only takes the mark.
    if (!keysTurned(c)) {
        if (from < 3)
            rulesDao_->renewGlobalOrders(c);
        markKeysTurned(c);
    }
}

bool Database::keysTurned(SqlConnection& c)
{
    qint64 id = 0;
    c.select(u"PRAGMA application_id"_s, {}, [&](const SqlRow& r) { id = r.integer(0); });
    return id == kKeysTurnedMark;
}

void Database::markKeysTurned(SqlConnection& c)
{
    // A pragma takes no parameters; the number is ours.
    c.execute(u"PRAGMA application_id = %1"_s.arg(kKeysTurnedMark));
}

// Version 1 kept each rule as one line in the column `value`; version 2 keeps
// its parts in columns. Each row is read, rewritten or dropped by its rowid:
// a version-1 file may hold several rows with one id, and each keeps its own
// rule.
void Database::migrateRules(SqlConnection& c) const
{
    QStringList names;
    c.select(u"PRAGMA table_info(rules)"_s, {},
             [&](const SqlRow& r) { names.append(r.text(r.columnIndex(u"name"_s))); });
    if (names.isEmpty()) {
        c.execute(rules.createTableSql());
        return;
    }
    if (names.contains(RulesTable::Columns::ruleAction))
        return;

    const QStringList added{
        u"ALTER TABLE rules ADD COLUMN rule_action TEXT NOT NULL DEFAULT \"\""_s,
        u"ALTER TABLE rules ADD COLUMN content TEXT"_s,
        u"ALTER TABLE rules ADD COLUMN rule_target TEXT"_s,
        u"ALTER TABLE rules ADD COLUMN rule_provider TEXT"_s,
        u"ALTER TABLE rules ADD COLUMN sub_rule TEXT"_s,
        u"ALTER TABLE rules ADD COLUMN no_resolve INTEGER NOT NULL DEFAULT 0"_s,
        u"ALTER TABLE rules ADD COLUMN src INTEGER NOT NULL DEFAULT 0"_s,
    };
    for (const auto& sql : added)
        c.execute(sql);

    struct OldRule {
        qint64 rowid;
        SqlValue id;
        SqlValue value;
    };
    QList<OldRule> old;
    c.select(u"SELECT rowid, id, value FROM rules"_s, {}, [&](const SqlRow& r) {
        old.append({r.integer(0), r.value(1), r.value(2)});
    });
    for (const auto& row : old) {
        const auto* id = std::get_if<qint64>(&row.id);
        const auto* value = std::get_if<QString>(&row.value);
        std::optional<Rule> rule;
        if (id && value) {
            try {
                rule = Rule::parse(*value, *id);
            } catch (const std::exception&) {
            }
        }
        if (!rule) {
            // A row that cannot be carried over would stop the upgrade on
            // every start; it goes, with its links.
            // Its links go only when no other row carries the same id: they
            // belong to that row as much as to this one.
            qCWarning(lcDatabase) << "Dropping a stored rule that cannot be read, row" << row.rowid;
            c.execute(u"DELETE FROM rules WHERE rowid = ?"_s, {row.rowid});
            if (id)
                c.execute(u"DELETE FROM profile_rule_mapping WHERE rule_id = ? "
                          u"AND NOT EXISTS (SELECT 1 FROM rules WHERE id = ?)"_s,
                          {*id, *id});
            continue;
        }
        auto text = [](const std::optional<QString>& s) { return s ? SqlValue(*s) : SqlValue{}; };
        c.execute(u"UPDATE rules SET rule_action = ?, content = ?, rule_target = ?, rule_provider = ?, sub_rule = ?, "
                  u"no_resolve = ?, src = ? WHERE rowid = ?"_s,
                  {SqlCodec<RuleAction>::write(rule->ruleAction), text(rule->content), text(rule->ruleTarget),
                   text(rule->ruleProvider), text(rule->subRule), qint64(rule->noResolve ? 1 : 0),
                   qint64(rule->src ? 1 : 0), row.rowid});
    }
    c.execute(u"ALTER TABLE rules DROP COLUMN value"_s);
    c.execute(idxRuleTarget.createSql);
}

} // namespace tovra
