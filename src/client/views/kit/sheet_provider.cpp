/*
 * Stores how a subtree is presented and finds the nearest such provider by walking up the visual
 * parents.
 */
#include "sheet_provider.h"

namespace tovra {

SheetProvider::SheetProvider(QQuickItem* parent) : QQuickItem(parent) {}

void SheetProvider::setType(qmlenums::SheetType type)
{
    // QML hands enumerations over as numbers.
    if (!fromQml<SheetType>(int(type)) || type == type_)
        return;
    type_ = type;
    Q_EMIT typeChanged();
}

SheetProvider* SheetProvider::of(const QQuickItem* item)
{
    // The cast only serves the parent walk; nothing is changed through it.
    for (QQuickItem* at = const_cast<QQuickItem*>(item); at; at = at->parentItem())
        if (auto* provider = qobject_cast<SheetProvider*>(at))
            return provider;
    return nullptr;
}

} // namespace tovra
