import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Tovra.Views

// A quick-option card: the header, the options text and a switch of one
// setting; pressing the card opens a sheet titled `sheetTitle` with the
// settings rows `sheetItems` (a Component of a column of rows).
CommonCard {
    id: card

    property bool checked: false
    property string sheetTitle
    property Component sheetItems: null
    // A switch with a smaller tap target.
    property bool compactSwitch: false
    readonly property alias switchControl: toggle
    property Item openedSheet: null

    signal toggled(bool on)

    implicitHeight: Display.widgetHeight(1)
    pressAction: function () { card.openedSheet = Kit.showSheet(card, sheet, null) }

    Component {
        id: sheet
        AdaptiveSheetScaffold {
            objectName: "quickOptionSheet"
            title: card.sheetTitle
            body: Loader { objectName: "quickOptionItems"; sourceComponent: card.sheetItems }
        }
    }

    RowLayout {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.leftMargin: Display.baseInfoEdgeInsets
        anchors.rightMargin: 8
        anchors.bottomMargin: 8
        anchors.topMargin: 4
        spacing: 8

        TooltipText {
            Layout.fillWidth: true
            text: L10n.texts.options
            font.pixelSize: 12
            opacity: 0.8
        }
        Switch {
            id: toggle
            objectName: "quickOptionSwitch"
            checked: card.checked
            topInset: card.compactSwitch ? 0 : 6
            bottomInset: card.compactSwitch ? 0 : 6
            topPadding: card.compactSwitch ? 0 : 6
            bottomPadding: card.compactSwitch ? 0 : 6
            onToggled: {
                const next = checked
                checked = Qt.binding(function () { return card.checked })
                card.toggled(next)
            }
        }
    }
}
