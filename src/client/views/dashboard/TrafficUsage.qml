import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Tovra.Views

// The traffic usage card: a donut of the upload and download totals with
// its legend (when the legend's texts fit), then the two totals.
CommonCard {
    id: card

    readonly property TrafficUsageModel model: TrafficUsageModel {}
    readonly property color uploadColor: Display.darken3PrimaryContainer
    readonly property color downloadColor: Display.darken2SecondaryContainer

    implicitHeight: Display.widgetHeight(2)
    info: ({ label: L10n.texts.trafficUsage, icon: "data_saver_off" })
    pressAction: function () {}

    component DataLine: RowLayout {
        property string arrow
        property color arrowColor
        property string value
        property string unit
        spacing: 8
        KitIcon { name: parent.arrow; size: 14; color: parent.arrowColor }
        Label {
            objectName: "usageValue"
            text: parent.value
            font.pixelSize: 14
            elide: Text.ElideRight
            Layout.fillWidth: true
        }
        Label {
            objectName: "usageUnit"
            text: parent.unit
            font.pixelSize: 14
            color: Display.opacity(card.colors.onSurfaceVariant, 60)
        }
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: Display.baseInfoEdgeInsets
        anchors.topMargin: 0
        spacing: 8

        RowLayout {
            id: chartRow
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.topMargin: 12
            Layout.bottomMargin: 12
            spacing: 8

            DonutChart {
                objectName: "usageChart"
                Layout.fillHeight: true
                Layout.preferredWidth: height
                duration: 300
                segments: [
                    { value: card.model.upload, color: card.uploadColor },
                    { value: card.model.download, color: card.downloadColor }
                ]
            }
            Item {
                id: legendSpace
                Layout.fillWidth: true
                Layout.fillHeight: true
                readonly property real widestText: Math.max(Display.textSize(L10n.texts.upload, 12).width,
                                                            Display.textSize(L10n.texts.download, 12).width)
                Column {
                    objectName: "usageLegend"
                    visible: card.model.legendFits(legendSpace.widestText, legendSpace.width)
                    anchors.verticalCenter: parent.verticalCenter
                    width: parent.width
                    spacing: 4
                    Repeater {
                        model: [
                            { color: card.uploadColor, text: L10n.texts.upload },
                            { color: card.downloadColor, text: L10n.texts.download }
                        ]
                        Row {
                            required property var modelData
                            spacing: 4
                            Rectangle { width: 20; height: 8; radius: 3; color: modelData.color; anchors.verticalCenter: parent.verticalCenter }
                            Label {
                                text: modelData.text
                                font.pixelSize: 12
                                elide: Text.ElideRight
                                width: legendSpace.width - 24
                            }
                        }
                    }
                }
            }
        }

        DataLine {
            objectName: "usageUpload"
            Layout.fillWidth: true
            arrow: "arrow_upward"
            arrowColor: card.uploadColor
            value: card.model.uploadValue
            unit: card.model.uploadUnit
        }
        DataLine {
            objectName: "usageDownload"
            Layout.fillWidth: true
            arrow: "arrow_downward"
            arrowColor: card.downloadColor
            value: card.model.downloadValue
            unit: card.model.downloadUnit
        }
    }
}
