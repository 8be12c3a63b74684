import QtQuick
import QtQuick.Controls.Material

// The 40-pixel title bar laid over the top of the page: drag to move the
// window, double click to maximise or restore, and the minimise,
// maximise/restore and close buttons at the right end. Ctrl+W closes like the
// close button.
Item {
    id: header

    required property var controls

    height: 40
    anchors.left: parent ? parent.left : undefined
    anchors.right: parent ? parent.right : undefined
    anchors.top: parent ? parent.top : undefined

    MouseArea {
        id: dragArea

        property point pressedAt

        anchors.fill: parent
        onPressed: mouse => pressedAt = Qt.point(mouse.x, mouse.y)
        onPositionChanged: mouse => {
            if (pressed && Math.abs(mouse.x - pressedAt.x) + Math.abs(mouse.y - pressedAt.y) > 4)
                header.controls.startMove();
        }
        onDoubleClicked: header.controls.toggleMaximized()
    }

    Row {
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        spacing: 4

        Repeater {
            model: [
                { name: "minimizeButton", icon: "remove", size: 20 },
                { name: "maximizeButton", icon: header.controls.maximized ? "filter_none" : "crop_square", size: 20 },
                { name: "closeButton", icon: "close", size: 20 }
            ]

            delegate: Item {
                id: button

                required property var modelData
                required property int index
                readonly property string icon: modelData.icon

                function press() {
                    if (button.index === 0)
                        header.controls.minimize();
                    else if (button.index === 1)
                        header.controls.toggleMaximized();
                    else
                        header.controls.close();
                }

                objectName: modelData.name
                width: 40
                height: 40
                // The round shape the keys' ring follows.
                readonly property real radius: 20
                // The keys reach the window's buttons too: Tab stops on
                // each, Space (or Enter) presses it.
                activeFocusOnTab: true
                Keys.onSpacePressed: button.press()
                Accessible.role: Accessible.Button
                Accessible.onPressAction: button.press()

                Rectangle {
                    anchors.fill: parent
                    radius: 20
                    color: buttonArea.containsMouse ? Qt.rgba(0.5, 0.5, 0.5, 0.2) : "transparent"
                }
                Text {
                    anchors.centerIn: parent
                    font.family: "Material Icons"
                    font.pixelSize: button.modelData.size
                    text: button.icon
                    // Light on a dark frame, dark on a light one.
                    color: header.Material.foreground
                }
                MouseArea {
                    id: buttonArea

                    anchors.fill: parent
                    hoverEnabled: true
                    onClicked: button.press()
                }
            }
        }
    }

    Shortcut {
        sequence: "Ctrl+W"
        context: Qt.WindowShortcut
        onActivated: header.controls.close()
    }
}
