import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Tovra.Views

// The intranet IP card: the local address, a loading indicator while it is
// being determined, or the no-network text when the machine has none.
CommonCard {
    id: card

    readonly property IntranetIpModel model: IntranetIpModel {}
    // "loading", "none" or "address".
    readonly property string bodyState: !model.known ? "loading" : model.address === "" ? "none" : "address"

    implicitHeight: Display.widgetHeight(1)
    info: ({ label: L10n.texts.intranetIP, icon: "devices" })
    pressAction: function () {}

    FadeThroughBox {
        objectName: "intranetBody"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: Display.baseInfoEdgeInsets
        height: Display.bodyMediumHeight + 2
        key: card.bodyState
        sourceComponent: card.bodyState === "loading" ? loading : card.bodyState === "none" ? noNetwork : address
    }
    Component {
        id: address
        TooltipText { objectName: "intranetAddress"; text: card.model.address; font.pixelSize: 15; opacity: 0.8 }
    }
    Component {
        id: noNetwork
        Label { objectName: "intranetNoNetwork"; text: L10n.texts.noNetwork; font.pixelSize: 15; opacity: 0.8 }
    }
    Component {
        id: loading
        Item {
            objectName: "intranetLoading"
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
}
