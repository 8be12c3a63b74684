import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Tovra.Views

// The network detection card: the country's flag (or a check icon before an
// address is known), the title and an info button that explains the check;
// below, the public address, a loading indicator while checking, or
// "Timeout" when the check ended without one.
CommonCard {
    id: card

    readonly property NetworkDetectionModel model: NetworkDetectionModel {}
    // What the body shows: "ip", "loading" or "timeout".
    readonly property string bodyState: model.hasIpInfo ? "ip" : model.loading ? "loading" : "timeout"

    implicitHeight: Display.widgetHeight(1)
    pressAction: function () {}

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: Display.baseInfoEdgeInsets
        spacing: 0

        RowLayout {
            Layout.fillWidth: true
            Layout.preferredHeight: Display.titleMediumHeight + 16
            spacing: 0

            Loader {
                objectName: "detectionLeading"
                sourceComponent: card.model.hasIpInfo ? flagLabel : checkIcon
                Component {
                    id: checkIcon
                    KitIcon { objectName: "detectionCheckIcon"; name: "network_check"; color: card.colors.onSurfaceVariant }
                }
                Component {
                    id: flagLabel
                    Label {
                        objectName: "detectionFlag"
                        text: card.model.flag
                        font.pixelSize: 16
                        font.family: "Twemoji"
                        opacity: 0.8
                    }
                }
            }
            Item { width: 8 }
            TooltipText {
                Layout.fillWidth: true
                text: L10n.texts.networkDetection
                font.pixelSize: 14
                font.weight: Font.Medium
                color: card.colors.onSurfaceVariant
            }
            Item { width: 2 }
            ToolButton {
                objectName: "detectionInfo"
                Layout.preferredWidth: height
                padding: 0
                topInset: 0
                bottomInset: 0
                leftInset: 0
                rightInset: 0
                contentItem: KitIcon { name: "info_outline"; size: Display.ap(16); color: card.colors.onSurfaceVariant }
                onClicked: card.model.showTip()
            }
        }

        Item { Layout.fillHeight: true }

        FadeThroughBox {
            objectName: "detectionBody"
            Layout.fillWidth: true
            Layout.preferredHeight: Display.bodyMediumHeight + 2
            key: card.bodyState
            sourceComponent: card.bodyState === "ip" ? ipText : card.bodyState === "loading" ? loading : timeout
        }
        Component {
            id: ipText
            TooltipText {
                objectName: "detectionIp"
                text: card.model.ip
                font.pixelSize: 15
                opacity: 0.8
            }
        }
        Component {
            id: loading
            Item {
                objectName: "detectionLoading"
                implicitWidth: Display.bodyMediumHeight + 2
                implicitHeight: Display.bodyMediumHeight + 2
                CommonCircleLoading {
                    anchors.fill: parent
                    anchors.margins: 2
                    maximumWidth: width
                    maximumHeight: height
                }
            }
        }
        Component {
            id: timeout
            Label { objectName: "detectionTimeout"; text: "Timeout"; color: "red"; font.pixelSize: 15 }
        }
    }
}
