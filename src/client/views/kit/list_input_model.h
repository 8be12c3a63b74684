#pragma once
// The working list of a list input page: unique texts that the user adds,
// edits, reorders, selects and deletes, and can reset to the list the page
// was given. Every change replaces the working list; the given list is never
// touched, so the opener gets a new list back.
//
//   ListInputModel { id: model; originItems: ["a.com", "b.com"] }
//   model.add("c.com"); model.move(0, 3); model.toggleSelected("b.com")
//
// The selection belongs to this model, so each page has its own. Whatever QML
// hands in is checked: an unknown text, an index out of range or a text that
// is already in the list changes nothing.
#include <QAbstractListModel>
#include <QPointer>
#include <QSet>
#include <QStringList>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

namespace tovra {

class ListInputModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    // The list the page was given; setting it starts the working list afresh
    // and clears the selection.
    Q_PROPERTY(QStringList originItems READ originItems WRITE setOriginItems NOTIFY originItemsChanged)
    Q_PROPERTY(QStringList items READ items NOTIFY itemsChanged)
    // The selected texts, in the order of the list.
    Q_PROPERTY(QStringList selection READ selection NOTIFY selectionChanged)
    Q_PROPERTY(bool isSelecting READ isSelecting NOTIFY selectionChanged)
    // The working list differs from the given one, element by element.
    Q_PROPERTY(bool isChanged READ isChanged NOTIFY itemsChanged)
    Q_PROPERTY(int count READ count NOTIFY itemsChanged)

public:
    enum Role { TextRole = Qt::UserRole + 1, PositionRole, SelectedRole };
    Q_ENUM(Role)

    explicit ListInputModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

    const QStringList& originItems() const { return origin_; }
    void setOriginItems(const QStringList& items);
    const QStringList& items() const { return items_; }
    QStringList selection() const;
    bool isSelecting() const { return !selected_.isEmpty(); }
    bool isChanged() const { return items_ != origin_; }
    int count() const { return int(items_.size()); }

    // The place of row `index` in a block of `count` rows, as an ItemPosition
    // value: startAndEnd for a single row, else start, middle or end; -1 for
    // an index outside the block.
    Q_INVOKABLE static int positionOf(int index, int count);

    // Adds the text when absent, removes it when present.
    Q_INVOKABLE void toggleSelected(const QString& text);
    // Selects every entry, or clears the selection when all are selected.
    Q_INVOKABLE void selectAll();
    // Drops the selected entries, keeping the order of the rest.
    Q_INVOKABLE void deleteSelected();
    // A drop of the entry at `from` before the entry at `to` (`to` may be
    // the count: after the last).
    Q_INVOKABLE bool move(int from, int to);
    // Appends the text; false when it is already in the list.
    Q_INVOKABLE bool add(const QString& text);
    // Puts `value` in place of `current`; false when `current` is not in the
    // list or `value` is another entry already.
    Q_INVOKABLE bool edit(const QString& current, const QString& value);
    // Back to the given list.
    Q_INVOKABLE void reset();
    // Asks whether to reset and resets only on a confirmation.
    Q_INVOKABLE void confirmReset();

    // The error of the text in the add dialog, or the empty text when it is
    // accepted: a text already in the list (other than the entry being
    // edited; `editing` is that entry, or undefined when adding), then an
    // empty text. Exact comparison: blanks and case count.
    Q_INVOKABLE QString fieldError(const QString& text, const QVariant& editing = {}) const;

    // A back action: with a selection it clears the selection and answers
    // false (stay); otherwise true (leave with `items`).
    Q_INVOKABLE bool backAttempt();

Q_SIGNALS:
    void originItemsChanged();
    void itemsChanged();
    void selectionChanged();

private:
    QCoro::Task<void> askReset();
    void replaceItems(QStringList items);
    void setSelection(QSet<QString> selection);

    QStringList origin_;
    QStringList items_;
    QSet<QString> selected_;
};

} // namespace tovra
