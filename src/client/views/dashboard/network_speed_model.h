#pragma once
// The network speed card's state: the newest sample's speed text and the
// chart's series, following the traffic history.
#include "views/dashboard/card_model.h"

#include <QVariantList>

namespace tovra {

class NetworkSpeedModel : public CardModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString speedText READ speedText NOTIFY changed)
    Q_PROPERTY(QVariantList points READ points NOTIFY changed)

public:
    explicit NetworkSpeedModel(QObject* parent = nullptr);

    QString speedText() const { return speedText_; }
    QVariantList points() const { return points_; }

Q_SIGNALS:
    void changed();

private:
    QString speedText_;
    QVariantList points_;
};

} // namespace tovra
