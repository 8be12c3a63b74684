import QtQuick
import QtQuick.Controls
import Tovra.Pages.Brand

// A tonal pill button in the action blue with a leading icon. Without
// `pressAction` it is disabled and takes the field colour.
AbstractButton {
    id: button

    // A "Material Icons" glyph name.
    property string iconName
    // A function, or null.
    property var pressAction: null
    readonly property color foreground: enabled ? ShellTheme.actionTextColor
                                                : ShellTheme.atOpacity(ShellTheme.onSurfaceVariant, 0.62)
    readonly property color fill: enabled ? ShellTheme.atOpacity(ShellTheme.actionBlue, 0.1)
                                          : ShellTheme.atOpacity(ShellTheme.fieldColor, 0.72)

    enabled: typeof pressAction === "function"
    implicitHeight: Math.max(40, content.implicitHeight)
    implicitWidth: content.implicitWidth + leftPadding + rightPadding
    leftPadding: 14
    rightPadding: 14

    onClicked: {
        if (typeof pressAction === "function")
            pressAction();
    }

    background: Rectangle {
        objectName: "buttonFill"
        radius: height / 2
        color: button.fill

        Rectangle {
            anchors.fill: parent
            radius: parent.radius
            color: ShellTheme.atOpacity(ShellTheme.actionBlue, button.pressed ? 0.1 : button.hovered ? 0.05 : 0)
        }
    }

    contentItem: Row {
        id: content

        spacing: 8

        Text {
            anchors.verticalCenter: parent.verticalCenter
            font.family: "Material Icons"
            font.pixelSize: 18
            text: button.iconName
            color: button.foreground
        }

        Label {
            objectName: "buttonLabel"
            anchors.verticalCenter: parent.verticalCenter
            text: button.text
            textFormat: Text.PlainText
            font.pixelSize: ShellTexts.px(13)
            font.weight: 800
            color: button.foreground
        }
    }
}
