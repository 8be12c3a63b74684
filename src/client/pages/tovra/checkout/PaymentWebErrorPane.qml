import QtQuick
import QtQuick.Controls
import Tovra.Pages.Brand
import Tovra.Pages.Account
import Tovra.Pages.Store
import Tovra.Pages.Support
import Tovra.Pages.Checkout

// In place of the payment page when it cannot be shown: why, and the ways
// on (reload, open in the browser, copy the address). An action that is
// null is left out.
Item {
    id: pane

    property string message
    property var reloadAction: null
    property var openAction: null
    property var copyAction: null

    Column {
        anchors.centerIn: parent
        width: Math.min(parent.width - 48, 420)
        spacing: 14

        Rectangle {
            anchors.horizontalCenter: parent.horizontalCenter
            width: 56
            height: 56
            radius: 18
            color: ShellTheme.atOpacity(ShellTheme.errorColor, 0.14)

            Text {
                anchors.centerIn: parent
                font.family: "Material Icons"
                font.pixelSize: 28
                text: "wifi_off"
                color: ShellTheme.errorColor
            }
        }

        Label {
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: "支付页面加载失败"
            font.weight: 700
            font.pixelSize: ShellTexts.px(17)
            color: ShellTheme.onSurface
        }

        Label {
            objectName: "errorMessage"
            font.pixelSize: ShellTexts.px(14)
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            textFormat: Text.PlainText
            text: pane.message
            color: ShellTheme.onSurfaceVariant
        }

        Flow {
            width: parent.width
            spacing: 10

            PaymentPaneButton {
                objectName: "errorReload"
                visible: typeof pane.reloadAction === "function"
                text: "重新加载"
                iconName: "refresh"
                onClicked: pane.reloadAction()
            }

            PaymentPaneButton {
                objectName: "errorOpen"
                visible: typeof pane.openAction === "function"
                text: "浏览器打开"
                iconName: "open_in_browser"
                onClicked: pane.openAction()
            }

            PaymentPaneButton {
                objectName: "errorCopy"
                visible: typeof pane.copyAction === "function"
                text: "复制链接"
                iconName: "content_copy"
                onClicked: pane.copyAction()
            }
        }
    }
}
