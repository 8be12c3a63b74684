// The baseline of a connected window: the bare window's Material window with
// nothing but the connect button's circles and their pulse, drawn the plain
// way (the halo's opacity and the ring's width follow the pulse), as any
// Qt Quick application would draw it. The pulse steps as the client's does,
// `stepsPerSecond` times a second over a 3600 ms round trip, so that both
// draw the same number of frames; the bench gives the client's window size.
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material

ApplicationWindow {
    id: window

    width: 840
    height: 680
    visible: false
    title: "bare pulse"

    property real pulse: 0
    readonly property real size: 240

    readonly property int stepsPerSecond: 20
    property double phaseMs: 0

    Timer {
        interval: Math.round(1000 / window.stepsPerSecond)
        repeat: true
        running: window.visibility !== Window.Hidden && window.visibility !== Window.Minimized
        onTriggered: {
            window.phaseMs = (window.phaseMs + interval) % 3600;
            window.pulse = window.phaseMs < 1800 ? window.phaseMs / 1800 : (3600 - window.phaseMs) / 1800;
        }
    }

    Rectangle {
        anchors.centerIn: parent
        width: window.size * 0.92
        height: width
        radius: width / 2
        color: "#17C48B"
        opacity: 0.07 + 0.14 * window.pulse
    }
    Rectangle {
        anchors.centerIn: parent
        width: window.size * 0.76 + 18 * window.pulse
        height: width
        radius: width / 2
        color: "transparent"
        border.width: 2
        border.color: "#17C48B"
    }
    Rectangle {
        anchors.centerIn: parent
        width: window.size * 0.7
        height: width
        radius: width / 2
        color: "#17C48B"
        Label {
            anchors.centerIn: parent
            text: "tovra"
            color: "white"
        }
    }
}
