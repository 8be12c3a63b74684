import QtQuick
import QtQuick.Controls
import Tovra.Pages.Brand
import Tovra.Pages.Account
import Tovra.Pages.Store
import Tovra.Pages.Support
import Tovra.Pages.Checkout

// One unpaid order and what to do with it: the plan, the trade number and
// the amount, the payment methods on offer as chips, and the buttons that
// cancel the order or go on paying it. The choice is the model's result;
// the close button, Escape and a tap outside end it without one.
TovraModalDialog {
    id: dialog

    // The PendingOrderDialogModel made by the caller.
    required property var model

    dismissible: true
    width: Math.min(560, Math.max(0, viewWidth - 48))
    height: Math.min(surface.implicitHeight, Math.max(0, viewHeight - 48))

    Connections {
        target: dialog.model
        function onFinished() { dialog.finish(dialog.model.resultValue()); }
    }

    onAboutToShow: model.start()
    onFinished: model.close()

    contentItem: TovraLiquidDialogSurface {
        id: surface

        objectName: "pendingSurface"
        radius: 26
        leftPadding: 22
        topPadding: 22
        rightPadding: 22
        bottomPadding: 22
        backdrop: dialog.backdrop

        Column {
            width: parent.width
            spacing: 0

            Item {
                objectName: "pendingTitleRow"
                width: parent.width
                height: Math.max(40, title.implicitHeight)

                TovraLogo {
                    id: logo

                    anchors.verticalCenter: parent.verticalCenter
                    size: 40
                }

                Label {
                    id: title

                    objectName: "pendingTitle"
                    anchors.left: logo.right
                    anchors.leftMargin: 12
                    anchors.right: close.left
                    anchors.rightMargin: 8
                    anchors.verticalCenter: parent.verticalCenter
                    text: ShellTexts.tx("发现待处理订单", "Pending Order Found")
                    elide: Text.ElideRight
                    font.pixelSize: ShellTexts.px(22)
                    font.weight: 700
                    color: ShellTheme.onSurface
                }

                RoundIconButton {
                    id: close

                    objectName: "pendingClose"
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    iconName: "close"
                    iconColor: ShellTheme.onSurfaceVariant
                    tooltip: ShellTexts.tx("关闭", "Close")
                    pressAction: () => dialog.model.close()
                }
            }

            Item { width: 1; height: 16 }

            SurfacePanel {
                objectName: "pendingOrderPanel"
                width: parent.width
                height: orderColumn.implicitHeight + 32
                padding: 16

                Column {
                    id: orderColumn

                    width: parent.width
                    spacing: 8

                    Label {
                        objectName: "pendingPlan"
                        font.pixelSize: ShellTexts.px(14)
                        width: parent.width
                        text: dialog.model.planName.length > 0 ? dialog.model.planName
                                                               : ShellTexts.tx("待付款订单", "Pending Order")
                        textFormat: Text.PlainText
                        wrapMode: Text.Wrap
                        font.weight: 700
                        color: ShellTheme.onSurface
                    }

                    Item {
                        width: parent.width
                        height: Math.max(trade.implicitHeight, amount.implicitHeight)

                        Label {
                            id: trade

                            objectName: "pendingTrade"
                            font.pixelSize: ShellTexts.px(14)
                            anchors.left: parent.left
                            anchors.right: amount.left
                            anchors.rightMargin: 12
                            text: ShellTexts.tx("订单号：" + dialog.model.tradeNo, "Order: " + dialog.model.tradeNo)
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                            maximumLineCount: 1
                            color: ShellTheme.onSurfaceVariant
                        }

                        Label {
                            id: amount

                            objectName: "pendingAmount"
                            font.pixelSize: ShellTexts.px(14)
                            anchors.right: parent.right
                            text: dialog.model.amountText
                            font.weight: 700
                            color: ShellTheme.onSurface
                        }
                    }
                }
            }

            Item {
                width: 1
                height: 16
                visible: methods.visible
            }

            Item {
                id: methods

                objectName: "pendingMethods"
                width: parent.width
                height: dialog.model.loading ? spinner.height : chips.implicitHeight
                visible: dialog.model.loading || dialog.model.methods.length > 0

                BusyIndicator {
                    id: spinner

                    objectName: "pendingSpinner"
                    anchors.horizontalCenter: parent.horizontalCenter
                    width: 32
                    height: 32
                    visible: dialog.model.loading
                    running: visible
                }

                Flow {
                    id: chips

                    width: parent.width
                    visible: !dialog.model.loading
                    spacing: 10

                    Repeater {
                        model: dialog.model.methods

                        PendingOrderMethodChip {
                            required property var modelData
                            required property int index

                            objectName: "pendingMethod" + index
                            method: modelData
                            onClicked: dialog.model.selectMethod(index)
                        }
                    }
                }
            }

            Item { width: 1; height: 22 }

            Row {
                anchors.right: parent.right
                spacing: 10

                Button {
                    objectName: "pendingCancel"
                    font.pixelSize: ShellTexts.px(14)
                    flat: true
                    text: ShellTexts.tx("取消旧订单", "Cancel Order")
                    onClicked: dialog.model.cancelOrder()
                }

                // The shell's filled button, rounded as in its other dialogs.
                ShellButton {
                    objectName: "pendingPay"
                    anchors.verticalCenter: parent.verticalCenter
                    implicitHeight: 44
                    iconName: "payments"
                    text: ShellTexts.tx("继续支付", "Continue Pay")
                    enabled: !dialog.model.loading
                    onClicked: dialog.model.pay()
                }
            }
        }
    }
}
