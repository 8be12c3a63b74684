// Finds items by object name in the visual tree, where Repeater and Loader
// delegates live (they are not QObject children of the item they sit in).
#pragma once

#include <QQuickItem>

#include <algorithm>

namespace tovra::test {

inline void collectItems(QQuickItem* from, const QString& name, QList<QQuickItem*>& out)
{
    if (!from)
        return;
    if (from->objectName() == name)
        out.append(from);
    for (QQuickItem* child : from->childItems())
        collectItems(child, name, out);
}

inline QList<QQuickItem*> findItems(QQuickItem* from, const QString& name)
{
    QList<QQuickItem*> out;
    collectItems(from, name, out);
    return out;
}

inline QQuickItem* findItem(QQuickItem* from, const QString& name)
{
    const QList<QQuickItem*> all = findItems(from, name);
    return all.isEmpty() ? nullptr : all.first();
}

// Whether the item and every item it lies in are at full size and fully
// opaque: an entrance that fades or grows it in is over. A check of where an
// item lies or what it draws waits for this, not for the entrance's length,
// which a loaded machine stretches.
inline bool shownInFull(const QQuickItem* item)
{
    for (; item; item = item->parentItem())
        // An eased entrance may stop a rounding error short of 1
        // (0.9999999999998): that is in full.
        if (!qFuzzyCompare(item->opacity(), 1.0) || !qFuzzyCompare(item->scale(), 1.0))
            return false;
    return true;
}

// The deepest item under `root` at a point of the scene, as a press finds
// it: of the children there, the one drawn on top (highest z, then the
// last).
inline QQuickItem* itemAt(QQuickItem* root, QPointF point)
{
    QQuickItem* top = root;
    for (QQuickItem* next = top; next;) {
        top = next;
        next = nullptr;
        QList<QQuickItem*> children = top->childItems();
        std::stable_sort(children.begin(), children.end(),
                         [](const QQuickItem* a, const QQuickItem* b) { return a->z() < b->z(); });
        for (auto it = children.crbegin(); it != children.crend() && !next; ++it)
            if ((*it)->isVisible() && (*it)->contains((*it)->mapFromScene(point)))
                next = *it;
    }
    return top;
}

// Whether `item` is `ancestor` or lies in it.
inline bool within(const QQuickItem* item, const QQuickItem* ancestor)
{
    for (; item; item = item->parentItem())
        if (item == ancestor)
            return true;
    return false;
}

} // namespace tovra::test
