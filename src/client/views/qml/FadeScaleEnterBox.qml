import QtQuick

// Fades and scales its child in once, when first shown: over 300 ms
// (ease in-out) the opacity reaches 1 at 30 % and the scale runs from 0.7
// to 1 on a decelerating curve.
Item {
    id: root

    default property alias content: holder.data
    property real progress: 0

    implicitWidth: holder.childrenRect.width
    implicitHeight: holder.childrenRect.height

    Item {
        id: holder
        anchors.fill: parent
        opacity: Math.min(root.progress / 0.3, 1)
        scale: 0.7 + 0.3 * (1 - (1 - root.progress) * (1 - root.progress))
    }

    NumberAnimation on progress {
        from: 0
        to: 1
        duration: 300
        easing.type: Easing.InOutCubic
        running: true
    }
}
