/*
 * Holds an ordered list of unique texts and a selection keyed by text, and serves both to views as
 * model rows. Edits go through the mutators, which keep two rules: no text occurs twice, and every
 * selected text is in the list. Moves and appends are announced as row changes, so views keep
 * their state, while deletion, reset and a new given list go through a model reset. Data is
 * updated between the begin and end calls of the model, and the property signals follow once it is
 * consistent again.
 */
#include "list_input_model.h"

#include "actions/detached_task.h"
#include "enum/enum.h"
#include "l10n/current_app_localizations.h"
#include "providers/global_state.h"

using namespace Qt::StringLiterals;

namespace tovra {

ListInputModel::ListInputModel(QObject* parent) : QAbstractListModel(parent) {}

int ListInputModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : count(); }

QVariant ListInputModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.parent().isValid() || index.row() >= count())
        return {};
    const QString& text = items_.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case TextRole:
        return text;
    case PositionRole:
        return positionOf(index.row(), count());
    case SelectedRole:
        return selected_.contains(text);
    default:
        return {};
    }
}

QHash<int, QByteArray> ListInputModel::roleNames() const
{
    // This replaces the default role names instead of extending them, so delegates see these three
    // names only.
    return {{TextRole, "text"}, {PositionRole, "position"}, {SelectedRole, "selected"}};
}

void ListInputModel::setOriginItems(const QStringList& items)
{
    // The entries are keyed by their text: a repeated text is kept once.
    QStringList unique;
    QSet<QString> seen;
    for (const QString& text : items)
        if (!seen.contains(text)) {
            seen.insert(text);
            unique.append(text);
        }
    // All three conditions matter: setting the same given list again must still discard edits to
    // the working list and clear a selection. Only when there is nothing to undo does it stay
    // silent.
    if (unique == origin_ && unique == items_ && selected_.isEmpty())
        return;
    origin_ = unique;
    beginResetModel();
    items_ = unique;
    selected_.clear();
    endResetModel();
    Q_EMIT originItemsChanged();
    Q_EMIT itemsChanged();
    Q_EMIT selectionChanged();
}

QStringList ListInputModel::selection() const
{
    QStringList inOrder;
    for (const QString& text : items_)
        if (selected_.contains(text))
            inOrder.append(text);
    return inOrder;
}

int ListInputModel::positionOf(int index, int count)
{
    if (index < 0 || index >= count)
        return -1;
    // Tested before the end case, because a lone row is also the last one.
    if (count == 1)
        return int(ItemPosition::startAndEnd);
    if (index == count - 1)
        return int(ItemPosition::end);
    return int(index > 0 ? ItemPosition::middle : ItemPosition::start);
}

void ListInputModel::toggleSelected(const QString& text)
{
    // Refusing unknown texts here keeps the selection a subset of the list.
    const qsizetype row = items_.indexOf(text);
    if (row < 0)
        return;
    QSet<QString> next = selected_;
    if (!next.remove(text))
        next.insert(text);
    setSelection(std::move(next));
}

void ListInputModel::selectAll()
{
    // The set test asks whether every entry is selected already. With an empty list it holds
    // trivially, and the selection stays empty.
    const QSet<QString> all(items_.cbegin(), items_.cend());
    setSelection(selected_.contains(all) ? QSet<QString>() : all);
}

void ListInputModel::deleteSelected()
{
    if (selected_.isEmpty())
        return;
    QStringList kept;
    for (const QString& text : items_)
        if (!selected_.contains(text))
            kept.append(text);
    // Cleared before the rows are replaced, so that views rereading them during the reset find no
    // stale selection. The signal waits until the list has changed too.
    selected_.clear();
    replaceItems(std::move(kept));
    Q_EMIT selectionChanged();
}

bool ListInputModel::move(int from, int to)
{
    const int n = count();
    if (from < 0 || from >= n || to < 0 || to > n)
        return false;
    if (to == from || to == from + 1)
        return false; // dropped where it was
    beginMoveRows({}, from, from, {}, to);
    // The model's target row counts before the entry is taken out, QList's after it. Moving 0 to 3
    // in a, b, c announces target 3 but moves to index 2, giving b, c, a.
    items_.move(from, from < to ? to - 1 : to);
    endMoveRows();
    // Rows between the two places shift as well, and an entry may gain or lose its place at an
    // end, so positions are refreshed for the whole list.
    Q_EMIT dataChanged(index(0), index(n - 1), {PositionRole});
    Q_EMIT itemsChanged();
    return true;
}

bool ListInputModel::add(const QString& text)
{
    if (items_.contains(text))
        return false;
    const int n = count();
    beginInsertRows({}, n, n);
    items_.append(text);
    endInsertRows();
    // The former last row is no longer the end: with one row before, it goes from startAndEnd to
    // start.
    if (n > 0)
        Q_EMIT dataChanged(index(n - 1), index(n - 1), {PositionRole});
    Q_EMIT itemsChanged();
    return true;
}

bool ListInputModel::edit(const QString& current, const QString& value)
{
    const qsizetype row = items_.indexOf(current);
    if (row < 0 || (value != current && items_.contains(value)))
        return false;
    // An unchanged text counts as accepted but sends no signals.
    if (value == current)
        return true;
    items_[row] = value;
    // The selection is by text: the entry keeps its mark under its new text.
    if (selected_.remove(current)) {
        selected_.insert(value);
        Q_EMIT selectionChanged();
    }
    Q_EMIT dataChanged(index(int(row)), index(int(row)));
    Q_EMIT itemsChanged();
    return true;
}

void ListInputModel::reset()
{
    if (items_ == origin_)
        return;
    // A selection mark survives the reset only if its text is also in the given list; marks on
    // added or renamed entries are dropped.
    QSet<QString> kept;
    for (const QString& text : std::as_const(selected_))
        if (origin_.contains(text))
            kept.insert(text);
    const bool selectionChanges = kept != selected_;
    selected_ = kept;
    replaceItems(origin_);
    if (selectionChanges)
        Q_EMIT selectionChanged();
}

void ListInputModel::confirmReset() { runDetached(askReset(), u"resetPageChanges"_s); }

QCoro::Task<void> ListInputModel::askReset()
{
    // The model may be destroyed while the question is open, so the coroutine checks this guarded
    // pointer before touching it again. A missing answer counts as a refusal.
    QPointer self{this};
    auto asking = globalState().showMessage(currentAppLocalizations().resetPageChangesTip());
    const std::optional<bool> answer = co_await asking;
    if (self && answer.value_or(false))
        self->reset();
}

QString ListInputModel::fieldError(const QString& text, const QVariant& editing) const
{
    const AppLocalizations& texts = currentAppLocalizations();
    // An invalid or null variant means adding. An empty string is neither, so an entry with empty
    // text can still be recognised as the one being edited.
    const bool isEdit = editing.isValid() && !editing.isNull();
    const bool itself = isEdit && editing.toString() == text;
    if (!itself && items_.contains(text))
        return texts.existsTip(texts.value());
    if (text.isEmpty())
        return texts.emptyTip(texts.value());
    return {};
}

bool ListInputModel::backAttempt()
{
    if (selected_.isEmpty())
        return true;
    setSelection({});
    return false;
}

void ListInputModel::replaceItems(QStringList items)
{
    beginResetModel();
    items_ = std::move(items);
    endResetModel();
    Q_EMIT itemsChanged();
}

void ListInputModel::setSelection(QSet<QString> selection)
{
    if (selection == selected_)
        return;
    selected_ = std::move(selection);
    // An empty list has no first or last index to report.
    if (!items_.isEmpty())
        Q_EMIT dataChanged(index(0), index(count() - 1), {SelectedRole});
    Q_EMIT selectionChanged();
}

} // namespace tovra
