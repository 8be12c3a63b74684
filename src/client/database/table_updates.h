#pragma once
// What a committed write changed, and the rules that extend a change to the
// tables that depend on it, so that watched queries over those tables run
// again even though nothing wrote them directly.
#include <QList>
#include <QSet>
#include <QString>

#include <optional>

namespace tovra {

enum class UpdateKind { Insert, Update, Delete };

struct TableUpdate {
    QString table;
    // Unknown for statements that do not say what they do.
    std::optional<UpdateKind> kind;
    bool operator==(const TableUpdate&) const = default;
};

// A change of `kind` to `table` also counts as each of `consequences`.
struct UpdateRule {
    QString table;
    UpdateKind kind;
    QList<TableUpdate> consequences;
};

// The updates with every consequence of the rules added, transitively. A
// change of unknown kind matches every rule of its table.
QList<TableUpdate> propagateUpdates(const QList<TableUpdate>& updates, const QList<UpdateRule>& rules);

QSet<QString> updatedTableNames(const QList<TableUpdate>& updates);

} // namespace tovra
