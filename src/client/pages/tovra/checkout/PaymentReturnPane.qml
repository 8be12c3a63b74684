import QtQuick
import QtQuick.Controls
import Tovra.Pages.Brand
import Tovra.Pages.Account
import Tovra.Pages.Store
import Tovra.Pages.Support
import Tovra.Pages.Checkout

// The provider sent the user back: the order's status is being confirmed.
Item {
    id: pane

    property bool checking: false
    property string message
    // A function, or null (the refresh button is then disabled).
    property var refreshAction: null

    Column {
        anchors.centerIn: parent
        width: Math.min(parent.width - 48, 420)
        spacing: 14

        Rectangle {
            anchors.horizontalCenter: parent.horizontalCenter
            width: 56
            height: 56
            radius: 18
            color: ShellTheme.atOpacity(ShellTheme.brandGreen, 0.14)

            BusyIndicator {
                anchors.centerIn: parent
                width: 28
                height: 28
                visible: pane.checking
                running: visible
            }

            Text {
                anchors.centerIn: parent
                visible: !pane.checking
                font.family: "Material Icons"
                font.pixelSize: 28
                text: "verified"
                color: ShellTheme.brandGreen
            }
        }

        Label {
            objectName: "returnTitle"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: "正在确认支付结果"
            font.weight: 700
            font.pixelSize: ShellTexts.px(17)
            color: ShellTheme.onSurface
        }

        Label {
            objectName: "returnMessage"
            font.pixelSize: ShellTexts.px(14)
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            textFormat: Text.PlainText
            text: pane.message
            color: ShellTheme.onSurfaceVariant
        }

        ShellButton {
            objectName: "returnRefresh"
            anchors.horizontalCenter: parent.horizontalCenter
            implicitHeight: 44
            text: "刷新订单状态"
            iconName: "refresh"
            busy: pane.checking
            enabled: typeof pane.refreshAction === "function"
            onClicked: pane.refreshAction()
        }
    }
}
