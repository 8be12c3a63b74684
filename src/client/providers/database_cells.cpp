#include "providers/database_cells.h"

#include "common/collection_ext.h"
#include "database/database.h"
#include "database/profiles_dao.h"
#include "database/row_mapping.h"
#include "database/rules_dao.h"
#include "database/table_ops.h"
#include "profiles/profile_file.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <iterator>

using namespace Qt::StringLiterals;

namespace tovra {

const ComputedCellDef<Database*>& databaseProvider()
{
    static const ComputedCellDef<Database*> def{"databaseProvider", CellLifetime::kept,
                                                [](CellRef&) { return &database(); }};
    return def;
}

const CellDef<ProfilesStream>& profilesStreamProvider()
{
    static const CellDef<ProfilesStream> def{"profilesStreamProvider", CellLifetime::autoDispose, [](CellRef& ref) {
                                                 Database* db = ref.watch(databaseProvider());
                                                 return watchSource<QList<Profile>>(ref, db->profilesDao().query());
                                             }};
    return def;
}

// ---- Profiles ----------------------------------------------------------------

const CellDef<Profiles>& profilesProvider()
{
    static const CellDef<Profiles> def{"profilesProvider", CellLifetime::kept, [](CellRef& ref) {
                                           auto& self = static_cast<Profiles&>(ref.self());
                                           return self.fromStream(
                                               ref.watch(profilesStreamProvider()).value.value_or(QList<Profile>{}));
                                       }};
    return def;
}

QList<Profile> Profiles::fromStream(QList<Profile> stored) const
{
    if (writes_.any() && peek())
        return *peek();
    return stored;
}

// After a refused write the stored list replaces whatever the cell shows.
template <class Write>
QCoro::Task<void> Profiles::written(QString what, Write write)
{
    Database* db = container().read(databaseProvider());
    return writes_.withRollback(
        context(), std::move(what), std::move(write), [db] { return db->profilesDao().query().get(); },
        [this](QList<Profile> stored) { set(std::move(stored)); });
}

QCoro::Task<void> Profiles::put(const Profile& profile)
{
    const QList<Profile> previous = state();
    const Profile stored = ProfilesExt::optimizeLabel(previous, profile);
    set(copyAndPut(previous, stored, [id = stored.id](const Profile& p) { return p.id == id; }));
    Database* db = container().read(databaseProvider());
    return written(u"profile put"_s,
                   [db, row = toCompanion(stored)] { return tovra::put(*db, db->profiles, row); });
}

QCoro::Task<void> Profiles::setAndReorder(const QList<Profile>& profiles)
{
    set(profiles);
    Database* db = container().read(databaseProvider());
    return written(u"profiles reorder"_s, [db, profiles] { return db->profilesDao().setAll(profiles); });
}

// ---- GlobalRules -------------------------------------------------------------

const CellDef<GlobalRules>& globalRulesProvider()
{
    static const CellDef<GlobalRules> def{"globalRulesProvider", CellLifetime::autoDispose, [](CellRef& ref) {
                                              Database* db = ref.watch(databaseProvider());
                                              auto& self = static_cast<GlobalRules&>(ref.self());
                                              return watchSource<QList<Rule>>(
                                                  ref, db->rulesDao().queryGlobalAddedRules(),
                                                  [&self] { return self.writing(); });
                                          }};
    return def;
}

QList<Rule> GlobalRules::value() { return state().value.value_or(QList<Rule>{}); }

template <class Write>
QCoro::Task<void> GlobalRules::written(QString what, Write write)
{
    Database* db = container().read(databaseProvider());
    return writes_.withRollback(
        context(), std::move(what), std::move(write), [db] { return db->rulesDao().queryGlobalAddedRules().get(); },
        [this](QList<Rule> stored) { setValue(std::move(stored)); });
}

QCoro::Task<void> GlobalRules::put(const Rule& rule)
{
    const QList<Rule> previous = value();
    const Rule ordered = rule.autoOrder(previous.isEmpty() ? std::nullopt : previous.front().order);
    setValue(copyAndPut(previous, ordered, [id = ordered.id](const Rule& r) { return r.id == id; }));
    Database* db = container().read(databaseProvider());
    return written(u"global rule put"_s, [db, ordered] { return db->rulesDao().putGlobalRule(ordered); });
}

PlacedRules placeRules(const QList<Rule>& previous, const QList<Rule>& rules)
{
    // One pass: a rule with a fresh id goes in front of the one put before
    // it, a known id is replaced in place.
    PlacedRules placed{previous, {}, {}};
    QList<Rule> kept = previous;
    QHash<qint64, qsizetype> at;
    at.reserve(previous.size());
    for (qsizetype i = 0; i < previous.size(); ++i)
        at.insert(previous.at(i).id, i);
    std::optional<QString> first = previous.isEmpty() ? std::nullopt : previous.front().order;
    QList<Rule>& ordered = placed.written;
    ordered.reserve(rules.size());
    QList<qsizetype> fresh;
    for (const Rule& rule : rules) {
        ordered.append(rule.autoOrder(first));
        const Rule& placedRule = ordered.constLast();
        if (const auto known = at.constFind(placedRule.id); known != at.cend()) {
            kept[*known] = placedRule;
        } else {
            fresh.append(ordered.size() - 1);
            first = placedRule.order;
        }
    }
    QList<Rule>& next = placed.shown;
    next.reserve(fresh.size() + kept.size());
    for (auto i = fresh.crbegin(); i != fresh.crend(); ++i)
        next.append(ordered.at(*i));
    next.append(kept);
    return placed;
}

QCoro::Task<void> GlobalRules::putAll(const QList<Rule>& rules) { return putPlaced(placeRules(value(), rules)); }

QCoro::Task<void> GlobalRules::putPlaced(PlacedRules placed)
{
    // The list changed after the lists were worked out (a reload, another
    // write): the rules, keyed already, go on what is shown now.
    if (const QList<Rule> current = value(); !current.isSharedWith(placed.basis))
        placed = placeRules(current, placed.written);
    setValue(std::move(placed.shown));
    Database* db = container().read(databaseProvider());
    return written(u"global rules put"_s,
                   [db, ordered = std::move(placed.written)] { return db->rulesDao().putGlobalRules(ordered); });
}

QCoro::Task<void> GlobalRules::delAll(const QList<qint64>& ids)
{
    QList<Rule> remaining = value();
    // A set: clearing a long list deletes as many ids as it holds rules.
    const QSet<qint64> gone(ids.cbegin(), ids.cend());
    remaining.removeIf([&gone](const Rule& r) { return gone.contains(r.id); });
    setValue(std::move(remaining));
    Database* db = container().read(databaseProvider());
    return written(u"global rules delete"_s, [db, ids] { return db->rulesDao().delRules(ids); });
}

} // namespace tovra
