import QtQuick
import QtQuick.Controls
import Tovra.Pages.Brand
import Tovra.Pages.Account
import Tovra.Pages.Support

// In place of the chat page: why it is not shown, and a button that opens
// the chat in the system browser (left out when `openAction` is null).
Item {
    id: pane

    property string message
    // A function, or null.
    property var openAction: null

    Column {
        anchors.centerIn: parent
        width: Math.min(parent.width - 48, 420)
        spacing: 14

        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            font.family: "Material Icons"
            font.pixelSize: 42
            text: "support_agent"
            color: ShellTheme.brandTextColor
        }

        Label {
            objectName: "paneMessage"
            font.pixelSize: ShellTexts.px(14)
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            text: pane.message
            textFormat: Text.PlainText
            font.weight: 700
            color: ShellTheme.onSurface
        }

        Button {
            id: open

            objectName: "paneOpen"
            font.pixelSize: ShellTexts.px(14)
            anchors.horizontalCenter: parent.horizontalCenter
            visible: typeof pane.openAction === "function"
            text: ShellTexts.tx("打开客服", "Open")
            onClicked: pane.openAction()
            contentItem: Row {
                spacing: 8

                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    font.family: "Material Icons"
                    font.pixelSize: 18
                    text: "open_in_new"
                    color: open.palette.buttonText
                }

                Label {
                    font.pixelSize: ShellTexts.px(14)
                    anchors.verticalCenter: parent.verticalCenter
                    text: open.text
                    color: open.palette.buttonText
                }
            }
        }
    }
}
