// The client's frame: one Material window around the shell.
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material

ApplicationWindow {
    id: root
    title: "tovra"
    width: 760
    height: 620
    visible: false

    // The branded shell takes this place; until then an empty page.
    Item {
        id: tovraShell
        objectName: "TovraShell"
        anchors.fill: parent
    }
}
