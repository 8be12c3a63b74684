#pragma once
// A window that opens the payment dialog for its `payment` (a
// PaymentWebDialogState) at once and keeps what the dialog gave in `result`.

namespace tovra::test {

inline constexpr char paymentDialogSceneQml[] = R"(
import QtQuick
import QtQuick.Window
import "qrc:/Tovra/Pages/Checkout/payment.js" as Payment

Window {
    id: window
    width: 900
    height: 700
    visible: true
    property var payment
    property var result: undefined
    Item {
        id: place
        anchors.fill: parent
        Component.onCompleted: Payment.showPaymentDialog(place, window.payment)
            .then(paid => window.result = paid, e => console.warn("payment:", e))
    }
})";

} // namespace tovra::test
