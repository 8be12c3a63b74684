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

namespace {

// A watched query as a source of watchSource, each list with the commit count
// at which it was read.
template <class T>
struct TaggedReads {
    Selectable<T> query;

    void watch(QObject* owner, std::function<void(const ReadAt<T>&)> onData,
               std::function<void(std::exception_ptr)> onError) const
    {
        query.watchTagged(
            owner,
            [onData = std::move(onData)](const T& value, quint64 readAt) {
                onData(ReadAt<T>{value, readAt});
            },
            std::move(onError));
    }
};

// A watched query as a source of watchSource that passes on only the lists
// `shows` takes by the commit count at which they were read.
template <class T>
struct ShownReads {
    Selectable<T> query;
    std::function<bool(quint64)> shows;

    void watch(QObject* owner, std::function<void(const T&)> onData,
               std::function<void(std::exception_ptr)> onError) const
    {
        query.watchTagged(
            owner,
            [onData = std::move(onData), shows = shows](const T& value, quint64 readAt) {
                if (shows(readAt))
                    onData(value);
            },
            std::move(onError));
    }
};

} // namespace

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
                                                 return watchSource<ReadAt<QList<Profile>>>(
                                                     ref, TaggedReads<QList<Profile>>{db->profilesDao().query()});
                                             }};
    return def;
}

// ---- Profiles ----------------------------------------------------------------

const CellDef<Profiles>& profilesProvider()
{
    static const CellDef<Profiles> def{
        "profilesProvider", CellLifetime::kept, [](CellRef& ref) {
            auto& self = static_cast<Profiles&>(ref.self());
            return self.fromStream(ref.watch(profilesStreamProvider()).value.value_or(ReadAt<QList<Profile>>{}));
        }};
    return def;
}

QList<Profile> Profiles::fromStream(ReadAt<QList<Profile>> stored) const
{
    if (!writes_.shows(stored.commits) && peek())
        return *peek();
    return std::move(stored.value);
}

// After a refused write the stored list replaces whatever the cell shows.
template <class Write>
QCoro::Task<void> Profiles::written(QString what, Write write)
{
    Database* db = container().read(databaseProvider());
    return writes_.withRollback(context(), std::move(what), std::move(write), db->profilesDao().query(),
                                [this](QList<Profile> stored) { set(std::move(stored)); });
}

QCoro::Task<void> Profiles::put(const Profile& profile)
{
    const QList<Profile> previous = state();
    const Profile stored = ProfilesExt::optimizeLabel(previous, profile);
    set(copyAndPut(previous, stored, [id = stored.id](const Profile& p) { return p.id == id; }));
    Database* db = container().read(databaseProvider());
    return written(u"profile put"_s, [db, row = toCompanion(stored)] { return tovra::put(*db, db->profiles, row); });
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
    static const CellDef<GlobalRules> def{
        "globalRulesProvider", CellLifetime::autoDispose, [](CellRef& ref) {
            Database* db = ref.watch(databaseProvider());
            auto& self = static_cast<GlobalRules&>(ref.self());
            return watchSource<QList<Rule>>(
                ref, ShownReads<QList<Rule>>{db->rulesDao().queryGlobalAddedRules(),
                                             [&self](quint64 readAt) { return self.shows(readAt); }});
        }};
    return def;
}

QList<Rule> GlobalRules::value() { return state().value.value_or(QList<Rule>{}); }

template <class Write>
QCoro::Task<void> GlobalRules::written(QString what, Write write)
{
    Database* db = container().read(databaseProvider());
    return writes_.withRollback(context(), std::move(what), std::move(write), db->rulesDao().queryGlobalAddedRules(),
                                [this](QList<Rule> stored) { setValue(std::move(stored)); });
}

QCoro::Task<void> GlobalRules::put(const Rule& rule)
{
    setValue(placeRules(value(), {rule}).shown);
    Database* db = container().read(databaseProvider());
    return written(u"global rule put"_s, [db, rule] { return db->rulesDao().putGlobalRule(rule); });
}

PlacedRules placeRules(const QList<Rule>& previous, const QList<Rule>& rules)
{
    // One pass: the rules with fresh ids go first, in their order, the final
    // ones (MATCH) before the first shown final rule (after the last rule
    // when none shows), so that they are the finals that match; a known id
    // is replaced in place. The write keys them so.
    PlacedRules placed{previous, rules, {}};
    QList<Rule> kept = previous;
    QHash<qint64, qsizetype> at;
    at.reserve(previous.size());
    for (qsizetype i = 0; i < previous.size(); ++i)
        at.insert(previous.at(i).id, i);
    QList<Rule>& next = placed.shown;
    next.reserve(rules.size() + kept.size());
    QList<Rule> finals;
    // A fresh id's place: in `finals` or in `next`, and where there.
    QHash<qint64, std::pair<bool, qsizetype>> fresh;
    for (const Rule& rule : rules) {
        if (const auto known = at.constFind(rule.id); known != at.cend()) {
            kept[*known] = rule;
        } else if (const auto again = fresh.constFind(rule.id); again != fresh.cend()) {
            (again->first ? finals : next)[again->second] = rule;
        } else {
            const bool final = rule.isFinal();
            QList<Rule>& into = final ? finals : next;
            fresh.insert(rule.id, {final, into.size()});
            into.append(rule);
        }
    }
    const qsizetype open = std::find_if(kept.cbegin(), kept.cend(), [](const Rule& r) { return r.isFinal(); })
                           - kept.cbegin();
    next.append(kept.mid(0, open));
    next.append(finals);
    next.append(kept.mid(open));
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
