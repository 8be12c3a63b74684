import QtQuick

// Cross-fades from one child to the next whenever `key` changes: the old
// child fades out in the first 35 % of 300 ms, then the new one fades in and
// grows from 92 % to full size. Children are stacked with `alignment`.
Item {
    id: root

    property Component sourceComponent
    property var key
    property int alignment: Qt.AlignLeft | Qt.AlignVCenter
    property int duration: 300
    readonly property Item current: d.current

    implicitWidth: d.current ? d.current.implicitWidth : 0
    implicitHeight: d.current ? d.current.implicitHeight : 0

    QtObject {
        id: d
        property Item current: null
        property bool ready: false
        property var shownKey: undefined
        property Component shownBody: null
    }

    Component {
        id: slotComponent
        Item {
            id: slot
            property Component body
            property bool entering: true
            readonly property Item loaded: loader.item
            implicitWidth: loader.implicitWidth
            implicitHeight: loader.implicitHeight
            width: implicitWidth
            height: implicitHeight
            x: (root.alignment & Qt.AlignRight) ? root.width - width
               : (root.alignment & Qt.AlignHCenter) ? (root.width - width) / 2 : 0
            y: (root.alignment & Qt.AlignBottom) ? root.height - height
               : (root.alignment & Qt.AlignTop) ? 0 : (root.height - height) / 2
            Loader {
                id: loader
                sourceComponent: slot.body
            }
            SequentialAnimation {
                id: enter
                PauseAnimation { duration: root.duration * 0.35 }
                ParallelAnimation {
                    NumberAnimation { target: slot; property: "opacity"; to: 1; duration: root.duration * 0.65; easing.type: Easing.OutCubic }
                    NumberAnimation { target: slot; property: "scale"; to: 1; duration: root.duration * 0.65; easing.type: Easing.OutCubic }
                }
            }
            SequentialAnimation {
                id: leave
                NumberAnimation { target: slot; property: "opacity"; to: 0; duration: root.duration * 0.35 }
                ScriptAction { script: slot.destroy() }
            }
            function start(animate) {
                if (!animate) {
                    opacity = 1
                    scale = 1
                    return
                }
                opacity = 0
                scale = 0.92
                enter.start()
            }
            function dismiss() {
                enter.stop()
                leave.start()
            }
        }
    }

    function swap(animate) {
        if (!d.ready)
            return
        // The same child again (a binding given the same values anew) is
        // no change: the shown child stays and nothing fades.
        if (d.shownKey === key && d.shownBody === sourceComponent)
            return
        d.shownKey = key
        d.shownBody = sourceComponent
        if (d.current)
            d.current.dismiss()
        d.current = sourceComponent ? slotComponent.createObject(root, { body: sourceComponent }) : null
        if (d.current)
            d.current.start(animate)
    }

    onKeyChanged: swap(true)
    onSourceComponentChanged: swap(true)
    Component.onCompleted: {
        d.ready = true
        swap(false)
    }
}
