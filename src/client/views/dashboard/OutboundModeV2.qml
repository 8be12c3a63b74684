import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Tovra.Views

// The outbound mode card without a header: a segmented bar of the three
// modes in the current mode's colour, and a bar of that colour along the
// bottom edge. It has no press action of its own: the card only draws the
// frame (a card without an action is disabled, and so would be everything in
// it), the bar lies over it.
Item {
    id: card

    readonly property OutboundModeModel model: OutboundModeModel {}
    // The kit's palette has no tertiary role: direct takes a fixed teal
    // container tinted to the theme's surface.
    readonly property color tertiaryContainer: Qt.tint(card.colors.surface, Display.dark ? "#66004D40" : "#5580CBC4")
    readonly property color modeColor: card.model.mode === "global" ? Display.darken3PrimaryContainer
        : card.model.mode === "direct" ? tertiaryContainer : card.colors.secondaryContainer
    readonly property color selectedTextColor: card.model.mode === "rule" ? card.colors.onSecondaryContainer
        : card.colors.onSurface

    readonly property KitPalette colors: frame.colors

    implicitHeight: Display.widgetHeight(1)

    CommonCard {
        id: frame
        objectName: "outboundModeFrame"
        anchors.fill: parent
    }

    Item {
        anchors.fill: parent
        clip: true

        CommonTabBar {
            objectName: "outboundModeTabBar"
            x: 12
            y: 12
            width: parent.width - 24
            height: parent.height - Display.ap(8) - 24
            segments: card.model.modes.map(function (mode) { return { value: mode, label: L10n.texts[mode] || mode } })
            selectedValue: card.model.mode
            thumbColor: card.modeColor
            labelColor: card.selectedTextColor
            onChanged: function (value) { card.model.changeMode(value) }
        }

        Rectangle {
            objectName: "outboundModeBar"
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            height: Display.ap(8)
            color: Display.opacity(card.modeColor, 50)
        }
    }
}
