#pragma once
// The cells through which the screens see the stored profiles and global
// rules. Both change their state first and write second, without making the
// caller wait; a failed write is logged and the cell reloads its list from the
// database once no other write of the cell is in flight (withRollback). After
// every committed write the watched query delivers the stored list, which
// replaces whatever the cell showed, unless a write of the cell is still in
// flight or the list was read before the commit of the cell's last write to
// end (WritesInFlight).

#include "models/profile.h"
#include "models/rule.h"
#include "providers/async_cell.h"
#include "providers/with_rollback.h"

#include <QCoro/QCoroTask>
#include <QList>

namespace tovra {

class Database;

// The database the cells read and write: the process-wide one, unless a
// container overrides it (tests).
const ComputedCellDef<Database*>& databaseProvider();

// What a watched query delivered, and the database's commit count at which it
// was read.
template <class T>
struct ReadAt {
    T value;
    quint64 commits = 0;
    bool operator==(const ReadAt&) const = default;
};

using ProfilesStream = AsyncNotifierMixin<ReadAt<QList<Profile>>>;

// All stored profiles in display order, delivered on subscription and after
// every committed change of the table profiles. Dropped when unwatched.
const CellDef<ProfilesStream>& profilesStreamProvider();

// The list of all stored profiles: the stream's last list (empty before the
// first), or the list a write has just set; the stream's lists are not shown
// while a write of the cell is in flight.
class Profiles : public BasicCell<QList<Profile>> {
public:
    static constexpr bool writable = false;

    // What the cell shows when the stream delivers `stored`.
    QList<Profile> fromStream(ReadAt<QList<Profile>> stored) const;

    // Stores the profile under a label no other profile has: it replaces the
    // profile with its id in place, or goes first, at once; the row is
    // written afterwards. Nobody needs to wait for the task.
    QCoro::Task<void> put(const Profile& profile);
    // Makes the list the cell's value at once, then rewrites the table from
    // it (order from the position, every other profile deleted).
    QCoro::Task<void> setAndReorder(const QList<Profile>& profiles);

private:
    template <class Write>
    QCoro::Task<void> written(QString what, Write write);

    WritesInFlight writes_;
};

// Kept for the whole run once read.
const CellDef<Profiles>& profilesProvider();

// Rules put into a list as GlobalRules::putAll puts them, worked out from the
// list shown before: `written` are the rules as they are written, `shown` the
// list to publish, `basis` the list it was worked out from. Plain work on
// lists, so a large import can do it on a worker.
struct PlacedRules {
    QList<Rule> basis;
    QList<Rule> written;
    QList<Rule> shown;
};
PlacedRules placeRules(const QList<Rule>& previous, const QList<Rule>& rules);

// The global rules, by order key ascending: the order in which the core
// matches them, a rule added later before those added earlier, and a final
// rule (MATCH), which matches everything, after every rule that is not. Loading until
// the first delivery, then data; an error of the query keeps the last data.
// The query's lists are not shown while a write of the cell is in flight, nor
// when read before the commit of the cell's last write to end.
class GlobalRules : public AsyncNotifierMixin<QList<Rule>> {
public:
    // The current data, or an empty list while there is none.
    QList<Rule> value();

    // It replaces the rule with its id in place, or goes first (a final rule
    // after the last rule that is not final), at once; then the rule and its
    // global link are written. A rule without an order key is keyed by the
    // write, from the stored keys, in the same place, never from the list
    // shown, which may be behind the table.
    QCoro::Task<void> put(const Rule& rule);
    // The new rules go first, in their own order (a pasted list is written in
    // the order it is to match in), the final ones after the last rule that
    // is not final; known ids are replaced in place; the list
    // is published once, then all of them are written in one transaction:
    // all are stored or none.
    QCoro::Task<void> putAll(const QList<Rule>& rules);
    // putAll with the lists worked out beforehand: published as they are while
    // the cell still shows their basis, else placed again on what it shows.
    QCoro::Task<void> putPlaced(PlacedRules placed);
    // Removes the rules with those ids at once, then deletes them.
    QCoro::Task<void> delAll(const QList<qint64>& ids);

    // Whether a list the query read at that commit count is shown now.
    bool shows(quint64 readAt) const { return writes_.shows(readAt); }

private:
    template <class Write>
    QCoro::Task<void> written(QString what, Write write);

    WritesInFlight writes_;
};

// Dropped when unwatched; starts loading again on the next watch.
const CellDef<GlobalRules>& globalRulesProvider();

} // namespace tovra
