#pragma once
// A window with a dialog host, in which openPaymentDialog() opens the
// payment dialog for the window's `payment` (a PaymentWebDialogState) as the
// order flow does, and keeps what the dialog gave in `result` (true once the
// order is paid, false when it closed otherwise).
#include "views/dialog_host.h"

#include <QPointer>
#include <QUrl>

#include <qcoro/qcorotask.h>

#include <chrono>

namespace tovra::test {

inline constexpr char paymentDialogSceneQml[] = R"(
import QtQuick
import QtQuick.Window
import Tovra.Views

Window {
    id: window
    width: 900
    height: 700
    visible: true
    property var payment
    property var result: undefined
    property alias host: host
    Item {
        id: place
        anchors.fill: parent
    }
    DialogHost {
        id: host
        presenter: false
        dialogParent: place
    }
})";

inline QCoro::Task<void> openPaymentDialog(QObject* scene)
{
    QPointer<QObject> window{scene};
    auto* host = scene->property("host").value<DialogHost*>();
    if (!host)
        co_return;
    auto showing = host->open(QUrl(QStringLiteral("qrc:/Tovra/Pages/Checkout/PaymentWebDialog.qml")),
                              {{QStringLiteral("payment"), scene->property("payment")}}, std::chrono::minutes(60));
    const std::optional<QVariant> answer = co_await std::move(showing);
    if (window)
        window->setProperty("result", answer && answer->typeId() == QMetaType::Bool && answer->toBool());
}

} // namespace tovra::test
