#pragma once
// The client's database "database.sqlite": six tables, four indexes, schema
// version 4 with the upgrades from versions 1 to 3, the data-access objects and the
// bulk restore of migrated data.
#include "database/profile_rule_links_table.h"
#include "database/profiles_table.h"
#include "database/proxy_groups_table.h"
#include "database/query_database.h"
#include "database/rules_table.h"
#include "database/scripts_table.h"

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcDatabase)

namespace tovra {

class ProfilesDao;
class RulesDao;
class ProxyGroupsDao;
class ScriptsDao;
struct Profile;
struct Script;
struct Rule;
struct ProfileRuleLink;
struct ProxyGroup;

struct SchemaEntity {
    QString name;
    QString createSql;
};

class Database : public QueryDatabase {
public:
    // Version 3 is the file whose global rule keys were turned to be read
    // ascending; version 4 the file that carries kKeysTurnedMark as well.
    static constexpr int kSchemaVersion = 4;
    // The file's application id once its global rule keys read ascending.
    // Older builds write the version back to 2 when they open the file, but
    // never touch the application id, so the turn is made once per file.
    static constexpr int kKeysTurnedMark = 0x74767261;

    // Nothing is opened until the first statement.
    explicit Database(const QString& path);
    ~Database() override;

    const ProfilesTable profiles;
    const ScriptsTable scripts;
    const RulesTable rules;
    const ProfileRuleLinksTable profileRuleLinks;
    const ProxyGroupsTable proxyGroups;
    const IconRecordsTable iconRecords;

    const SchemaEntity idxRuleTarget;
    const SchemaEntity idxProfileSceneOrder;
    const SchemaEntity idxProfileNameOrder;
    const SchemaEntity lastAccessedUrl;

    // Every table and index, in the order a new file receives them.
    QList<SchemaEntity> allSchemaEntities() const;

    const ProfilesDao& profilesDao() const;
    const RulesDao& rulesDao() const;
    const ProxyGroupsDao& proxyGroupsDao() const;
    const ScriptsDao& scriptsDao() const;

    // Writes migrated data in one batch; nothing at all when there are no
    // profiles, scripts, rules or links (groups alone are dropped).
    QCoro::Task<void> restore(QList<Profile> profiles, QList<Script> scripts, QList<Rule> rules,
                              QList<ProfileRuleLink> links, QList<ProxyGroup> proxyGroups) const;

    // The upgrade from another version: the split of version 1's rule lines
    // when `from` is lower than 2, and the one turn of the global rule keys
    // on a file that does not carry kKeysTurnedMark yet.
    void upgrade(SqlConnection& c, int from, int to) const;

protected:
    MigrationStrategy migration() override;

private:
    void migrateRules(SqlConnection& c) const;
    static bool keysTurned(SqlConnection& c);
    static void markKeysTurned(SqlConnection& c);

    std::unique_ptr<ProfilesDao> profilesDao_;
    std::unique_ptr<RulesDao> rulesDao_;
    std::unique_ptr<ProxyGroupsDao> proxyGroupsDao_;
    std::unique_ptr<ScriptsDao> scriptsDao_;
};

// The process-wide database over "database.sqlite" in the home directory,
// made on first use and never closed.
Database& database();

} // namespace tovra
