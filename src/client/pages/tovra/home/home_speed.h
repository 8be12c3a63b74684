#pragma once
// The speed meter's values: the last traffic sample's upload and download,
// each formatted ("1.5KB/s"). A sample comes every second; only a sample that
// shows differently tells the meter.
#include "models/traffic.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace tovra::pages::home {

class HomeSpeed : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("the home page's model makes its speed meter")

    Q_PROPERTY(QString uploadSpeed READ uploadSpeed NOTIFY speedChanged)
    Q_PROPERTY(QString downloadSpeed READ downloadSpeed NOTIFY speedChanged)

public:
    using QObject::QObject;

    // The last sample (a zero one when there is none).
    void take(const Traffic& last);

    QString uploadSpeed() const { return upload_; }
    QString downloadSpeed() const { return download_; }

Q_SIGNALS:
    // Both values of one sample, together.
    void speedChanged();

private:
    QString upload_ = QStringLiteral("0B/s");
    QString download_ = QStringLiteral("0B/s");
};

} // namespace tovra::pages::home
