import QtQuick
import QtQuick.Controls.Material
import Tovra.Views

// A loading indicator: a filled star in the primary colour that turns once
// every 3 s and pulses between 3 and 9 points and back every 2 s. It is a
// square as large as the limits of its place allow (the smaller limit), 32
// when its place sets none.
Item {
    id: loading

    // The limits of its place; Infinity (or a negative value) is none.
    property real maximumWidth: Infinity
    property real maximumHeight: Infinity
    readonly property real side: Kit.loadingStarSide(maximumWidth, maximumHeight)
    readonly property alias points: star.points
    // It turns only while it can be seen: a running animation wakes the
    // process every frame, drawn or not.
    readonly property bool turning: visible && Window.window !== null && Window.visibility !== Window.Hidden
                                    && Window.visibility !== Window.Minimized

    implicitWidth: side
    implicitHeight: side

    StarShape {
        id: star
        objectName: "loadingStar"
        anchors.centerIn: parent
        width: loading.side
        height: loading.side
        color: loading.Material.accent
        innerRadiusRatio: 0.8
        pointRounding: 0.5
        valleyRounding: 0.1
        starRotation: 0
        squash: 0.5
        points: 3
        // Its own layer, so turning it repaints nothing else.
        layer.enabled: true

        SequentialAnimation on points {
            loops: Animation.Infinite
            running: loading.turning
            // easeInOut, and the same curve back.
            NumberAnimation { from: 3; to: 9; duration: 1000; easing.type: Easing.Bezier; easing.bezierCurve: [0.42, 0, 0.58, 1, 1, 1] }
            NumberAnimation { from: 9; to: 3; duration: 1000; easing.type: Easing.Bezier; easing.bezierCurve: [0.42, 0, 0.58, 1, 1, 1] }
        }
        NumberAnimation on rotation {
            loops: Animation.Infinite
            running: loading.turning
            from: 0
            to: 360
            duration: 3000
        }
    }
}
