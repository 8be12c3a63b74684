import QtQuick

// Shrinks its child to 98.5 % while a pointer is down on it and restores it
// on release or cancel, over 140 ms along ease-out cubic. It only watches
// the pointer: the child's own taps and drags work as if it were not there,
// and a pointer moved off while still down keeps it shrunk.
Item {
    id: root

    default property alias content: holder.data
    readonly property bool pressed: watcher.active

    implicitWidth: holder.childrenRect.width
    implicitHeight: holder.childrenRect.height

    Item {
        id: holder

        objectName: "motionContent"
        anchors.fill: parent
        scale: root.pressed ? 0.985 : 1.0
        Behavior on scale {
            NumberAnimation {
                duration: 140
                easing.type: Easing.OutCubic
            }
        }
    }

    // Above the child so it sees the press first; its grab is passive, so
    // the press goes on to the child.
    Item {
        anchors.fill: parent
        z: 1

        PointHandler {
            id: watcher

            acceptedButtons: Qt.AllButtons
        }
    }
}
