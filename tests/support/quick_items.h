// Finds items by object name in the visual tree, where Repeater and Loader
// delegates live (they are not QObject children of the item they sit in).
#pragma once

#include <QQuickItem>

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

} // namespace tovra::test
