#pragma once
// Tells the views inside it how they are presented: as a page, in a bottom
// sheet or in a side sheet. The sheet functions wrap every view they show in
// one; a view asks Kit.sheetTypeOf(item) (page when there is none above).
// The answer is read when asked: a provider whose type changes later does
// not tell the views that asked before.
//
//   SheetProvider { type: Enums.SheetType.sideSheet; MyContent { anchors.fill: parent } }
#include "views/qml_enums.h"

#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

namespace tovra {

class SheetProvider : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(tovra::qmlenums::SheetType type READ type WRITE setType NOTIFY typeChanged)

public:
    explicit SheetProvider(QQuickItem* parent = nullptr);

    qmlenums::SheetType type() const { return type_; }
    void setType(qmlenums::SheetType type);

    // The nearest provider above the item (the item itself included), or null.
    static SheetProvider* of(const QQuickItem* item);

Q_SIGNALS:
    void typeChanged();

private:
    qmlenums::SheetType type_ = qmlenums::SheetType::page;
};

} // namespace tovra
