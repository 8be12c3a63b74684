import QtQuick
import Tovra.Views
import QtQuick.Controls.Material

// A modal sheet that slides in from the right edge: at animationValue 0 it
// lies just beyond the edge, at 1 its right edge touches the view's. It is
// as wide as its content up to `maximumWidth` (content without a width of
// its own takes the whole), as high as the view, flat and square, in the
// theme's surface colour. In over 300 ms and out over 200 ms, both along
// standard-decelerate.
ModalSheetRoute {
    id: route

    property real maximumWidth: 360

    enterDuration: 300
    exitDuration: 200
    animationValue: Kit.standardDecelerate(progress)

    Rectangle {
        id: sheet
        objectName: "sideSheet"
        readonly property real contentWidth: route.contentItem ? route.contentItem.implicitWidth : 0
        width: contentWidth > 0 ? Math.min(route.maximumWidth, contentWidth) : route.maximumWidth
        height: parent.height
        x: parent.width - width * route.animationValue
        color: route.Material.background

        // Taps on the sheet stay on it.
        MouseArea {
            anchors.fill: parent
        }
        SheetProvider {
            id: provider
            anchors.fill: parent
            type: Enums.SheetType.sideSheet
        }

        onWidthChanged: route.didChangeBarrierSemanticsClip({ left: 0, top: 0, right: width, bottom: 0 })
    }

    Component.onCompleted: {
        createContent(provider)
        didChangeBarrierSemanticsClip({ left: 0, top: 0, right: sheet.width, bottom: 0 })
    }
}
