import QtQuick
import QtQuick.Controls
import Tovra.Pages.Brand
import Tovra.Pages.Account
import Tovra.Pages.Store
import Tovra.Pages.Support
import Tovra.Pages.Checkout

// What is to pay and the button that confirms it. Narrower than 460 the
// amounts stand above a full-width button; otherwise they share a row.
SurfacePanel {
    id: bar

    property string fullText
    property string discountText
    property string payableText
    property bool hasDiscount: false
    property bool busy: false
    // Set by the page from the bar's width.
    property bool stacked: false

    signal submit

    leftPadding: 16
    rightPadding: 16
    topPadding: 14
    bottomPadding: 14

    Item {
        width: parent.width
        height: bar.stacked ? amounts.implicitHeight + 12 + 52 : Math.max(amounts.implicitHeight, 52)

        Column {
            id: amounts

            objectName: "barAmounts"
            anchors.left: parent.left
            anchors.right: bar.stacked ? parent.right : payButton.left
            anchors.rightMargin: bar.stacked ? 0 : 16
            y: bar.stacked ? 0 : (parent.height - implicitHeight) / 2
            spacing: 3

            Label {
                text: "实付金额"
                textFormat: Text.PlainText
                font.pixelSize: ShellTexts.px(12)
                font.weight: 700
                color: ShellTheme.onSurfaceVariant
            }

            Label {
                objectName: "barPayable"
                width: parent.width
                text: bar.payableText
                textFormat: Text.PlainText
                elide: Text.ElideRight
                font.pixelSize: ShellTexts.px(24)
                font.weight: 900
                lineHeight: 1
                color: ShellTheme.onSurface
            }

            Label {
                objectName: "barDiscount"
                width: parent.width
                visible: bar.hasDiscount
                text: "原价 " + bar.fullText + " · 已优惠 " + bar.discountText
                textFormat: Text.PlainText
                elide: Text.ElideRight
                font.pixelSize: ShellTexts.px(12)
                font.weight: 700
                color: ShellTheme.onSurfaceVariant
            }
        }

        AbstractButton {
            id: payButton

            objectName: "payButton"
            anchors.right: parent.right
            y: bar.stacked ? amounts.implicitHeight + 12 : (parent.height - height) / 2
            width: bar.stacked ? parent.width : Math.max(210, implicitContentWidth + 48)
            height: 52
            enabled: !bar.busy
            text: "确认并支付"
            onClicked: bar.submit()

            background: Rectangle {
                radius: 18
                color: payButton.enabled ? ShellTheme.inkFillColor : ShellTheme.fieldColor

                Rectangle {
                    anchors.fill: parent
                    radius: parent.radius
                    color: ShellTheme.atOpacity(ShellTheme.onInkColor, payButton.pressed ? 0.12 : payButton.hovered ? 0.06 : 0)
                }
            }

            contentItem: Item {
                implicitWidth: content.implicitWidth
                implicitHeight: content.implicitHeight

                Row {
                    id: content

                    anchors.centerIn: parent
                    spacing: 8

                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        font.family: "Material Icons"
                        font.pixelSize: 20
                        text: "lock"
                        color: payButton.enabled ? ShellTheme.onInkColor : ShellTheme.onSurfaceVariant
                    }

                    Label {
                        objectName: "buttonLabel"
                        anchors.verticalCenter: parent.verticalCenter
                        text: payButton.text
                        textFormat: Text.PlainText
                        font.pixelSize: ShellTexts.px(15)
                        font.weight: 800
                        color: payButton.enabled ? ShellTheme.onInkColor : ShellTheme.onSurfaceVariant
                    }
                }
            }
        }
    }
}
