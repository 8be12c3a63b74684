import QtQuick
import Tovra.Views
import QtQuick.Controls
import Qt5Compat.GraphicalEffects

// What the kit's modal sheets share: a barrier of black at 54 % that fades
// in with the sheet (along the ease curve) and closes the sheet when tapped,
// optionally the pages behind it blurred, the sheet's animation (in over
// `enterDuration`, out over `exitDuration`) and the route's answer. A sheet
// puts its surface inside (the default property), places it from
// `animationValue`, and has its content built in its SheetProvider with
// createContent().
Item {
    id: route

    property Item navigator
    property Component content
    property var contentProperties: ({})
    // Blur behind the barrier (a Gaussian blur, sigma 5); Kit.blurEnabled
    // switches every blur off.
    property bool blur: false
    property int enterDuration: 300
    property int exitDuration: 200
    // The route's animation, linear in time; the sheet's own easing makes
    // animationValue from it.
    property real progress: 0
    property real animationValue: progress
    // The part of the view the sheet covers, which the barrier leaves out.
    property var clipDetails: ({ left: 0, top: 0, right: 0, bottom: 0 })
    property var result
    property bool closing: false
    property Item contentItem: null

    // In the client's language.
    readonly property string barrierLabel: L10n.texts.scrim
    readonly property string barrierOnTapHint: L10n.texts.closeBottomSheet
    readonly property string routeLabel: Qt.platform.os === "ios" || Qt.platform.os === "osx" ? "" : L10n.texts.modalDialog
    readonly property color barrierColor: Qt.rgba(0, 0, 0, 0x8A / 255)

    default property alias surface: sheetLayer.data

    signal finished(var result)

    anchors.fill: parent

    Loader {
        objectName: "sheetBlur"
        anchors.fill: parent
        active: route.blur && Kit.blurEnabled && route.navigator !== null
        sourceComponent: GaussianBlur {
            source: ShaderEffectSource {
                sourceItem: route.navigator ? route.navigator.pageStack : null
                live: true
            }
            radius: 15
            samples: 31
            deviation: Display.blurSigma
            opacity: route.animationValue
        }
    }

    Rectangle {
        objectName: "sheetBarrier"
        anchors.fill: parent
        color: Qt.rgba(0, 0, 0, route.barrierColor.a * Kit.ease(route.progress))
    }

    // Where a tap dismisses: the barrier outside the sheet.
    Item {
        objectName: "sheetBarrierArea"
        anchors.fill: parent
        anchors.leftMargin: route.clipDetails.left
        anchors.topMargin: route.clipDetails.top
        anchors.rightMargin: route.clipDetails.right
        anchors.bottomMargin: route.clipDetails.bottom
        Accessible.role: Accessible.Button
        Accessible.name: route.barrierLabel
        Accessible.description: route.barrierOnTapHint
        MouseArea {
            anchors.fill: parent
            enabled: !route.closing
            onClicked: route.dismiss()
        }
    }

    Item {
        id: sheetLayer
        anchors.fill: parent
        // The part of the sheet still outside the view is not drawn.
        clip: true
        Accessible.role: Accessible.Dialog
        Accessible.name: route.routeLabel
    }

    NumberAnimation {
        id: enter
        target: route
        property: "progress"
        to: 1
    }
    NumberAnimation {
        id: exit
        target: route
        property: "progress"
        to: 0
        onFinished: route.finished(route.result)
    }

    function open() {
        exit.stop()
        enter.duration = Math.max(1, route.enterDuration * (1 - route.progress))
        enter.start()
    }

    function close(value) {
        if (closing)
            return
        closing = true
        result = value
        enter.stop()
        exit.duration = Math.max(1, route.exitDuration * route.progress)
        exit.start()
    }

    // A barrier tap pops the sheet without a value.
    function dismiss() {
        if (navigator && navigator.routes.length > 0 && navigator.routes[navigator.routes.length - 1] === route)
            navigator.pop(undefined)
        else if (!closing) {
            if (navigator)
                navigator.forget(route)
            close(undefined)
        }
    }

    // Sets clipDetails when the insets differ; tells whether they did.
    function didChangeBarrierSemanticsClip(insets) {
        const c = clipDetails
        if (c.left === insets.left && c.top === insets.top && c.right === insets.right && c.bottom === insets.bottom)
            return false
        clipDetails = insets
        return true
    }

    // Builds the content inside the provider, filling it.
    function createContent(provider) {
        if (!content)
            return null
        const item = content.createObject(provider, contentProperties)
        if (!item) {
            console.warn("sheet content not created:", content.errorString())
            return null
        }
        item.anchors.fill = provider
        contentItem = item
        return item
    }
}
