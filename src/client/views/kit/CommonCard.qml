import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Tovra.Views

// A card that is a button: `filled` (a filled button) or `plain` (an
// outlined one), with an optional header of an icon and a label (`info`),
// and a selected look. Without `pressAction` it is disabled; with
// `enterAnimated` it appears through the fade-scale entrance.
//
//   CommonCard { info: ({ label: "TUN", icon: "vpn_key" }); pressAction: () => toggle(); Switch {} }
Item {
    id: card

    property int type: Enums.CommonCardType.plain
    property bool isSelected: false
    // Called on a press (a click); none disables the card.
    property var pressAction: null
    // {label, icon} for the header, or none.
    property var info: null
    property bool enterAnimated: false
    property real padding: 0
    property real cornerRadius: 14
    readonly property AbstractButton button: loader.item ? (card.enterAnimated ? loader.item.button : loader.item) : null

    default property alias content: contentHolder.data

    readonly property KitPalette colors: KitPalette {
        primary: card.Material.accent
        surface: card.Material.background
        dark: card.Material.theme === Material.Dark
    }

    implicitWidth: loader.item ? loader.item.implicitWidth : 0
    implicitHeight: loader.item ? loader.item.implicitHeight : 0

    Item {
        id: contentHolder
        implicitWidth: childrenRect.width
        implicitHeight: childrenRect.height
    }

    component CardButton: AbstractButton {
        id: button

        readonly property bool filled: card.type === Enums.CommonCardType.filled
        readonly property bool highlightedOutline: hovered || visualFocus || pressed
        readonly property color backgroundColor: filled
            ? (card.isSelected ? card.colors.opacity80(card.colors.secondaryContainer) : card.colors.surfaceContainerHigh)
            : (card.isSelected ? card.colors.secondaryContainer : card.colors.surfaceContainerLow)
        readonly property color foregroundColor: card.isSelected ? card.colors.onSecondaryContainer : card.colors.onSurfaceVariant
        readonly property color outlineColor: filled ? "transparent"
            : card.isSelected ? (highlightedOutline ? card.colors.opacity80(card.Material.accent) : card.Material.accent)
                              : (highlightedOutline ? card.colors.opacity60(card.Material.accent) : card.colors.surfaceContainerHighest)

        objectName: "cardButton"
        enabled: typeof card.pressAction === "function"
        hoverEnabled: true
        padding: card.padding
        icon.width: 20
        icon.height: 20
        icon.color: card.Material.accent
        Material.foreground: foregroundColor
        implicitWidth: implicitContentWidth + leftPadding + rightPadding
        implicitHeight: implicitContentHeight + topPadding + bottomPadding

        onClicked: if (typeof card.pressAction === "function") card.pressAction()

        background: Rectangle {
            objectName: "cardBackground"
            radius: card.cornerRadius
            color: button.backgroundColor
            border.width: button.filled ? 0 : 1
            border.color: button.outlineColor
            antialiasing: true
        }

        contentItem: Item {
            implicitWidth: column.implicitWidth
            implicitHeight: column.implicitHeight
            clip: true

            ColumnLayout {
                id: column
                anchors.fill: parent
                spacing: 0

                Loader {
                    objectName: "cardInfoHeader"
                    active: card.info !== null && card.info !== undefined
                    visible: active
                    Layout.fillWidth: true
                    sourceComponent: InfoHeader {
                        info: card.info
                        color: card.colors.onSurfaceVariant
                        leftPadding: Display.baseInfoEdgeInsets
                        rightPadding: Display.baseInfoEdgeInsets
                        topPadding: Display.baseInfoEdgeInsets
                        bottomPadding: 0
                    }
                }

                Item {
                    id: childHolder
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    implicitWidth: contentHolder.implicitWidth
                    implicitHeight: contentHolder.implicitHeight
                    Component.onCompleted: {
                        contentHolder.parent = childHolder
                        contentHolder.anchors.fill = childHolder
                    }
                }
            }
        }
    }

    Loader {
        id: loader
        anchors.fill: parent
        sourceComponent: card.enterAnimated ? animatedCard : plainCard
    }

    Component {
        id: plainCard
        CardButton {}
    }

    Component {
        id: animatedCard
        FadeScaleEnterBox {
            objectName: "cardEntrance"
            readonly property alias button: inner
            CardButton {
                id: inner
                width: Math.max(implicitWidth, card.width)
                height: Math.max(implicitHeight, card.height)
            }
        }
    }
}
