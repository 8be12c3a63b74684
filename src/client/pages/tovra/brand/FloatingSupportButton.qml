import QtQuick
import QtQuick.Controls
import Tovra.Pages.Brand

// The round support button of the sign-in view: a green disc with the
// support icon, floating on its coloured shadow. It only asks; the shell
// opens the chat.
Item {
    id: button

    signal supportRequested

    readonly property string toolTipText: ShellTexts.tx("在线客服", "Support")

    implicitWidth: 54
    implicitHeight: 54

    activeFocusOnTab: true
    readonly property Item focusRingTarget: disc
    Keys.onSpacePressed: button.supportRequested()
    Accessible.role: Accessible.Button
    Accessible.name: button.toolTipText
    Accessible.onPressAction: button.supportRequested()

    ShellBoxShadow {
        anchors.fill: disc
        radius: disc.radius
        // The lift of a raised button of elevation 12, in the disc's colour.
        recipe: [{ color: ShellTheme.atOpacity("#1FC59A", 0.3), x: 0, y: 6, blur: 18, spread: 0 }]
    }

    Rectangle {
        id: disc

        objectName: "supportDisc"
        anchors.fill: parent
        radius: width / 2
        color: "#1FC59A"

        Text {
            anchors.centerIn: parent
            font.family: "Material Icons"
            font.pixelSize: 24
            text: "support_agent"
            color: "white"
        }

        MouseArea {
            id: pointer

            anchors.fill: parent
            hoverEnabled: true
            cursorShape: Qt.PointingHandCursor
            onClicked: button.supportRequested()
        }
    }

    ToolTip.text: toolTipText
    ToolTip.visible: pointer.containsMouse || button.activeFocus
    ToolTip.delay: 500
}
