import QtQuick
import QtQuick.Controls
import Tovra.Pages

// On the panel colour, centred: the logo, a ring showing the progress (or
// spinning before any) and the connecting text.
Rectangle {
    id: overlay

    property int progress: 0

    color: ShellTheme.panelColor

    Column {
        anchors.centerIn: parent
        spacing: 14

        TovraLogo {
            anchors.horizontalCenter: parent.horizontalCenter
            size: 58
            padding: 9
        }

        Item {
            anchors.horizontalCenter: parent.horizontalCenter
            width: 30
            height: 30

            BusyIndicator {
                objectName: "overlaySpinner"
                anchors.fill: parent
                visible: overlay.progress <= 0
                running: visible
            }

            ProgressBar {
                objectName: "overlayProgress"
                anchors.centerIn: parent
                width: 30
                visible: overlay.progress > 0
                from: 0
                to: 100
                value: overlay.progress
            }
        }

        Label {
            objectName: "overlayText"
            anchors.horizontalCenter: parent.horizontalCenter
            text: ShellTexts.tx("正在连接在线客服...", "Connecting support...")
            color: ShellTheme.onSurfaceVariant
        }
    }
}
