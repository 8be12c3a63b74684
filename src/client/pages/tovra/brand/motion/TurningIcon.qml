import QtQuick
import Tovra.Views

// A "Material Icons" glyph that turns about its centre while `turning`, one
// turn every `turnDuration` ms, and stands upright again once it stops.
KitIcon {
    id: icon

    property bool turning: false
    property int turnDuration: 900

    RotationAnimator on rotation {
        running: icon.turning
        from: 0
        to: 360
        duration: icon.turnDuration
        loops: Animation.Infinite
        onRunningChanged: {
            if (!running)
                icon.rotation = 0;
        }
    }
}
