import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Tovra.Views

// A dialog with a content of its own, shown as a modal route of the kit's
// navigator: a black barrier at 38 % that dismisses it when tapped, and the
// CommonDialog frame with `title`, the content (the default property) and
// `actions`. It answers whoever showed it with the value it was closed with,
// or undefined when dismissed.
//
//   navigator.pushRoute(addDialogComponent, { title: "Add" }, (value) => ...)
Item {
    id: route

    property Item navigator
    property string title
    property var result
    property bool closing: false
    readonly property alias frame: dialog
    default property alias content: dialog.content
    property alias actions: dialog.actions

    signal finished(var result)

    anchors.fill: parent
    opacity: 0

    Rectangle {
        objectName: "dialogBarrier"
        anchors.fill: parent
        color: Qt.rgba(0, 0, 0, 0.38)
        Accessible.name: "Dismiss"
        MouseArea {
            anchors.fill: parent
            enabled: !route.closing
            onClicked: route.dismiss()
        }
    }

    // Taps on the dialog stay on it.
    MouseArea {
        x: dialog.x
        y: dialog.y
        width: dialog.width
        height: dialog.height
    }

    CommonDialog {
        id: dialog
        objectName: "commonDialog"
        anchors.centerIn: parent
        viewWidth: route.width
        viewHeight: route.height
        title: route.title
        primaryColor: route.Material.accent
    }

    NumberAnimation {
        id: enter
        target: route
        property: "opacity"
        to: 1
        duration: 150
    }
    NumberAnimation {
        id: exit
        target: route
        property: "opacity"
        to: 0
        duration: 100
        onFinished: route.finished(route.result)
    }

    function open() {
        enter.start()
    }

    function close(value) {
        if (closing)
            return
        closing = true
        result = value
        enter.stop()
        exit.start()
    }

    // A barrier tap (or a back action) closes it without a value.
    function dismiss() {
        if (navigator && navigator.routes.length > 0 && navigator.routes[navigator.routes.length - 1] === route)
            navigator.pop(undefined)
        else if (!closing) {
            if (navigator)
                navigator.forget(route)
            close(undefined)
        }
    }
}
