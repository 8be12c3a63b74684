#pragma once
// The outbound mode cards' state: the mode of the core overrides, and the
// user's choice of another through the set-up action.
#include "views/dashboard/card_model.h"

#include <QStringList>
#include <QVariant>

namespace tovra {

class OutboundModeModel : public CardModel {
    Q_OBJECT
    QML_ELEMENT
    // "rule", "global" or "direct".
    Q_PROPERTY(QString mode READ mode NOTIFY modeChanged)
    // The modes in the order the cards list them.
    Q_PROPERTY(QStringList modes READ modes CONSTANT)

public:
    explicit OutboundModeModel(QObject* parent = nullptr);

    QString mode() const { return mode_; }
    static QStringList modes();

    // Makes the named mode current; an empty choice, or anything that is not
    // a mode's name, is ignored.
    Q_INVOKABLE void changeMode(const QVariant& mode);

Q_SIGNALS:
    void modeChanged();

private:
    QString mode_;
};

} // namespace tovra
