import QtQuick
import "motion.js" as Motion

// Shows the current page filling the switcher. A new page key (and only
// that) switches: the old page vanishes at once and the new one fades in
// while sliding 0.6 % of its width from the right, over 170 ms. The switch
// value runs along ease-out cubic and the fade and slide take it through
// ease-out cubic again. A new page under the same key replaces the current
// one in place, without a transition; the first page shows without one.
Item {
    id: switcher

    property Component page
    property var pageKey
    readonly property Item current: loader.item
    // The switch's curved value, 0 to 1.
    property real progress: 1
    readonly property real eased: Motion.easeOutCubic(progress)
    readonly property bool switching: switchIn.running

    Loader {
        id: loader

        objectName: "motionContent"
        anchors.fill: parent
        sourceComponent: switcher.page
        opacity: switcher.eased
        transform: Translate {
            x: 0.006 * loader.width * (1 - switcher.eased)
        }
    }

    NumberAnimation {
        id: switchIn

        target: switcher
        property: "progress"
        from: 0
        to: 1
        duration: 170
        easing.type: Easing.OutCubic
    }

    // The key the switcher was made with is no switch.
    property bool keyed: false

    onPageKeyChanged: {
        if (keyed)
            switchIn.restart();
    }

    Component.onCompleted: keyed = true
}
