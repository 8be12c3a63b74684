import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Tovra.Views

// The outbound mode card: one radio row per mode (rule, global, direct), the
// current mode checked; a tap on a row or its radio makes that mode current.
CommonCard {
    id: card

    readonly property OutboundModeModel model: OutboundModeModel {}

    implicitHeight: Display.widgetHeight(2)
    info: ({ label: L10n.texts.outboundMode, icon: "call_split" })
    pressAction: function () {}

    Column {
        id: rows
        anchors.fill: parent
        anchors.topMargin: 4
        readonly property real rowHeight: Math.min(height / 3, Display.bodyMediumHeight + 16)

        Repeater {
            model: card.model.modes
            ListItem {
                required property string modelData
                objectName: "outboundModeRow"
                width: rows.width
                title: L10n.texts[modelData] || modelData
                minTileHeight: rows.rowHeight
                minVerticalPadding: 0
                leftPadding: Display.ap(12)
                rightPadding: Display.ap(16)
                horizontalTitleGap: 8
                delegate: ({
                    type: "radio",
                    value: modelData,
                    groupValue: card.model.mode,
                    onTap: function () { card.model.changeMode(modelData) },
                    onGroupChanged: function (value) { card.model.changeMode(value) }
                })
            }
        }
    }
}
