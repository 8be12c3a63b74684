// The baseline: one Material window with one label and nothing else.
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material

ApplicationWindow {
    width: 840
    height: 680
    visible: false
    title: "bare window"

    Label {
        anchors.centerIn: parent
        text: "tovra"
    }
}
