import QtQuick
import "motion.js" as Motion

// A route's transition: the child fades in while sliding 3.5 % of its width
// from the right as the route's animation runs from 0 to 1, and back the
// same way when the route is popped; both along ease-out cubic.
Item {
    id: root

    // The route's animation, 0 to 1.
    property real animation: 1
    default property alias content: holder.data
    readonly property real eased: Motion.easeOutCubic(animation)

    implicitWidth: holder.childrenRect.width
    implicitHeight: holder.childrenRect.height

    Item {
        id: holder

        objectName: "motionContent"
        anchors.fill: parent
        opacity: root.eased
        transform: Translate {
            x: 0.035 * holder.width * (1 - root.eased)
        }
    }
}
