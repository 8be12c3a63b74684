import QtQuick
import "motion.js" as Motion

// Shows its child hidden at the start offset (fractions of the child's own
// width and height) from the first frame, waits for the delay, then plays
// once to fully visible at its resting place over the duration, along
// ease-out cubic, and rests there for its lifetime. A later change of the
// delay or the child neither restarts nor replays it; a new duration counts
// only while the delay is still pending, and a new start offset reshapes the
// slide at once.
Item {
    id: root

    default property alias content: holder.data
    property int delay: 0
    required property int duration
    required property point startOffset
    // The run's curved value, 0 to 1.
    property real progress: 0
    readonly property bool started: controller.running || progress > 0
    readonly property bool delayPending: delayTimer.running

    implicitWidth: holder.childrenRect.width
    implicitHeight: holder.childrenRect.height

    Item {
        id: holder

        objectName: "motionContent"
        anchors.fill: parent
        opacity: root.progress
        transform: Translate {
            x: root.startOffset.x * holder.width * (1 - root.progress)
            y: root.startOffset.y * holder.height * (1 - root.progress)
        }
    }

    NumberAnimation {
        id: controller

        target: root
        property: "progress"
        from: 0
        to: 1
        easing.type: Easing.OutCubic
    }

    // Destroyed with the view, so a view gone during its delay never starts.
    Timer {
        id: delayTimer

        repeat: false
        onTriggered: root.play()
    }

    property bool played: false

    function play() {
        if (played)
            return;
        played = true;
        // The length is fixed when the run starts; a run in progress keeps it.
        controller.duration = Math.max(0, root.duration);
        controller.start();
    }

    Component.onCompleted: {
        if (delay === 0) {
            play();
        } else {
            delayTimer.interval = Math.max(0, delay);
            delayTimer.start();
        }
    }
}
