import QtQuick
import Tovra.Views
import QtQuick.Controls.Material

// The standard modal bottom sheet: it rises from the bottom edge, centred,
// at most 640 wide and as high as its content up to nine sixteenths of the
// view, with rounded top corners of radius 28, in 250 ms and out in 200 ms.
ModalSheetRoute {
    id: route

    enterDuration: 250
    exitDuration: 200
    animationValue: 1 - Math.pow(1 - progress, 3)

    readonly property KitPalette colors: KitPalette {
        primary: route.Material.accent
        surface: route.Material.background
        dark: route.Material.theme === Material.Dark
    }

    Rectangle {
        id: sheet
        objectName: "bottomSheet"
        width: Math.min(640, parent.width)
        height: Math.min(route.contentItem ? route.contentItem.implicitHeight : 0, parent.height * 9 / 16)
        x: (parent.width - width) / 2
        y: parent.height - height * route.animationValue
        radius: 28
        color: route.colors.surfaceContainerLow

        // Square bottom corners.
        Rectangle {
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            height: Math.min(parent.height, 28)
            color: parent.color
        }
        MouseArea {
            anchors.fill: parent
        }
        SheetProvider {
            id: provider
            anchors.fill: parent
            type: Enums.SheetType.bottomSheet
        }

        onHeightChanged: route.didChangeBarrierSemanticsClip({ left: 0, top: 0, right: 0, bottom: height })
    }

    Component.onCompleted: {
        createContent(provider)
        didChangeBarrierSemanticsClip({ left: 0, top: 0, right: 0, bottom: sheet.height })
    }
}
