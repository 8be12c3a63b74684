import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Tovra.Views

// The memory card: the client's resident memory plus the core's, refreshed
// about every two seconds while frames are drawn; a press asks the core to
// collect garbage.
CommonCard {
    id: card

    readonly property MemoryInfoModel model: MemoryInfoModel {}

    implicitHeight: Display.widgetHeight(1)
    info: ({ label: L10n.texts.memoryInfo, icon: "memory" })
    pressAction: function () { card.model.requestGc() }

    Row {
        anchors.left: parent.left
        anchors.bottom: parent.bottom
        anchors.margins: Display.baseInfoEdgeInsets
        spacing: 8
        Label { objectName: "memoryValue"; text: card.model.value; font.pixelSize: 15; opacity: 0.8 }
        Label { objectName: "memoryUnit"; text: card.model.unit; font.pixelSize: 15; opacity: 0.8 }
    }
}
