import QtQuick
import QtQuick.Controls

// The vertical scroll bar of desktop scroll areas: 6 wide, fully rounded,
// shown while scrolling or under the mouse; the thumb drags and the track
// takes clicks.
ScrollBar {
    id: bar

    policy: ScrollBar.AsNeeded
    interactive: true
    orientation: Qt.Vertical
    padding: 0
    minimumSize: 0.05

    contentItem: Rectangle {
        implicitWidth: 6
        implicitHeight: 6
        radius: 6
        color: bar.pressed ? Qt.rgba(0.5, 0.5, 0.5, 0.9) : Qt.rgba(0.5, 0.5, 0.5, 0.6)
        opacity: bar.policy === ScrollBar.AlwaysOn || (bar.active && bar.size < 1) ? 1 : 0
        Behavior on opacity { NumberAnimation { duration: 150 } }
    }
    background: Rectangle {
        implicitWidth: 6
        radius: 6
        color: Qt.rgba(0.5, 0.5, 0.5, 0.15)
        opacity: bar.hovered && bar.size < 1 ? 1 : 0
    }
}
