#pragma once
// The intranet IP card's state: the local address, once it is known ("" when
// the machine has none).
#include "views/dashboard/card_model.h"

namespace tovra {

class IntranetIpModel : public CardModel {
    Q_OBJECT
    QML_ELEMENT
    // False while the address is still being determined.
    Q_PROPERTY(bool known READ known NOTIFY changed)
    Q_PROPERTY(QString address READ address NOTIFY changed)

public:
    explicit IntranetIpModel(QObject* parent = nullptr);

    bool known() const { return known_; }
    QString address() const { return address_; }

Q_SIGNALS:
    void changed();

private:
    bool known_ = false;
    QString address_;
};

} // namespace tovra
