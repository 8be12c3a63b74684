import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Tovra.Views

// The network speed card: the newest speed in the header, and below it the
// chart of the recent samples (two rows high).
CommonCard {
    id: card

    readonly property NetworkSpeedModel model: NetworkSpeedModel {}

    implicitHeight: Display.widgetHeight(2)
    pressAction: function () {}

    Item {
        anchors.fill: parent

        RowLayout {
            id: header
            x: Display.baseInfoEdgeInsets
            y: Display.baseInfoEdgeInsets
            width: parent.width - 2 * Display.baseInfoEdgeInsets
            spacing: 8

            InfoHeader {
                Layout.fillWidth: true
                info: ({ label: L10n.texts.networkSpeed, icon: "speed" })
                color: card.colors.onSurfaceVariant
            }
            Label {
                objectName: "networkSpeedText"
                text: card.model.speedText
                font.pixelSize: 12
                color: Display.opacity(card.colors.onSurfaceVariant, 80)
            }
        }

        LineChart {
            objectName: "networkSpeedChart"
            anchors.top: header.bottom
            anchors.topMargin: 16
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            color: card.Material.accent
            duration: 0
            points: card.model.points
        }
    }
}
