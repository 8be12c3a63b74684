import QtQuick
import QtQuick.Controls
import Tovra.Pages.Brand

// The full-width destructive button: white on the danger red, with a leading
// icon.
AbstractButton {
    id: button

    // A "Material Icons" glyph name.
    property string iconName
    // A function, or null.
    property var pressAction: null

    enabled: typeof pressAction === "function"
    width: parent ? parent.width : implicitWidth
    implicitWidth: content.implicitWidth + 48
    implicitHeight: 48

    onClicked: {
        if (typeof pressAction === "function")
            pressAction();
    }

    background: Rectangle {
        objectName: "buttonFill"
        radius: 16
        color: button.enabled ? ShellTheme.dangerRed : ShellTheme.atOpacity(ShellTheme.onSurface, 0.12)

        Rectangle {
            anchors.fill: parent
            radius: parent.radius
            color: ShellTheme.atOpacity("white", button.pressed ? 0.12 : button.hovered ? 0.06 : 0)
        }
    }

    contentItem: Item {
        Row {
            id: content

            anchors.centerIn: parent
            spacing: 8

            Text {
                anchors.verticalCenter: parent.verticalCenter
                font.family: "Material Icons"
                font.pixelSize: 20
                text: button.iconName
                color: "white"
            }

            Label {
                objectName: "buttonLabel"
                anchors.verticalCenter: parent.verticalCenter
                text: button.text
                textFormat: Text.PlainText
                font.pixelSize: ShellTexts.px(15)
                font.weight: 700
                color: "white"
            }
        }
    }
}
