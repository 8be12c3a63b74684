import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Tovra.Views

// The frame of content shown by Sheets: it asks the SheetProvider above how
// it is presented (a page when there is none; read once, when it is built)
// and arranges its title bar for that:
// - page: the automatic back arrow, the title centred, the actions;
// - side or bottom sheet without actions: the title and a close button at
//   the end; with actions: the close button before the title, the actions at
//   the end. The close button pops the sheet without a result.
// A page or side sheet is a CommonScaffold with that bar in the surface
// colour; a bottom sheet is a column as high as its content: a drag handle,
// the bar (48 high, transparent, the title 4 smaller), a gap of 6 and the
// body, kept above the on-screen keyboard.
//
//   AdaptiveSheetScaffold { title: "TUN"; actions: [{ icon: "add", onPressed: add }]; body: Settings {} }
Item {
    id: frame

    property string title
    // Each {icon: a Material icon name, onPressed: a function}.
    property var actions: []
    property Item body: null
    property int sheetType: Enums.SheetType.page
    readonly property bool inSheet: sheetType !== Enums.SheetType.page
    readonly property bool inBottomSheet: sheetType === Enums.SheetType.bottomSheet

    readonly property KitPalette colors: KitPalette {
        primary: frame.Material.accent
        surface: frame.Material.background
        dark: frame.Material.theme === Material.Dark
    }

    implicitHeight: inBottomSheet && layout.item ? layout.item.implicitHeight : 0

    Component {
        id: actionButton
        ToolButton {
            property var entry
            objectName: "sheetActionButton"
            padding: 0
            topInset: 0
            bottomInset: 0
            // The filled-tonal variant in a bottom sheet.
            background: Rectangle {
                visible: frame.inBottomSheet
                radius: width / 2
                color: frame.colors.secondaryContainer
            }
            contentItem: KitIcon { name: entry ? entry.icon : "" }
            onClicked: if (entry && typeof entry.onPressed === "function") entry.onPressed()
        }
    }

    Component {
        id: closeButton
        ToolButton {
            objectName: "sheetCloseButton"
            contentItem: KitIcon { name: "close" }
            Accessible.name: "Close"
            onClicked: Kit.safeNestedPop(frame, undefined)
        }
    }

    Component {
        id: titleBar
        KitTitleBar {
            title: frame.title
            centerTitle: true
            automaticBack: !frame.inSheet
            implicitHeight: frame.inBottomSheet ? 48 : 56
            titleFontSize: frame.inBottomSheet ? 18 : 22
            color: frame.inBottomSheet ? "transparent" : frame.Material.background
        }
    }

    // The bar with its buttons for the presentation in force.
    function buildBar(parentItem) {
        const bar = titleBar.createObject(parentItem)
        const withActions = frame.actions && frame.actions.length > 0
        if (inSheet && withActions)
            bar.leading = closeButton.createObject(bar)
        if (!inSheet || withActions) {
            for (let i = 0; i < frame.actions.length; ++i)
                actionButton.createObject(bar.actionRow, { entry: frame.actions[i] })
        } else {
            closeButton.createObject(bar.actionRow)
        }
        return bar
    }

    Component {
        id: scaffoldLayout
        CommonScaffold {
            id: scaffold
            Component.onCompleted: {
                appBar = frame.buildBar(scaffold)
                body = frame.body
            }
        }
    }

    Component {
        id: bottomLayout
        Item {
            id: column
            readonly property real keyboardInset: Qt.inputMethod.visible ? Qt.inputMethod.keyboardRectangle.height : 0
            property Item bar: null
            implicitHeight: 6 + 4 + (bar ? bar.implicitHeight : 0) + 6 + (frame.body ? frame.body.implicitHeight : 0) + keyboardInset
            clip: true

            Rectangle {
                objectName: "sheetDragHandle"
                anchors.horizontalCenter: parent.horizontalCenter
                y: 6
                width: 28
                height: 4
                radius: 2
                color: frame.colors.onSurfaceVariant
            }
            Item {
                id: barHolder
                x: 4
                y: 10
                width: parent.width - 8
                height: column.bar ? column.bar.implicitHeight : 0
            }
            Item {
                id: bodyHolder
                objectName: "sheetBody"
                anchors.top: barHolder.bottom
                anchors.topMargin: 6
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                anchors.bottomMargin: column.keyboardInset
            }
            Component.onCompleted: {
                bar = frame.buildBar(barHolder)
                bar.anchors.fill = barHolder
                if (frame.body) {
                    frame.body.parent = bodyHolder
                    frame.body.anchors.fill = bodyHolder
                }
            }
        }
    }

    Loader {
        id: layout
        anchors.fill: parent
        active: false
        sourceComponent: frame.inBottomSheet ? bottomLayout : scaffoldLayout
    }

    Component.onCompleted: {
        sheetType = Kit.sheetTypeOf(frame)
        layout.active = true
    }
}
