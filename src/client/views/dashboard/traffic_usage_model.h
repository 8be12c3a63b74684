#pragma once
// The traffic usage card's state: the upload and download totals, as numbers
// for the chart and as shown values with their units.
#include "views/dashboard/card_model.h"

namespace tovra {

class TrafficUsageModel : public CardModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(double upload READ upload NOTIFY changed)
    Q_PROPERTY(double download READ download NOTIFY changed)
    Q_PROPERTY(QString uploadValue READ uploadValue NOTIFY changed)
    Q_PROPERTY(QString uploadUnit READ uploadUnit NOTIFY changed)
    Q_PROPERTY(QString downloadValue READ downloadValue NOTIFY changed)
    Q_PROPERTY(QString downloadUnit READ downloadUnit NOTIFY changed)

public:
    explicit TrafficUsageModel(QObject* parent = nullptr);

    double upload() const { return upload_; }
    double download() const { return download_; }
    QString uploadValue() const { return uploadValue_; }
    QString uploadUnit() const { return uploadUnit_; }
    QString downloadValue() const { return downloadValue_; }
    QString downloadUnit() const { return downloadUnit_; }

    // Whether the legend shows beside the chart (see usageLegendFits).
    Q_INVOKABLE bool legendFits(double widestText, double space) const;

Q_SIGNALS:
    void changed();

private:
    double upload_ = 0;
    double download_ = 0;
    QString uploadValue_, uploadUnit_, downloadValue_, downloadUnit_;
};

} // namespace tovra
