import QtQuick
import QtQuick.Controls

// The vertical scroll bar of desktop scroll areas: 6 wide, fully rounded,
// shown while scrolling or under the mouse; the thumb drags and the track
// takes clicks. `ink` is the thumb's colour (drawn at 60 %, 90 % while
// pressed; the track at 15 %).
ScrollBar {
    id: bar

    property color ink: Qt.rgba(0.5, 0.5, 0.5, 1)

    policy: ScrollBar.AsNeeded
    interactive: true
    orientation: Qt.Vertical
    padding: 0
    minimumSize: 0.05

    contentItem: Rectangle {
        implicitWidth: 6
        implicitHeight: 6
        radius: 6
        color: Qt.rgba(bar.ink.r, bar.ink.g, bar.ink.b, bar.pressed ? 0.9 : 0.6)
        opacity: bar.policy === ScrollBar.AlwaysOn || (bar.active && bar.size < 1) ? 1 : 0
        Behavior on opacity { NumberAnimation { duration: 150 } }
    }
    background: Rectangle {
        implicitWidth: 6
        radius: 6
        color: Qt.rgba(bar.ink.r, bar.ink.g, bar.ink.b, 0.15)
        opacity: bar.hovered && bar.size < 1 ? 1 : 0
    }
}
